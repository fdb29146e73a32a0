"""Access control service (ver10 access control WSDL): access points and the
areas they lead between; access points are enabled and disabled. Paging and
MaxLimit: pacs.py."""

from . import pacs, registry, soap
from .soap import x

SERVICE = registry.Service('accesscontrol', soap.NS['tac'], 'tac', '/onvif/accesscontrol_service', default=False)
KEY = 'accesscontrol'
CAPS = ('DisableAccessPoint', 'Duress', 'AnonymousAccess', 'AccessTaken', 'ExternalAuthorization',
        'IdentifierAccess')


def points(st):
    return pacs.store(st).family('accesspoints', 'AccessPoint')


def areas(st):
    return pacs.store(st).family('areas', 'Area')


@pacs.filler('accesspoints', points)
def made_up_point(i):
    token = 'AccessPoint_%d' % i
    return token, {'token': token, 'name': 'Entrance %d' % i, 'description': None, 'area_from': None,
                   'area_to': None, 'entity_type': 'tdc:Door', 'entity': 'Door_%d' % i,
                   'caps': {'DisableAccessPoint': True}, 'auth_profile': None, 'enabled': True}


@pacs.filler('areas', areas)
def made_up_area(i):
    token = 'Area_%d' % i
    return token, {'token': token, 'name': 'Area %d' % i, 'description': None}


def opt(e, name):
    return soap.text(e, name) if soap.child(e, name) is not None else None


def read_point(e):
    caps = soap.child(e, 'Capabilities')
    return {'token': e.get('token', ''), 'name': soap.text(e, 'Name'), 'description': opt(e, 'Description'),
            'area_from': opt(e, 'AreaFrom'), 'area_to': opt(e, 'AreaTo'), 'entity_type': opt(e, 'EntityType'),
            'entity': soap.text(e, 'Entity'),
            'caps': {c: (caps.get(c) == 'true') for c in CAPS} if caps is not None else {},
            'auth_profile': opt(e, 'AuthenticationProfileToken'), 'enabled': True}


def read_area(e):
    return {'token': e.get('token', ''), 'name': soap.text(e, 'Name'), 'description': opt(e, 'Description')}


def point_body(p):
    out = '<tac:Name>%s</tac:Name>' % x(p['name'])
    for key, tag in (('description', 'Description'), ('area_from', 'AreaFrom'), ('area_to', 'AreaTo'),
                     ('entity_type', 'EntityType')):
        if p[key] is not None:
            out += '<tac:%s>%s</tac:%s>' % (tag, x(p[key]), tag)
    out += '<tac:Entity>%s</tac:Entity>' % x(p['entity'])
    out += '<tac:Capabilities %s/>' % ' '.join('%s="%s"' % (c, 'true' if p['caps'].get(c) else 'false')
                                                for c in CAPS)
    return out


def point_info_xml(p):
    return '<tac:AccessPointInfo token="%s">%s</tac:AccessPointInfo>' % (x(p['token']), point_body(p))


def point_xml(p):
    auth = '' if p['auth_profile'] is None else \
        '<tac:AuthenticationProfileToken>%s</tac:AuthenticationProfileToken>' % x(p['auth_profile'])
    return '<tac:AccessPoint token="%s">%s%s</tac:AccessPoint>' % (x(p['token']), point_body(p), auth)


def area_body(a):
    out = '<tac:Name>%s</tac:Name>' % x(a['name'])
    if a['description'] is not None:
        out += '<tac:Description>%s</tac:Description>' % x(a['description'])
    return out


def area_info_xml(a):
    return '<tac:AreaInfo token="%s">%s</tac:AreaInfo>' % (x(a['token']), area_body(a))


def area_xml(a):
    return '<tac:Area token="%s">%s</tac:Area>' % (x(a['token']), area_body(a))


@SERVICE.op('GetServiceCapabilities')
def get_service_capabilities(st, req, ctx):
    return ('<tac:Capabilities MaxLimit="%d" MaxAccessPoints="100" MaxAreas="100" '
            'AccessPointManagementSupported="true" AreaManagementSupported="true"/>' % pacs.store(st).limit_of(KEY))


def by_tokens(st, fam, req, xml):
    return pacs.listed(st, KEY, fam, req, xml)


def paged(st, fam, req, xml):
    return pacs.paged(st, KEY, 'tac', fam, req, xml)


@SERVICE.op('GetAccessPointInfoList')
def get_point_info_list(st, req, ctx):
    return paged(st, points(st), req, point_info_xml)


@SERVICE.op('GetAccessPointInfo')
def get_point_info(st, req, ctx):
    return by_tokens(st, points(st), req, point_info_xml)


@SERVICE.op('GetAccessPointList')
def get_point_list(st, req, ctx):
    return paged(st, points(st), req, point_xml)


@SERVICE.op('GetAccessPoints')
def get_points(st, req, ctx):
    return by_tokens(st, points(st), req, point_xml)


@SERVICE.op('GetAreaInfoList')
def get_area_info_list(st, req, ctx):
    return paged(st, areas(st), req, area_info_xml)


@SERVICE.op('GetAreaInfo')
def get_area_info(st, req, ctx):
    return by_tokens(st, areas(st), req, area_info_xml)


@SERVICE.op('GetAreaList')
def get_area_list(st, req, ctx):
    return paged(st, areas(st), req, area_xml)


@SERVICE.op('GetAreas')
def get_areas(st, req, ctx):
    return by_tokens(st, areas(st), req, area_xml)


def create(fam, item, what):
    return pacs.create(fam, item, what, 'tac')


def replace(fam, item, must_exist):
    if not item['token']:
        raise soap.Fault('ter:InvalidArgVal', 'no token given')
    if must_exist:
        fam.need(item['token'])
    old = fam.items.get(item['token'])
    if old is not None and 'enabled' in old:
        item['enabled'] = old['enabled']
    fam.put(item['token'], item)
    return ''


@SERVICE.op('CreateAccessPoint')
def create_point(st, req, ctx):
    return create(points(st), read_point(soap.child(req, 'AccessPoint')), 'access point')


@SERVICE.op('SetAccessPoint')
def set_point(st, req, ctx):
    return replace(points(st), read_point(soap.child(req, 'AccessPoint')), False)


@SERVICE.op('ModifyAccessPoint')
def modify_point(st, req, ctx):
    return replace(points(st), read_point(soap.child(req, 'AccessPoint')), True)


@SERVICE.op('CreateArea')
def create_area(st, req, ctx):
    return create(areas(st), read_area(soap.child(req, 'Area')), 'area')


@SERVICE.op('SetArea')
def set_area(st, req, ctx):
    return replace(areas(st), read_area(soap.child(req, 'Area')), False)


@SERVICE.op('ModifyArea')
def modify_area(st, req, ctx):
    return replace(areas(st), read_area(soap.child(req, 'Area')), True)


@SERVICE.op('DeleteAccessPoint')
def delete_point(st, req, ctx):
    return pacs.delete(points(st), req)


@SERVICE.op('DeleteArea')
def delete_area(st, req, ctx):
    return pacs.delete(areas(st), req)


@SERVICE.op('GetAccessPointState')
def get_point_state(st, req, ctx):
    p = points(st).need(soap.text(req, 'Token'))
    return '<tac:AccessPointState><tac:Enabled>%s</tac:Enabled></tac:AccessPointState>' % (
        'true' if p['enabled'] else 'false')


def set_enabled(st, req, enabled):
    p = points(st).need(soap.text(req, 'Token'))
    if not enabled and not p['caps'].get('DisableAccessPoint'):
        raise soap.Fault('ter:NotSupported', 'access point %s cannot be disabled' % p['token'])
    p['enabled'] = enabled
    return ''


@SERVICE.op('EnableAccessPoint')
def enable_point(st, req, ctx):
    return set_enabled(st, req, True)


@SERVICE.op('DisableAccessPoint')
def disable_point(st, req, ctx):
    return set_enabled(st, req, False)
