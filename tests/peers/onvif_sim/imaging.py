"""Imaging service (ver20 imaging WSDL): settings, options and focus moves.

Control keys (POST /sim/control):
  focus_options  what GetMoveOptions answers: {"Absolute": {"Position": [min, max],
                 "Speed": [min, max]}, "Relative": {"Distance": [..], "Speed": [..]},
                 "Continuous": {"Speed": [..]}}; a mode or a Speed left out is absent;
                 null: GetMoveOptions answers with a fault
  imaging_settings  {source token: {path: text}}: what GetImagingSettings reports for
                 that source, by element path ("Brightness", "Exposure/Mode",
                 "WhiteBalance/CrGain"; "Exposure/Window" takes {"left": .., "right": ..,
                 "top": .., "bottom": ..}); an element left out is absent
  imaging_options  {source token: {path: value}}: what GetOptions reports, a range as
                 [min, max] ("Brightness", "Exposure/Gain", "WhiteBalance/YrGain") and
                 the modes as a list ("Exposure/Mode": ["AUTO", "MANUAL"],
                 "IrCutFilterModes": ["ON", "OFF", "AUTO"]); a group or range left out
                 is absent
  imaging_settings_change, imaging_options_change  {source token: {path: value}}: the
                 same entries changed in what the source reports now (null: left out)
Values are kept as the client sent them (text). SetImagingSettings changes only the
elements sent and refuses (ter:SettingsInvalid) a value outside its range or a mode
the options do not list.

/sim/state section "imaging": per source its settings, and the sets received with
their ForcePersistence. With --print-settings each change prints a "setting:" line.
Focus Move and Stop are recorded with the PTZ commands (ptz_moves.py).
"""

from . import channels, device_network, ptz_moves, registry, soap
from .soap import x

SERVICE = registry.Service('imaging', soap.NS['timg'], 'timg', '/onvif/imaging_service', 'Imaging')

# Elements of ImagingSettings20 and ImagingOptions20 in schema order: (name, children).
SETTINGS_ORDER = [
    ('BacklightCompensation', ['Mode', 'Level']),
    ('Brightness', None), ('ColorSaturation', None), ('Contrast', None),
    ('Exposure', ['Mode', 'Priority', 'Window', 'MinExposureTime', 'MaxExposureTime', 'MinGain', 'MaxGain',
                  'MinIris', 'MaxIris', 'ExposureTime', 'Gain', 'Iris']),
    ('Focus', ['AutoFocusMode', 'DefaultSpeed', 'NearLimit', 'FarLimit']),
    ('IrCutFilter', None), ('Sharpness', None),
    ('WideDynamicRange', ['Mode', 'Level']),
    ('WhiteBalance', ['Mode', 'CrGain', 'CbGain']),
]
OPTIONS_ORDER = [
    ('BacklightCompensation', ['Mode', 'Level']),
    ('Brightness', None), ('ColorSaturation', None), ('Contrast', None),
    ('Exposure', ['Mode', 'Priority', 'MinExposureTime', 'MaxExposureTime', 'MinGain', 'MaxGain', 'MinIris',
                  'MaxIris', 'ExposureTime', 'Gain', 'Iris']),
    ('Focus', ['AutoFocusModes', 'DefaultSpeed', 'NearLimit', 'FarLimit']),
    ('IrCutFilterModes', None), ('Sharpness', None),
    ('WideDynamicRange', ['Mode', 'Level']),
    ('WhiteBalance', ['Mode', 'YrGain', 'YbGain']),
]
# The option that bounds a setting, where its path differs.
OPTION_OF = {'WhiteBalance/CrGain': 'WhiteBalance/YrGain', 'WhiteBalance/CbGain': 'WhiteBalance/YbGain',
             'Focus/AutoFocusMode': 'Focus/AutoFocusModes', 'IrCutFilter': 'IrCutFilterModes'}

DEFAULT_SETTINGS = {
    'BacklightCompensation/Mode': 'OFF', 'BacklightCompensation/Level': '10',
    'Brightness': '50', 'ColorSaturation': '50', 'Contrast': '50',
    'Exposure/Mode': 'AUTO', 'Exposure/Priority': 'LowNoise',
    'Exposure/Window': {'bottom': '1', 'top': '0', 'right': '1', 'left': '0'},
    'Exposure/MinExposureTime': '10', 'Exposure/MaxExposureTime': '40000', 'Exposure/MinGain': '0',
    'Exposure/MaxGain': '100', 'Exposure/MinIris': '0', 'Exposure/MaxIris': '10', 'Exposure/ExposureTime': '5000',
    'Exposure/Gain': '50', 'Exposure/Iris': '5',
    'Focus/AutoFocusMode': 'AUTO', 'Focus/DefaultSpeed': '0.5', 'Focus/NearLimit': '1', 'Focus/FarLimit': '50',
    'IrCutFilter': 'AUTO', 'Sharpness': '50',
    'WideDynamicRange/Mode': 'OFF', 'WideDynamicRange/Level': '50',
    'WhiteBalance/Mode': 'AUTO', 'WhiteBalance/CrGain': '1.5', 'WhiteBalance/CbGain': '1.2',
}
DEFAULT_OPTIONS = {
    'BacklightCompensation/Mode': ['ON', 'OFF'], 'BacklightCompensation/Level': [0, 100],
    'Brightness': [0, 100], 'ColorSaturation': [0, 100], 'Contrast': [0, 100],
    'Exposure/Mode': ['AUTO', 'MANUAL'], 'Exposure/Priority': ['LowNoise', 'FrameRate'],
    'Exposure/MinExposureTime': [10, 40000], 'Exposure/MaxExposureTime': [10, 40000],
    'Exposure/MinGain': [0, 100], 'Exposure/MaxGain': [0, 100], 'Exposure/MinIris': [0, 10],
    'Exposure/MaxIris': [0, 10], 'Exposure/ExposureTime': [10, 40000], 'Exposure/Gain': [0, 100],
    'Exposure/Iris': [0, 10],
    'Focus/AutoFocusModes': ['AUTO', 'MANUAL'], 'Focus/DefaultSpeed': [0, 1], 'Focus/NearLimit': [0, 10],
    'Focus/FarLimit': [0, 100],
    'IrCutFilterModes': ['ON', 'OFF', 'AUTO'], 'Sharpness': [0, 100],
    'WideDynamicRange/Mode': ['ON', 'OFF'], 'WideDynamicRange/Level': [0, 100],
    'WhiteBalance/Mode': ['AUTO', 'MANUAL'], 'WhiteBalance/YrGain': [0, 10], 'WhiteBalance/YbGain': [0, 10],
}


def settings_of(st, source):
    table = st.__dict__.setdefault('imaging_settings', {})
    if source not in table:
        table[source] = {k: (dict(v) if isinstance(v, dict) else v) for k, v in DEFAULT_SETTINGS.items()}
    return table[source]


def options_of(st, source):
    table = st.__dict__.setdefault('imaging_options', {})
    if source not in table:
        table[source] = {k: list(v) for k, v in DEFAULT_OPTIONS.items()}
    return table[source]


def need_source(st, req):
    token = soap.text(req, 'VideoSourceToken')
    if token not in channels.sources(st):
        raise soap.Fault('ter:NoSource', 'no video source %s' % token)
    return token


def paths(order):
    for name, children in order:
        if children is None:
            yield name, [name]
        else:
            yield name, ['%s/%s' % (name, c) for c in children]


def settings_xml(values):
    out = ''
    for name, leaves in paths(SETTINGS_ORDER):
        inner = ''
        for path in leaves:
            if path not in values:
                continue
            leaf = path.rsplit('/', 1)[-1]
            v = values[path]
            if isinstance(v, dict):
                inner += '<tt:%s %s/>' % (leaf, ' '.join('%s="%s"' % (k, x(v[k])) for k in
                                                          ('bottom', 'top', 'right', 'left') if k in v))
            elif leaf == path:
                out += '<tt:%s>%s</tt:%s>' % (leaf, x(v), leaf)
            else:
                inner += '<tt:%s>%s</tt:%s>' % (leaf, x(v), leaf)
        if inner:
            out += '<tt:%s>%s</tt:%s>' % (name, inner, name)
    return out


def options_xml(values):
    def one(leaf, v):
        if len(v) == 2 and all(isinstance(n, (int, float)) for n in v):
            return '<tt:%s><tt:Min>%s</tt:Min><tt:Max>%s</tt:Max></tt:%s>' % (leaf, v[0], v[1], leaf)
        return ''.join('<tt:%s>%s</tt:%s>' % (leaf, x(m), leaf) for m in v)
    out = ''
    for name, leaves in paths(OPTIONS_ORDER):
        inner = ''
        for path in leaves:
            if path not in values:
                continue
            if path == name:
                out += one(name, values[path])
            else:
                inner += one(path.rsplit('/', 1)[-1], values[path])
        if inner:
            out += '<tt:%s>%s</tt:%s>' % (name, inner, name)
    return out


@SERVICE.op('GetImagingSettings')
def get_imaging_settings(st, req, ctx):
    source = need_source(st, req)
    return '<timg:ImagingSettings>%s</timg:ImagingSettings>' % settings_xml(settings_of(st, source))


def received(settings):
    """The elements a SetImagingSettings carries: path -> text (Window: its attributes)."""
    got = {}
    for name, leaves in paths(SETTINGS_ORDER):
        group = soap.child(settings, name)
        if group is None:
            continue
        for path in leaves:
            if path == name:
                got[path] = (group.text or '').strip()
                continue
            elem = soap.child(group, path.rsplit('/', 1)[-1])
            if elem is None:
                continue
            got[path] = dict(elem.attrib) if path == 'Exposure/Window' else (elem.text or '').strip()
    return got


def check(options, path, value):
    bound = options.get(OPTION_OF.get(path, path))
    if bound is None or isinstance(value, dict):
        return
    if len(bound) == 2 and all(isinstance(n, (int, float)) for n in bound):
        try:
            number = float(value)
        except ValueError:
            raise soap.Fault('ter:SettingsInvalid', '%s is not a number' % path)
        if not bound[0] <= number <= bound[1]:
            raise soap.Fault('ter:SettingsInvalid', '%s %s outside %s..%s' % (path, value, bound[0], bound[1]))
    elif value.upper() not in [str(m).upper() for m in bound]:
        raise soap.Fault('ter:SettingsInvalid', '%s %s is not offered' % (path, value))


def same(a, b):
    """Whether two element values say the same ("10" and "10.000000", "AUTO" and "Auto")."""
    if isinstance(a, dict) or isinstance(b, dict):
        return isinstance(a, dict) and isinstance(b, dict) and a.keys() == b.keys() and all(
            same(a[k], b[k]) for k in a)
    try:
        return float(a) == float(b)
    except (TypeError, ValueError):
        return str(a).upper() == str(b).upper()


@SERVICE.op('SetImagingSettings')
def set_imaging_settings(st, req, ctx):
    source = need_source(st, req)
    got = received(soap.child(req, 'ImagingSettings'))
    options = options_of(st, source)
    for path, value in got.items():
        check(options, path, value)
    values = settings_of(st, source)
    for path, value in got.items():
        if not same(values.get(path), value):
            device_network.tell(st, 'imaging %s %s = %s' % (source, path.replace('/', '.'), value))
        values[path] = value
    persistence = soap.text(req, 'ForcePersistence')
    st.__dict__.setdefault('imaging_sets', []).append(
        {'source': source, 'elements': sorted(got), 'force_persistence': persistence or None})
    return ''


@SERVICE.op('GetOptions')
def get_options(st, req, ctx):
    source = need_source(st, req)
    return '<timg:ImagingOptions>%s</timg:ImagingOptions>' % options_xml(options_of(st, source))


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
    st = server.state
    with st.lock:
        if 'focus_options' in cfg:
            st.focus_options = cfg['focus_options']
        if 'imaging_settings' in cfg:
            st.imaging_settings = {k: dict(v) for k, v in cfg['imaging_settings'].items()}
        if 'imaging_options' in cfg:
            st.imaging_options = {k: dict(v) for k, v in cfg['imaging_options'].items()}
        for key, table in (('imaging_settings_change', settings_of), ('imaging_options_change', options_of)):
            for source, changes in cfg.get(key, {}).items():
                values = table(st, source)
                for path, value in changes.items():
                    if value is None:
                        values.pop(path, None)
                    else:
                        values[path] = value


def report(server):
    st = server.state
    return {'settings': {s: settings_of(st, s) for s in channels.sources(st)},
            'sets': list(getattr(st, 'imaging_sets', []))}


registry.CONTROL_HOOKS.append(control)
registry.STATE_SECTIONS['imaging'] = report
