"""Imaging service (ver20 imaging WSDL): settings, options and focus moves."""

from . import registry, soap

SERVICE = registry.Service('imaging', soap.NS['timg'], 'timg', '/onvif/imaging_service', 'Imaging')

ORDER = ['Brightness', 'ColorSaturation', 'Contrast', 'Sharpness']


def need_source(req):
    token = soap.text(req, 'VideoSourceToken')
    if token != 'VideoSource_1':
        raise soap.Fault('ter:NoSource', 'no video source %s' % token)


@SERVICE.op('GetImagingSettings')
def get_imaging_settings(st, req, ctx):
    need_source(req)
    return '<timg:ImagingSettings>%s</timg:ImagingSettings>' % ''.join(
        '<tt:%s>%g</tt:%s>' % (k, st.imaging[k], k) for k in ORDER)


@SERVICE.op('SetImagingSettings')
def set_imaging_settings(st, req, ctx):
    need_source(req)
    settings = soap.child(req, 'ImagingSettings')
    for k in ORDER:
        v = soap.text(settings, k)
        if v:
            value = float(v)
            if not 0.0 <= value <= 100.0:
                raise soap.Fault('ter:SettingsInvalid', '%s out of range' % k)
            st.imaging[k] = value
    return ''


@SERVICE.op('GetOptions')
def get_options(st, req, ctx):
    need_source(req)
    return '<timg:ImagingOptions>%s</timg:ImagingOptions>' % ''.join(
        '<tt:%s><tt:Min>0</tt:Min><tt:Max>100</tt:Max></tt:%s>' % (k, k) for k in ORDER)


@SERVICE.op('GetStatus')
def get_status(st, req, ctx):
    need_source(req)
    return ('<timg:Status><tt:FocusStatus20><tt:Position>0</tt:Position><tt:MoveStatus>IDLE</tt:MoveStatus>'
            '</tt:FocusStatus20></timg:Status>')


@SERVICE.op('Move')
def move(st, req, ctx):
    need_source(req)
    return ''


@SERVICE.op('Stop', action='http://www.onvif.org/ver20/imaging/wsdl/FocusStop')
def stop(st, req, ctx):
    need_source(req)
    return ''
