"""Credential service (ver10 credential WSDL): credentials with their
identifiers, access profiles and attributes, their state, anti-passback and
the identifier formats the camera supports. Paging and MaxLimit: pacs.py."""

from . import pacs, registry, soap
from .soap import x

SERVICE = registry.Service('credential', soap.NS['tcr'], 'tcr', '/onvif/credential_service', default=False)
KEY = 'credential'

FORMATS = {
    'pt:Card': [('WIEGAND26', 'Standard 26-bit Wiegand'), ('SIMPLE_NUMBER32', '32-bit card number')],
    'pt:PIN': [('SIMPLE_NUMBER16', '16-bit PIN')],
}


def family(st):
    return pacs.store(st).family('credentials', 'Credential')


@pacs.filler('credentials', family)
def made_up(i):
    token = 'Credential_%d' % i
    return token, {'token': token, 'description': None, 'holder': 'Holder_%d' % i, 'valid_from': None,
                   'valid_to': None, 'identifiers': [('pt:Card', 'WIEGAND26', False, '%06X' % i)],
                   'profiles': [], 'attributes': [], 'state': {'enabled': True, 'reason': None, 'apb': False}}


def read_identifier(e):
    return (soap.text(e, 'Type', 'Name'), soap.text(e, 'Type', 'FormatType'),
            soap.text(e, 'ExemptedFromAuthentication') == 'true', soap.text(e, 'Value'))


def read_profile(e):
    return (soap.text(e, 'AccessProfileToken'), soap.child(e, 'ValidFrom') is not None and soap.text(e, 'ValidFrom'),
            soap.child(e, 'ValidTo') is not None and soap.text(e, 'ValidTo'))


def read_state(e):
    apb = soap.child(e, 'AntipassbackState')
    return {'enabled': soap.text(e, 'Enabled') == 'true',
            'reason': soap.text(e, 'Reason') if soap.child(e, 'Reason') is not None else None,
            'apb': apb is not None and soap.text(apb, 'AntipassbackViolated') == 'true'}


def read_credential(e):
    def opt(name):
        return soap.text(e, name) if soap.child(e, name) is not None else None
    return {'token': e.get('token', ''), 'description': opt('Description'),
            'holder': soap.text(e, 'CredentialHolderReference'), 'valid_from': opt('ValidFrom'),
            'valid_to': opt('ValidTo'),
            'identifiers': [read_identifier(c) for c in e if soap.local(c.tag) == 'CredentialIdentifier'],
            'profiles': [read_profile(c) for c in e if soap.local(c.tag) == 'CredentialAccessProfile'],
            'attributes': [(c.get('Name', ''), c.get('Value')) for c in e if soap.local(c.tag) == 'Attribute']}


def identifier_xml(i):
    return ('<tcr:CredentialIdentifier><tcr:Type><tcr:Name>%s</tcr:Name><tcr:FormatType>%s</tcr:FormatType>'
            '</tcr:Type><tcr:ExemptedFromAuthentication>%s</tcr:ExemptedFromAuthentication>'
            '<tcr:Value>%s</tcr:Value></tcr:CredentialIdentifier>'
            % (x(i[0]), x(i[1]), 'true' if i[2] else 'false', x(i[3])))


def profile_xml(p):
    out = '<tcr:AccessProfileToken>%s</tcr:AccessProfileToken>' % x(p[0])
    if p[1]:
        out += '<tcr:ValidFrom>%s</tcr:ValidFrom>' % x(p[1])
    if p[2]:
        out += '<tcr:ValidTo>%s</tcr:ValidTo>' % x(p[2])
    return '<tcr:CredentialAccessProfile>%s</tcr:CredentialAccessProfile>' % out


def head_xml(c):
    out = ''
    if c['description'] is not None:
        out += '<tcr:Description>%s</tcr:Description>' % x(c['description'])
    out += '<tcr:CredentialHolderReference>%s</tcr:CredentialHolderReference>' % x(c['holder'])
    if c['valid_from']:
        out += '<tcr:ValidFrom>%s</tcr:ValidFrom>' % x(c['valid_from'])
    if c['valid_to']:
        out += '<tcr:ValidTo>%s</tcr:ValidTo>' % x(c['valid_to'])
    return out


def info_xml(c):
    return '<tcr:CredentialInfo token="%s">%s</tcr:CredentialInfo>' % (x(c['token']), head_xml(c))


def credential_xml(c):
    body = head_xml(c) + ''.join(identifier_xml(i) for i in c['identifiers'])
    body += ''.join(profile_xml(p) for p in c['profiles'])
    for name, value in c['attributes']:
        body += '<tcr:Attribute Name="%s"%s/>' % (x(name), '' if value is None else ' Value="%s"' % x(value))
    return '<tcr:Credential token="%s">%s</tcr:Credential>' % (x(c['token']), body)


def state_xml(s, tag='State'):
    out = '<tcr:Enabled>%s</tcr:Enabled>' % ('true' if s['enabled'] else 'false')
    if s['reason'] is not None:
        out += '<tcr:Reason>%s</tcr:Reason>' % x(s['reason'])
    out += ('<tcr:AntipassbackState><tcr:AntipassbackViolated>%s</tcr:AntipassbackViolated></tcr:AntipassbackState>'
            % ('true' if s['apb'] else 'false'))
    return '<tcr:%s>%s</tcr:%s>' % (tag, out, tag)


@SERVICE.op('GetServiceCapabilities')
def get_service_capabilities(st, req, ctx):
    return ('<tcr:Capabilities MaxLimit="%d" CredentialValiditySupported="true" '
            'CredentialAccessProfileValiditySupported="true" ValiditySupportsTimeValue="true" MaxCredentials="1000" '
            'MaxAccessProfilesPerCredential="10" ResetAntipassbackSupported="true" '
            'DefaultCredentialSuspensionDuration="PT5M">%s</tcr:Capabilities>'
            % (pacs.store(st).limit_of(KEY),
               ''.join('<tcr:SupportedIdentifierType>%s</tcr:SupportedIdentifierType>' % t for t in FORMATS)))


@SERVICE.op('GetCredentialInfo')
def get_credential_info(st, req, ctx):
    return pacs.listed(st, KEY, family(st), req, info_xml)


@SERVICE.op('GetCredentials')
def get_credentials(st, req, ctx):
    return pacs.listed(st, KEY, family(st), req, credential_xml)


@SERVICE.op('GetCredentialInfoList')
def get_credential_info_list(st, req, ctx):
    return pacs.paged(st, KEY, 'tcr', family(st), req, info_xml)


@SERVICE.op('GetCredentialList')
def get_credential_list(st, req, ctx):
    return pacs.paged(st, KEY, 'tcr', family(st), req, credential_xml)


@SERVICE.op('CreateCredential')
def create_credential(st, req, ctx):
    e = soap.child(req, 'Credential')
    if e is None or soap.child(req, 'State') is None:
        raise soap.Fault('ter:InvalidArgVal', 'CreateCredential needs a Credential and its State')
    c = read_credential(e)
    if c['token']:
        raise soap.Fault('ter:InvalidArgVal', 'the camera gives the token of a new credential')
    c['token'] = family(st).new_token()
    c['state'] = read_state(soap.child(req, 'State'))
    family(st).put(c['token'], c)
    return '<tcr:Token>%s</tcr:Token>' % x(c['token'])


@SERVICE.op('ModifyCredential')
def modify_credential(st, req, ctx):
    e = soap.child(req, 'Credential')
    c = read_credential(e if e is not None else req)
    old = family(st).need(c['token'])
    c['state'] = old['state']
    family(st).put(c['token'], c)
    return ''


@SERVICE.op('SetCredential')
def set_credential(st, req, ctx):
    data = soap.child(req, 'CredentialData')
    e = soap.child(data, 'Credential')
    s = soap.child(data, 'CredentialState')
    if e is None or s is None:
        raise soap.Fault('ter:InvalidArgVal', 'CredentialData needs Credential and CredentialState')
    c = read_credential(e)
    if not c['token']:
        raise soap.Fault('ter:InvalidArgVal', 'SetCredential needs the credential token')
    c['state'] = read_state(s)
    family(st).put(c['token'], c)
    return ''


@SERVICE.op('DeleteCredential')
def delete_credential(st, req, ctx):
    return pacs.delete(family(st), req)


@SERVICE.op('GetCredentialState')
def get_credential_state(st, req, ctx):
    return state_xml(family(st).need(soap.text(req, 'Token'))['state'])


def set_enabled(st, req, enabled):
    c = family(st).need(soap.text(req, 'Token'))
    c['state']['enabled'] = enabled
    c['state']['reason'] = soap.text(req, 'Reason') if soap.child(req, 'Reason') is not None else None
    return ''


@SERVICE.op('EnableCredential')
def enable_credential(st, req, ctx):
    return set_enabled(st, req, True)


@SERVICE.op('DisableCredential')
def disable_credential(st, req, ctx):
    return set_enabled(st, req, False)


@SERVICE.op('ResetAntipassbackViolation')
def reset_antipassback(st, req, ctx):
    family(st).need(soap.text(req, 'CredentialToken'))['state']['apb'] = False
    return ''


@SERVICE.op('GetSupportedFormatTypes')
def get_supported_format_types(st, req, ctx):
    name = soap.text(req, 'CredentialIdentifierTypeName')
    if name not in FORMATS:
        raise soap.Fault('ter:InvalidArgVal', 'unknown identifier type %s' % name)
    return ''.join('<tcr:FormatTypeInfo><tcr:FormatType>%s</tcr:FormatType><tcr:Description>%s</tcr:Description>'
                   '</tcr:FormatTypeInfo>' % (f, d) for f, d in FORMATS[name])


@SERVICE.op('GetCredentialIdentifiers')
def get_credential_identifiers(st, req, ctx):
    c = family(st).need(soap.text(req, 'CredentialToken'))
    return ''.join(identifier_xml(i) for i in c['identifiers'])


@SERVICE.op('SetCredentialIdentifier')
def set_credential_identifier(st, req, ctx):
    c = family(st).need(soap.text(req, 'CredentialToken'))
    ident = read_identifier(soap.child(req, 'CredentialIdentifier'))
    c['identifiers'] = [i for i in c['identifiers'] if i[0] != ident[0]] + [ident]
    return ''


@SERVICE.op('DeleteCredentialIdentifier')
def delete_credential_identifier(st, req, ctx):
    c = family(st).need(soap.text(req, 'CredentialToken'))
    name = soap.text(req, 'CredentialIdentifierTypeName')
    if not any(i[0] == name for i in c['identifiers']):
        raise soap.Fault('ter:NotFound', 'no identifier of type %s' % name)
    c['identifiers'] = [i for i in c['identifiers'] if i[0] != name]
    return ''


@SERVICE.op('GetCredentialAccessProfiles')
def get_credential_access_profiles(st, req, ctx):
    c = family(st).need(soap.text(req, 'CredentialToken'))
    return ''.join(profile_xml(p) for p in c['profiles'])


@SERVICE.op('SetCredentialAccessProfiles')
def set_credential_access_profiles(st, req, ctx):
    c = family(st).need(soap.text(req, 'CredentialToken'))
    new = [read_profile(e) for e in req if soap.local(e.tag) == 'CredentialAccessProfile']
    tokens = {p[0] for p in new}
    c['profiles'] = [p for p in c['profiles'] if p[0] not in tokens] + new
    return ''


@SERVICE.op('DeleteCredentialAccessProfiles')
def delete_credential_access_profiles(st, req, ctx):
    c = family(st).need(soap.text(req, 'CredentialToken'))
    tokens = {(e.text or '').strip() for e in req if soap.local(e.tag) == 'AccessProfileToken'}
    c['profiles'] = [p for p in c['profiles'] if p[0] not in tokens]
    return ''
