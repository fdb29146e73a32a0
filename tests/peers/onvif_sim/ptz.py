"""PTZ service (ver20 PTZ WSDL): nodes, presets and moves.

Every move, Stop, preset and home command is recorded with the elements the
request held (see ptz_moves.py); GET /sim/state reports them as section "ptz".

Control keys (POST /sim/control):
  ptz_spaces      object: space name -> bounds, replacing the node's spaces; a space
                  left out is absent. Bounds are {"x": [min, max]} and, for the
                  pan/tilt spaces, "y" too; raw texts ("NaN", "1e30") go out as written
  ptz_node_fault  true: GetNode and GetNodes answer with a fault
  ptz_presets     list of names: the camera's presets from now on (position 0)
  clear_moves     true: forget the recorded commands
"""

from . import media_pools, ptz_moves, registry, soap
from .soap import x

SERVICE = registry.Service('ptz', soap.NS['tptz'], 'tptz', '/onvif/ptz_service', 'PTZ')

SPACE_PT = 'http://www.onvif.org/ver10/tptz/PanTiltSpaces/PositionGenericSpace'
SPACE_Z = 'http://www.onvif.org/ver10/tptz/ZoomSpaces/PositionGenericSpace'

# Schema order of tt:PTZSpaces, with each space's URI and dimension.
SPACES = [
    ('AbsolutePanTiltPositionSpace', 'PanTiltSpaces/PositionGenericSpace', 2),
    ('AbsoluteZoomPositionSpace', 'ZoomSpaces/PositionGenericSpace', 1),
    ('RelativePanTiltTranslationSpace', 'PanTiltSpaces/TranslationGenericSpace', 2),
    ('RelativeZoomTranslationSpace', 'ZoomSpaces/TranslationGenericSpace', 1),
    ('ContinuousPanTiltVelocitySpace', 'PanTiltSpaces/VelocityGenericSpace', 2),
    ('ContinuousZoomVelocitySpace', 'ZoomSpaces/VelocityGenericSpace', 1),
    ('PanTiltSpeedSpace', 'PanTiltSpaces/GenericSpeedSpace', 1),
    ('ZoomSpeedSpace', 'ZoomSpaces/ZoomGenericSpeedSpace', 1),
]


def default_spaces():
    two = {'x': [-1, 1], 'y': [-1, 1]}
    return {
        'AbsolutePanTiltPositionSpace': dict(two), 'AbsoluteZoomPositionSpace': {'x': [0, 1]},
        'RelativePanTiltTranslationSpace': dict(two), 'RelativeZoomTranslationSpace': {'x': [-1, 1]},
        'ContinuousPanTiltVelocitySpace': dict(two), 'ContinuousZoomVelocitySpace': {'x': [-1, 1]},
        'PanTiltSpeedSpace': {'x': [0, 1]}, 'ZoomSpeedSpace': {'x': [0, 1]},
    }


def range_xml(tag, bounds):
    return '<tt:%s><tt:Min>%s</tt:Min><tt:Max>%s</tt:Max></tt:%s>' % (tag, x(bounds[0]), x(bounds[1]), tag)


def spaces_xml(st):
    spaces = getattr(st, 'ptz_spaces', None)
    if spaces is None:
        spaces = default_spaces()
    out = ''
    for name, uri, dims in SPACES:
        b = spaces.get(name)
        if b is None:
            continue
        out += '<tt:%s><tt:URI>http://www.onvif.org/ver10/tptz/%s</tt:URI>%s%s</tt:%s>' % (
            name, uri, range_xml('XRange', b.get('x', [0, 0])),
            range_xml('YRange', b.get('y', [0, 0])) if dims == 2 else '', name)
    return out


def position_xml(pos, tag):
    return ('<%s><tt:PanTilt x="%g" y="%g" space="%s"/><tt:Zoom x="%g" space="%s"/></%s>'
            % (tag, pos[0], pos[1], SPACE_PT, pos[2], SPACE_Z, tag))


def read_vector(elem):
    pt = soap.child(elem, 'PanTilt')
    zoom = soap.child(elem, 'Zoom')
    return (float(pt.get('x', 0)) if pt is not None else None,
            float(pt.get('y', 0)) if pt is not None else None,
            float(zoom.get('x', 0)) if zoom is not None else None)


def clamp(v, lo=-1.0, hi=1.0):
    return max(lo, min(hi, v))


def node_xml(st):
    if getattr(st, 'ptz_node_fault', False):
        raise soap.Fault('ter:NoEntity', 'the PTZ node cannot be read')
    return ('<tptz:PTZNode token="PTZNode_1" FixedHomePosition="false"><tt:Name>PTZNode_1</tt:Name>'
            '<tt:SupportedPTZSpaces>%s</tt:SupportedPTZSpaces><tt:MaximumNumberOfPresets>32'
            '</tt:MaximumNumberOfPresets><tt:HomeSupported>true</tt:HomeSupported>%s</tptz:PTZNode>'
            % (spaces_xml(st), media_pools.aux_commands_xml(st)))


@SERVICE.op('GetNodes')
def get_nodes(st, req, ctx):
    return node_xml(st)


@SERVICE.op('GetConfigurations')
def get_configurations(st, req, ctx):
    return ('<tptz:PTZConfiguration token="PTZ_1"><tt:Name>PTZ_1</tt:Name><tt:UseCount>%d</tt:UseCount>'
            '<tt:NodeToken>PTZNode_1</tt:NodeToken><tt:DefaultPTZTimeout>PT5S</tt:DefaultPTZTimeout>'
            '</tptz:PTZConfiguration>' % media_pools.use_count(st, 'PTZ', 'PTZ_1'))


@SERVICE.op('GetPresets')
def get_presets(st, req, ctx):
    return ''.join('<tptz:Preset token="%s"><tt:Name>%s</tt:Name>%s</tptz:Preset>'
                   % (x(t), x(v['name']), position_xml(v['pos'], 'tt:PTZPosition')) for t, v in st.presets.items())


@SERVICE.op('SetPreset')
def set_preset(st, req, ctx):
    ptz_moves.record(st, 'SetPreset', req)
    token = soap.text(req, 'PresetToken') or st.new_token('Preset')
    st.presets[token] = {'name': soap.text(req, 'PresetName') or token, 'pos': list(st.ptz_position)}
    return '<tptz:PresetToken>%s</tptz:PresetToken>' % x(token)


@SERVICE.op('RemovePreset')
def remove_preset(st, req, ctx):
    ptz_moves.record(st, 'RemovePreset', req)
    token = soap.text(req, 'PresetToken')
    if st.presets.pop(token, None) is None:
        raise soap.Fault('ter:NoToken', 'no preset %s' % token)
    return ''


@SERVICE.op('GotoPreset')
def goto_preset(st, req, ctx):
    ptz_moves.record(st, 'GotoPreset', req)
    token = soap.text(req, 'PresetToken')
    if token not in st.presets:
        raise soap.Fault('ter:NoToken', 'no preset %s' % token)
    st.ptz_position = list(st.presets[token]['pos'])
    return ''


@SERVICE.op('AbsoluteMove')
def absolute_move(st, req, ctx):
    ptz_moves.record(st, 'AbsoluteMove', req)
    p, t, z = read_vector(soap.child(req, 'Position'))
    st.ptz_position = [clamp(p if p is not None else st.ptz_position[0]),
                       clamp(t if t is not None else st.ptz_position[1]),
                       clamp(z if z is not None else st.ptz_position[2], 0.0)]
    return ''


@SERVICE.op('RelativeMove')
def relative_move(st, req, ctx):
    ptz_moves.record(st, 'RelativeMove', req)
    p, t, z = read_vector(soap.child(req, 'Translation'))
    st.ptz_position = [clamp(st.ptz_position[0] + (p or 0)), clamp(st.ptz_position[1] + (t or 0)),
                       clamp(st.ptz_position[2] + (z or 0), 0.0)]
    return ''


@SERVICE.op('ContinuousMove')
def continuous_move(st, req, ctx):
    ptz_moves.record(st, 'ContinuousMove', req)
    st.ptz_moving = True
    # The time-out the client asked for ("" when none), as a camera would keep it.
    st.ptz_timeout = soap.text(req, 'Timeout')
    return ''


@SERVICE.op('GetNode')
def get_node(st, req, ctx):
    token = soap.text(req, 'NodeToken')
    if token != 'PTZNode_1':
        raise soap.Fault('ter:NoEntity', 'no PTZ node %s' % token)
    return node_xml(st)


@SERVICE.op('GotoHomePosition')
def goto_home_position(st, req, ctx):
    ptz_moves.record(st, 'GotoHomePosition', req)
    st.ptz_position = list(getattr(st, 'ptz_home', [0.0, 0.0, 0.0]))
    return ''


@SERVICE.op('SetHomePosition')
def set_home_position(st, req, ctx):
    ptz_moves.record(st, 'SetHomePosition', req)
    st.ptz_home = list(st.ptz_position)
    return ''


@SERVICE.op('Stop')
def stop(st, req, ctx):
    ptz_moves.record(st, 'Stop', req)
    st.ptz_moving = False
    return ''


@SERVICE.op('GetStatus')
def get_status(st, req, ctx):
    state = 'MOVING' if st.ptz_moving else 'IDLE'
    return ('<tptz:PTZStatus>%s<tt:MoveStatus><tt:PanTilt>%s</tt:PanTilt><tt:Zoom>%s</tt:Zoom></tt:MoveStatus>'
            '<tt:UtcTime>2026-01-01T00:00:00Z</tt:UtcTime></tptz:PTZStatus>'
            % (position_xml(st.ptz_position, 'tt:Position'), state, state))


def seed_presets(st, names):
    """Replaces the camera's presets with one per name, in order."""
    st.presets = {}
    for name in names:
        st.presets[st.new_token('Preset')] = {'name': str(name), 'pos': [0.0, 0.0, 0.0]}


def control(server, cfg):
    st = server.state
    with st.lock:
        if 'ptz_spaces' in cfg:
            st.ptz_spaces = cfg['ptz_spaces']
        if 'ptz_node_fault' in cfg:
            st.ptz_node_fault = bool(cfg['ptz_node_fault'])
        if 'ptz_presets' in cfg:
            seed_presets(st, cfg['ptz_presets'] or [])
        if cfg.get('clear_moves'):
            st.ptz_moves = []


def report(server):
    st = server.state
    return {'moves': list(getattr(st, 'ptz_moves', [])), 'position': list(st.ptz_position),
            'home': list(getattr(st, 'ptz_home', [0.0, 0.0, 0.0])),
            'presets': [{'token': t, 'name': v['name']} for t, v in st.presets.items()]}


registry.CONTROL_HOOKS.append(control)
registry.STATE_SECTIONS['ptz'] = report
