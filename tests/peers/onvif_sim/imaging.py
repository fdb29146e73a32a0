"""Imaging service (ver20 imaging WSDL): settings, options and focus moves.

Control key (POST /sim/control):
  focus_options  what GetMoveOptions answers: {"Absolute": {"Position": [min, max],
                 "Speed": [min, max]}, "Relative": {"Distance": [..], "Speed": [..]},
                 "Continuous": {"Speed": [..]}}; a mode or a Speed left out is absent;
                 null: GetMoveOptions answers with a fault
Focus Move and Stop are recorded with the PTZ commands (ptz_moves.py).
"""

from . import channels, ptz_moves, registry, soap

SERVICE = registry.Service('imaging', soap.NS['timg'], 'timg', '/onvif/imaging_service', 'Imaging')

ORDER = ['Brightness', 'ColorSaturation', 'Contrast', 'Sharpness']


def need_source(st, req):
    token = soap.text(req, 'VideoSourceToken')
    if token not in channels.sources(st):
        raise soap.Fault('ter:NoSource', 'no video source %s' % token)


@SERVICE.op('GetImagingSettings')
def get_imaging_settings(st, req, ctx):
    need_source(st, req)
    return '<timg:ImagingSettings>%s</timg:ImagingSettings>' % ''.join(
        '<tt:%s>%g</tt:%s>' % (k, st.imaging[k], k) for k in ORDER)


@SERVICE.op('SetImagingSettings')
def set_imaging_settings(st, req, ctx):
    need_source(st, req)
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
    need_source(st, req)
    return '<timg:ImagingOptions>%s</timg:ImagingOptions>' % ''.join(
        '<tt:%s><tt:Min>0</tt:Min><tt:Max>100</tt:Max></tt:%s>' % (k, k) for k in ORDER)


@SERVICE.op('GetStatus')
def get_status(st, req, ctx):
    need_source(st, req)
    return ('<timg:Status><tt:FocusStatus20><tt:Position>0</tt:Position><tt:MoveStatus>IDLE</tt:MoveStatus>'
            '</tt:FocusStatus20></timg:Status>')


@SERVICE.op('Move')
def move(st, req, ctx):
    need_source(st, req)
    ptz_moves.record(st, 'FocusMove', req)
    return ''


@SERVICE.op('Stop', action='http://www.onvif.org/ver20/imaging/wsdl/FocusStop')
def stop(st, req, ctx):
    need_source(st, req)
    ptz_moves.record(st, 'FocusStop', req)
    return ''


DEFAULT_FOCUS = {'Absolute': {'Position': [0, 1], 'Speed': [0, 1]},
                 'Relative': {'Distance': [-1, 1], 'Speed': [0, 1]},
                 'Continuous': {'Speed': [-1, 1]}}
FOCUS_RANGES = {'Absolute': ('Position', 'Speed'), 'Relative': ('Distance', 'Speed'), 'Continuous': ('Speed',)}


@SERVICE.op('GetMoveOptions')
def get_move_options(st, req, ctx):
    need_source(st, req)
    options = getattr(st, 'focus_options', DEFAULT_FOCUS)
    if options is None:
        raise soap.Fault('ter:NoImagingForSource', 'no focus moves for this source')
    out = ''
    for mode in ('Absolute', 'Relative', 'Continuous'):
        ranges = options.get(mode)
        if ranges is None:
            continue
        out += '<tt:%s>%s</tt:%s>' % (mode, ''.join(
            '<tt:%s><tt:Min>%s</tt:Min><tt:Max>%s</tt:Max></tt:%s>' % (k, soap.x(ranges[k][0]), soap.x(ranges[k][1]), k)
            for k in FOCUS_RANGES[mode] if k in ranges), mode)
    return '<timg:MoveOptions>%s</timg:MoveOptions>' % out


def control(server, cfg):
    if 'focus_options' in cfg:
        with server.state.lock:
            server.state.focus_options = cfg['focus_options']


registry.CONTROL_HOOKS.append(control)
