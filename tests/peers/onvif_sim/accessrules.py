"""Access rules service (ver10 access rules WSDL): access profiles, each a set
of policies tying a schedule to an access point or area. Paging and MaxLimit:
pacs.py."""

from . import pacs, registry, soap
from .soap import x

SERVICE = registry.Service('accessrules', soap.NS['tar'], 'tar', '/onvif/accessrules_service', default=False)
KEY = 'accessrules'


def family(st):
    return pacs.store(st).family('accessprofiles', 'AccessProfile')


@pacs.filler('accessprofiles', family)
def made_up(i):
    token = 'AccessProfile_%d' % i
    return token, {'token': token, 'name': 'Profile %d' % i, 'description': None, 'policies': []}


def read_profile(e):
    return {'token': e.get('token', ''), 'name': soap.text(e, 'Name'),
            'description': soap.text(e, 'Description') if soap.child(e, 'Description') is not None else None,
            'policies': [(soap.text(p, 'ScheduleToken'), soap.text(p, 'Entity'),
                          soap.text(p, 'EntityType') if soap.child(p, 'EntityType') is not None else None)
                         for p in e if soap.local(p.tag) == 'AccessPolicy']}


def head_xml(p):
    out = '<tar:Name>%s</tar:Name>' % x(p['name'])
    if p['description'] is not None:
        out += '<tar:Description>%s</tar:Description>' % x(p['description'])
    return out


def info_xml(p):
    return '<tar:AccessProfileInfo token="%s">%s</tar:AccessProfileInfo>' % (x(p['token']), head_xml(p))


def profile_xml(p):
    body = head_xml(p)
    for schedule, entity, kind in p['policies']:
        body += ('<tar:AccessPolicy><tar:ScheduleToken>%s</tar:ScheduleToken><tar:Entity>%s</tar:Entity>%s'
                 '</tar:AccessPolicy>' % (x(schedule), x(entity),
                                          '' if kind is None else '<tar:EntityType>%s</tar:EntityType>' % x(kind)))
    return '<tar:AccessProfile token="%s">%s</tar:AccessProfile>' % (x(p['token']), body)


def schedule_in_use(st, token):
    """Whether an access profile's policy names the schedule."""
    return any(pol[0] == token for p in family(st).items.values() for pol in p['policies'])


@SERVICE.op('GetServiceCapabilities')
def get_service_capabilities(st, req, ctx):
    return ('<tar:Capabilities MaxLimit="%d" MaxAccessProfiles="100" MaxAccessPoliciesPerAccessProfile="10" '
            'MultipleSchedulesPerAccessPointSupported="true"/>' % pacs.store(st).limit_of(KEY))


@SERVICE.op('GetAccessProfileInfo')
def get_access_profile_info(st, req, ctx):
    return pacs.listed(st, KEY, family(st), req, info_xml)


@SERVICE.op('GetAccessProfiles')
def get_access_profiles(st, req, ctx):
    return pacs.listed(st, KEY, family(st), req, profile_xml)


@SERVICE.op('GetAccessProfileInfoList')
def get_access_profile_info_list(st, req, ctx):
    return pacs.paged(st, KEY, 'tar', family(st), req, info_xml)


@SERVICE.op('GetAccessProfileList')
def get_access_profile_list(st, req, ctx):
    return pacs.paged(st, KEY, 'tar', family(st), req, profile_xml)


@SERVICE.op('CreateAccessProfile')
def create_access_profile(st, req, ctx):
    return pacs.create(family(st), read_profile(soap.child(req, 'AccessProfile')), 'access profile', 'tar')


@SERVICE.op('ModifyAccessProfile')
def modify_access_profile(st, req, ctx):
    p = read_profile(soap.child(req, 'AccessProfile'))
    family(st).need(p['token'])
    family(st).put(p['token'], p)
    return ''


@SERVICE.op('DeleteAccessProfile')
def delete_access_profile(st, req, ctx):
    return pacs.delete(family(st), req)
