"""Analytics service (ver20 analytics WSDL): rules and analytics modules of the
camera's video analytics configurations, their descriptions and options.

Control key (POST /sim/control):
  analytics_configs  list of {"token", "name", "rules": [{"name", "type", "simple":
                 [[name, value]], "element": [[name, xml]]}]} replacing the camera's
                 configurations (modules: none); the first default is VAC_1
/sim/state section "analytics": each configuration's token and rules (type, simple
items and element items as XML). With --print-settings each rule change prints a
"setting:" line. The Media2 side (profiles' Analytics, GetAnalyticsConfigurations,
AddConfiguration) is in media2_analytics.py.
"""

import xml.etree.ElementTree as ET

from . import device_network, registry, soap
from .soap import x

SERVICE = registry.Service('analytics', 'http://www.onvif.org/ver20/analytics/wsdl', 'tan',
                           '/onvif/analytics_service', 'Analytics')
SERVICE.capabilities = lambda st: (
    '<tt:RuleSupport>true</tt:RuleSupport><tt:AnalyticsModuleSupport>true</tt:AnalyticsModuleSupport>')

CONFIG_TOKEN = 'VAC_1'
XS = 'http://www.w3.org/2001/XMLSchema'  # prefix of the parameter types

# What the camera can run: (type, parameters as (name, QName type), message topic).
RULE_TYPES = [
    ('tt:CellMotionDetector', [('MinCount', 'xs:integer'), ('AlarmOnDelay', 'xs:integer'),
                               ('AlarmOffDelay', 'xs:integer'), ('ActiveCells', 'xs:base64Binary')],
     'tns1:RuleEngine/CellMotionDetector/Motion'),
    ('tt:LineDetector', [('Direction', 'xs:string')], 'tns1:RuleEngine/LineDetector/Crossed'),
    ('tt:MotionRegionDetector', [('MotionRegion', 'tt:MotionRegionConfig')],
     'tns1:RuleEngine/MotionRegionDetector/Motion'),
]
MODULE_TYPES = [
    ('tt:CellMotionEngine', [('Sensitivity', 'xs:integer')], None),
]
MAX_INSTANCES = 8


def configs(st):
    """The camera's configurations, made on first use: token, name, and the rules and
    modules as name -> (type, simple items, element items)."""
    if not hasattr(st, 'analytics_configs'):
        st.analytics_configs = [{
            'token': CONFIG_TOKEN, 'name': 'VideoAnalytics',
            'rules': {'MyMotionDetectorRule': ('tt:CellMotionDetector',
                                               [('MinCount', '5'), ('AlarmOnDelay', '1000'),
                                                ('AlarmOffDelay', '1000'), ('ActiveCells', '0P8A8A==')], [])},
            'modules': {'MyCellMotionModule': ('tt:CellMotionEngine', [('Sensitivity', '60')], [])},
        }]
    return st.analytics_configs


def find_config(st, token):
    for c in configs(st):
        if c['token'] == token:
            return c
    return None


def tables(st):
    """The first configuration's rules and modules."""
    return configs(st)[0]


def need_config(req, st):
    token = soap.text(req, 'ConfigurationToken')
    found = find_config(st, token)
    if found is None:
        raise soap.Fault('ter:NoConfig', 'no video analytics configuration %s' % token)
    return found


def read_configs(req, tag, kinds):
    """(name, type, simple items, element items as XML) of each tag child; a
    type the camera does not run is refused."""
    out = []
    for c in req:
        if soap.local(c.tag) != tag:
            continue
        name, qtype = c.get('Name', ''), c.get('Type', '')
        if not name or not qtype:
            raise soap.Fault('ter:InvalidArgVal', '%s without Name or Type' % tag)
        if qtype.split(':')[-1] not in [k[0].split(':')[-1] for k in kinds]:
            raise soap.Fault('ter:InvalidRule' if tag == 'Rule' else 'ter:InvalidModule',
                             'type %s is not supported' % qtype)
        params = soap.child(c, 'Parameters')
        simple, element = [], []
        for item in (params if params is not None else []):
            if soap.local(item.tag) == 'SimpleItem':
                simple.append((item.get('Name', ''), item.get('Value', '')))
            elif soap.local(item.tag) == 'ElementItem':
                element.append((item.get('Name', ''), ''.join(ET.tostring(e, encoding='unicode') for e in item)))
        out.append((name, 'tt:' + qtype.split(':')[-1], simple, element))
    if not out:
        raise soap.Fault('ter:InvalidArgVal', 'no %s given' % tag)
    return out


def config_xml(tag, name, entry):
    qtype, simple, element = entry
    items = ''.join('<tt:SimpleItem Name="%s" Value="%s"/>' % (x(n), x(v)) for n, v in simple)
    items += ''.join('<tt:ElementItem Name="%s">%s</tt:ElementItem>' % (x(n), body) for n, body in element)
    return '<%s Name="%s" Type="%s"><tt:Parameters>%s</tt:Parameters></%s>' % (tag, x(name), qtype, items, tag)


def analytics_config_xml(tag, c, use=1):
    """A whole configuration (tt:VideoAnalyticsConfiguration) as Media2 writes it."""
    modules = ''.join(config_xml('tt:AnalyticsModule', n, e) for n, e in c['modules'].items())
    rules = ''.join(config_xml('tt:Rule', n, e) for n, e in c['rules'].items())
    return ('<%s token="%s"><tt:Name>%s</tt:Name><tt:UseCount>%d</tt:UseCount><tt:AnalyticsEngineConfiguration>%s'
            '</tt:AnalyticsEngineConfiguration><tt:RuleEngineConfiguration>%s</tt:RuleEngineConfiguration></%s>'
            % (tag, x(c['token']), x(c['name']), use, modules, rules, tag))


def profile_xml(st, p, tag='tr2:Analytics'):
    """The profile's analytics configuration, or nothing."""
    c = find_config(st, p.get('analytics')) if p.get('analytics') else None
    return analytics_config_xml(tag, c) if c is not None else ''


def description_xml(tag, qtype, params, topic):
    # xs: types are simple items; a schema element (the motion region) is an element item.
    items = ''.join('<tt:SimpleItemDescription Name="%s" Type="%s"/>' % (n, t) for n, t in params if t.startswith('xs:'))
    items += ''.join('<tt:ElementItemDescription Name="%s" Type="%s"/>' % (n, t) for n, t in params
                     if not t.startswith('xs:'))
    messages = ''
    if topic:
        messages = ('<tt:Messages IsProperty="true"><tt:Source>'
                    '<tt:SimpleItemDescription Name="VideoSourceConfigurationToken" Type="tt:ReferenceToken"/>'
                    '<tt:SimpleItemDescription Name="VideoAnalyticsConfigurationToken" Type="tt:ReferenceToken"/>'
                    '<tt:SimpleItemDescription Name="Rule" Type="xs:string"/></tt:Source><tt:Data>'
                    '<tt:SimpleItemDescription Name="IsMotion" Type="xs:boolean"/></tt:Data>'
                    '<tt:ParentTopic>%s</tt:ParentTopic></tt:Messages>' % topic)
    return ('<%s Name="%s" fixed="false" maxInstances="%d"><tt:Parameters>%s</tt:Parameters>%s</%s>'
            % (tag, qtype, MAX_INSTANCES, items, messages, tag))


def create(table, given, kind):
    for name, qtype, simple, element in given:
        if name in table:
            raise soap.Fault('ter:RuleAlreadyExistent' if kind == 'rule' else 'ter:NameAlreadyExistent',
                             '%s %s exists' % (kind, name))
        if len(table) >= MAX_INSTANCES:
            raise soap.Fault('ter:TooManyRules' if kind == 'rule' else 'ter:TooManyModules', 'no room')
        table[name] = (qtype, simple, element)


def modify(table, given, kind):
    for name, qtype, simple, element in given:
        if name not in table:
            raise soap.Fault('ter:RuleNotExistent' if kind == 'rule' else 'ter:NameNotExistent',
                             'no %s %s' % (kind, name))
        table[name] = (qtype, simple, element)


def delete(table, req, tag, kind):
    names = [(c.text or '').strip() for c in req if soap.local(c.tag) == tag]
    for n in names:
        if n not in table:
            raise soap.Fault('ter:RuleNotExistent' if kind == 'rule' else 'ter:NameNotExistent',
                             'no %s %s' % (kind, n))
    for n in names:
        del table[n]


def tell_rules(st, cfg, what, rules):
    for name, qtype, simple, element in rules:
        device_network.tell(st, 'analytics %s rule %s %s %s' % (cfg['token'], name, what, ''.join(
            body for n, body in element)))


@SERVICE.op('GetServiceCapabilities')
def get_service_capabilities(st, req, ctx):
    return ('<tan:Capabilities RuleSupport="true" AnalyticsModuleSupport="true" '
            'CellBasedSceneDescriptionSupported="true" RuleOptionsSupported="true" '
            'AnalyticsModuleOptionsSupported="true" SupportedMetadata="true"/>')


@SERVICE.op('GetSupportedRules')
def get_supported_rules(st, req, ctx):
    need_config(req, st)
    return ('<tan:SupportedRules xmlns:xs="%s"><tt:RuleContentSchemaLocation>http://www.w3.org/2001/XMLSchema'
            '</tt:RuleContentSchemaLocation>%s</tan:SupportedRules>'
            % (XS, ''.join(description_xml('tt:RuleDescription', *r) for r in RULE_TYPES)))


@SERVICE.op('GetRules')
def get_rules(st, req, ctx):
    cfg = need_config(req, st)
    return ''.join(config_xml('tan:Rule', n, e) for n, e in cfg['rules'].items())


@SERVICE.op('CreateRules')
def create_rules(st, req, ctx):
    cfg = need_config(req, st)
    rules = read_configs(req, 'Rule', RULE_TYPES)
    create(cfg['rules'], rules, 'rule')
    tell_rules(st, cfg, 'created', rules)
    return ''


@SERVICE.op('ModifyRules')
def modify_rules(st, req, ctx):
    cfg = need_config(req, st)
    rules = read_configs(req, 'Rule', RULE_TYPES)
    modify(cfg['rules'], rules, 'rule')
    tell_rules(st, cfg, 'modified', rules)
    return ''


@SERVICE.op('DeleteRules')
def delete_rules(st, req, ctx):
    cfg = need_config(req, st)
    delete(cfg['rules'], req, 'RuleName', 'rule')
    device_network.tell(st, 'analytics %s rules deleted' % cfg['token'])
    return ''


@SERVICE.op('GetSupportedAnalyticsModules')
def get_supported_analytics_modules(st, req, ctx):
    need_config(req, st)
    return ('<tan:SupportedAnalyticsModules xmlns:xs="%s"><tt:AnalyticsModuleContentSchemaLocation>'
            'http://www.w3.org/2001/XMLSchema</tt:AnalyticsModuleContentSchemaLocation>%s'
            '</tan:SupportedAnalyticsModules>'
            % (XS, ''.join(description_xml('tt:AnalyticsModuleDescription', *m) for m in MODULE_TYPES)))


@SERVICE.op('GetAnalyticsModules')
def get_analytics_modules(st, req, ctx):
    cfg = need_config(req, st)
    return ''.join(config_xml('tan:AnalyticsModule', n, e) for n, e in cfg['modules'].items())


@SERVICE.op('CreateAnalyticsModules')
def create_analytics_modules(st, req, ctx):
    create(need_config(req, st)['modules'], read_configs(req, 'AnalyticsModule', MODULE_TYPES), 'module')
    return ''


@SERVICE.op('ModifyAnalyticsModules')
def modify_analytics_modules(st, req, ctx):
    modify(need_config(req, st)['modules'], read_configs(req, 'AnalyticsModule', MODULE_TYPES), 'module')
    return ''


@SERVICE.op('DeleteAnalyticsModules')
def delete_analytics_modules(st, req, ctx):
    delete(need_config(req, st)['modules'], req, 'AnalyticsModuleName', 'module')
    return ''


def options_xml(tag, qtype, params, attr):
    # One IntRange per integer parameter: the values the camera accepts.
    out = []
    for name, ptype in params:
        if ptype == 'xs:integer':
            out.append('<%s Name="%s" Type="tt:IntRange" %s="%s"><tt:IntRange><tt:Min>0</tt:Min>'
                       '<tt:Max>%d</tt:Max></tt:IntRange></%s>'
                       % (tag, name, attr, qtype, 100 if name == 'Sensitivity' else 10000, tag))
    return ''.join(out)


def wanted(req, elem, kinds):
    q = soap.text(req, elem)
    return [k for k in kinds if not q or k[0].split(':')[-1] == q.split(':')[-1]]


@SERVICE.op('GetRuleOptions')
def get_rule_options(st, req, ctx):
    need_config(req, st)
    return ''.join(options_xml('tan:RuleOptions', t, p, 'RuleType') for t, p, _ in wanted(req, 'RuleType', RULE_TYPES))


@SERVICE.op('GetAnalyticsModuleOptions')
def get_analytics_module_options(st, req, ctx):
    need_config(req, st)
    return ''.join(options_xml('tan:Options', t, p, 'AnalyticsModule') for t, p, _ in
                   wanted(req, 'Type', MODULE_TYPES))


@SERVICE.op('GetSupportedMetadata')
def get_supported_metadata(st, req, ctx):
    # The Type's prefix is declared on the element itself, as cameras do, so
    # that the QName can be read without the envelope.
    return ''.join('<tan:AnalyticsModule Type="%s" xmlns:tt="http://www.onvif.org/ver10/schema"><tan:SampleFrame UtcTime="2026-01-01T00:00:00Z">'
                   '<tt:Object ObjectId="1"><tt:Appearance><tt:Shape><tt:BoundingBox left="0.1" top="0.9" '
                   'right="0.3" bottom="0.5"/><tt:CenterOfGravity x="0.2" y="0.7"/></tt:Shape></tt:Appearance>'
                   '</tt:Object></tan:SampleFrame></tan:AnalyticsModule>' % t
                   for t, _, _ in wanted(req, 'Type', MODULE_TYPES))


def control(server, cfg):
    st = server.state
    if 'analytics_configs' not in cfg:
        return
    with st.lock:
        st.analytics_configs = [{
            'token': c['token'], 'name': c.get('name', c['token']), 'modules': {},
            'rules': {r['name']: (r['type'], [tuple(i) for i in r.get('simple', [])],
                                  [tuple(i) for i in r.get('element', [])]) for r in c.get('rules', [])},
        } for c in cfg['analytics_configs']]


def report(server):
    return [{'token': c['token'], 'rules': {n: {'type': e[0], 'simple': e[1], 'element': e[2]}
                                            for n, e in c['rules'].items()}} for c in configs(server.state)]


registry.CONTROL_HOOKS.append(control)
registry.STATE_SECTIONS['analytics'] = report
