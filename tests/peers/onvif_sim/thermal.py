"""Thermal service (ver10 thermal WSDL): the thermal configuration of each
video source (palette, polarity, NUC table, cooler) and its radiometry, with
their options."""

from . import registry, soap
from .soap import x

SERVICE = registry.Service('thermal', soap.NS['tth'], 'tth', '/onvif/thermal_service', default=False)
SOURCES = ('VideoSource_1',)
PALETTES = (('Palette_1', 'Custom', 'White hot'), ('Palette_2', 'Custom', 'Iron'))
NUC_TABLES = (('NUC_1', 'Low range', -20.0, 150.0), ('NUC_2', 'High range', 100.0, 600.0))
RADIOMETRY_RANGES = (('ReflectedAmbientTemperature', -40.0, 100.0), ('Emissivity', 0.01, 1.0),
                     ('DistanceToObject', 0.1, 1000.0), ('RelativeHumidity', 0.0, 1.0),
                     ('AtmosphericTemperature', -40.0, 100.0))
RADIOMETRY_FIELDS = ('ReflectedAmbientTemperature', 'Emissivity', 'DistanceToObject', 'RelativeHumidity',
                     'AtmosphericTemperature', 'AtmosphericTransmittance', 'ExtOpticsTemperature',
                     'ExtOpticsTransmittance')


def configs(st):
    if not hasattr(st, 'thermal'):
        st.thermal = {s: {'palette': PALETTES[0][:2] + (PALETTES[0][2],), 'polarity': 'WhiteHot',
                          'nuc': NUC_TABLES[0], 'cooler': {'Enabled': 'true', 'RunTime': '1200.5'},
                          'radiometry': {'ReflectedAmbientTemperature': '20.0', 'Emissivity': '0.98',
                                         'DistanceToObject': '5.0'}} for s in SOURCES}
    return st.thermal


def need(st, req):
    token = soap.text(req, 'VideoSourceToken')
    cfg = configs(st).get(token)
    if cfg is None:
        raise soap.Fault('ter:NoSource', 'no video source %s' % token)
    return cfg


def palette_xml(p):
    return '<tth:ColorPalette token="%s" Type="%s"><tth:Name>%s</tth:Name></tth:ColorPalette>' % (
        x(p[0]), x(p[1]), x(p[2]))


def nuc_xml(n):
    temps = ''
    if n[2] is not None:
        temps += ' LowTemperature="%s"' % n[2]
    if n[3] is not None:
        temps += ' HighTemperature="%s"' % n[3]
    return '<tth:NUCTable token="%s"%s><tth:Name>%s</tth:Name></tth:NUCTable>' % (x(n[0]), temps, x(n[1]))


def config_xml(cfg):
    out = palette_xml(cfg['palette']) + '<tth:Polarity>%s</tth:Polarity>' % cfg['polarity']
    if cfg['nuc'] is not None:
        out += nuc_xml(cfg['nuc'])
    if cfg['cooler'] is not None:
        c = cfg['cooler']
        out += '<tth:Cooler><tth:Enabled>%s</tth:Enabled>%s</tth:Cooler>' % (
            c['Enabled'], '<tth:RunTime>%s</tth:RunTime>' % c['RunTime'] if 'RunTime' in c else '')
    return out


@SERVICE.op('GetServiceCapabilities')
def get_service_capabilities(st, req, ctx):
    return '<tth:Capabilities Radiometry="true"/>'


@SERVICE.op('GetConfigurations')
def get_configurations(st, req, ctx):
    return ''.join('<tth:Configurations token="%s"><tth:Configuration>%s</tth:Configuration></tth:Configurations>'
                   % (x(s), config_xml(c)) for s, c in configs(st).items())


@SERVICE.op('GetConfiguration')
def get_configuration(st, req, ctx):
    return '<tth:Configuration>%s</tth:Configuration>' % config_xml(need(st, req))


@SERVICE.op('SetConfiguration')
def set_configuration(st, req, ctx):
    cfg = need(st, req)
    c = soap.child(req, 'Configuration')
    p = soap.child(c, 'ColorPalette')
    if p is None or soap.child(c, 'Polarity') is None:
        raise soap.Fault('ter:InvalidArgVal', 'a configuration needs ColorPalette and Polarity')
    if p.get('token') not in [q[0] for q in PALETTES]:
        raise soap.Fault('ter:InvalidArgVal', 'unknown palette %s' % p.get('token'))
    cfg['palette'] = (p.get('token'), p.get('Type', ''), soap.text(p, 'Name'))
    cfg['polarity'] = soap.text(c, 'Polarity')
    n = soap.child(c, 'NUCTable')
    cfg['nuc'] = None if n is None else (n.get('token'), soap.text(n, 'Name'), n.get('LowTemperature'),
                                         n.get('HighTemperature'))
    cooler = soap.child(c, 'Cooler')
    cfg['cooler'] = None if cooler is None else {k: soap.text(cooler, k) for k in ('Enabled', 'RunTime')
                                                  if soap.child(cooler, k) is not None}
    return ''


@SERVICE.op('GetConfigurationOptions')
def get_configuration_options(st, req, ctx):
    need(st, req)
    return ('<tth:ConfigurationOptions>%s%s<tth:CoolerOptions><tth:Enabled>true</tth:Enabled></tth:CoolerOptions>'
            '</tth:ConfigurationOptions>' % (''.join(palette_xml(p) for p in PALETTES),
                                              ''.join(nuc_xml(n) for n in NUC_TABLES)))


@SERVICE.op('GetRadiometryConfiguration')
def get_radiometry_configuration(st, req, ctx):
    r = need(st, req)['radiometry']
    inner = ''
    if r is not None:
        inner = '<tth:RadiometryGlobalParameters>%s</tth:RadiometryGlobalParameters>' % ''.join(
            '<tth:%s>%s</tth:%s>' % (f, r[f], f) for f in RADIOMETRY_FIELDS if f in r)
    return '<tth:Configuration>%s</tth:Configuration>' % inner


@SERVICE.op('SetRadiometryConfiguration')
def set_radiometry_configuration(st, req, ctx):
    cfg = need(st, req)
    g = soap.child(soap.child(req, 'Configuration'), 'RadiometryGlobalParameters')
    cfg['radiometry'] = None if g is None else {f: soap.text(g, f) for f in RADIOMETRY_FIELDS
                                                 if soap.child(g, f) is not None}
    return ''


@SERVICE.op('GetRadiometryConfigurationOptions')
def get_radiometry_configuration_options(st, req, ctx):
    need(st, req)
    ranges = ''.join('<tth:%s><tt:Min>%s</tt:Min><tt:Max>%s</tt:Max></tth:%s>' % (f, lo, hi, f)
                     for f, lo, hi in RADIOMETRY_RANGES)
    return ('<tth:ConfigurationOptions><tth:RadiometryGlobalParameterOptions>%s'
            '</tth:RadiometryGlobalParameterOptions></tth:ConfigurationOptions>' % ranges)
