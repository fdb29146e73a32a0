"""PTZ service (ver20 PTZ WSDL): nodes, presets and moves."""

from . import registry, soap
from .soap import x

SERVICE = registry.Service('ptz', soap.NS['tptz'], 'tptz', '/onvif/ptz_service', 'PTZ')

SPACE_PT = 'http://www.onvif.org/ver10/tptz/PanTiltSpaces/PositionGenericSpace'
SPACE_Z = 'http://www.onvif.org/ver10/tptz/ZoomSpaces/PositionGenericSpace'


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


@SERVICE.op('GetNodes')
def get_nodes(st, req, ctx):
    return ('<tptz:PTZNode token="PTZNode_1" FixedHomePosition="false"><tt:Name>PTZNode_1</tt:Name>'
            '<tt:SupportedPTZSpaces><tt:AbsolutePanTiltPositionSpace><tt:URI>%s</tt:URI><tt:XRange><tt:Min>-1</tt:Min>'
            '<tt:Max>1</tt:Max></tt:XRange><tt:YRange><tt:Min>-1</tt:Min><tt:Max>1</tt:Max></tt:YRange>'
            '</tt:AbsolutePanTiltPositionSpace></tt:SupportedPTZSpaces><tt:MaximumNumberOfPresets>32'
            '</tt:MaximumNumberOfPresets><tt:HomeSupported>true</tt:HomeSupported></tptz:PTZNode>' % SPACE_PT)


@SERVICE.op('GetConfigurations')
def get_configurations(st, req, ctx):
    return ('<tptz:PTZConfiguration token="PTZ_1"><tt:Name>PTZ_1</tt:Name><tt:UseCount>2</tt:UseCount>'
            '<tt:NodeToken>PTZNode_1</tt:NodeToken><tt:DefaultPTZTimeout>PT5S</tt:DefaultPTZTimeout>'
            '</tptz:PTZConfiguration>')


@SERVICE.op('GetPresets')
def get_presets(st, req, ctx):
    return ''.join('<tptz:Preset token="%s"><tt:Name>%s</tt:Name>%s</tptz:Preset>'
                   % (x(t), x(v['name']), position_xml(v['pos'], 'tt:PTZPosition')) for t, v in st.presets.items())


@SERVICE.op('SetPreset')
def set_preset(st, req, ctx):
    token = soap.text(req, 'PresetToken') or st.new_token('Preset')
    st.presets[token] = {'name': soap.text(req, 'PresetName') or token, 'pos': list(st.ptz_position)}
    return '<tptz:PresetToken>%s</tptz:PresetToken>' % x(token)


@SERVICE.op('RemovePreset')
def remove_preset(st, req, ctx):
    token = soap.text(req, 'PresetToken')
    if st.presets.pop(token, None) is None:
        raise soap.Fault('ter:NoToken', 'no preset %s' % token)
    return ''


@SERVICE.op('GotoPreset')
def goto_preset(st, req, ctx):
    token = soap.text(req, 'PresetToken')
    if token not in st.presets:
        raise soap.Fault('ter:NoToken', 'no preset %s' % token)
    st.ptz_position = list(st.presets[token]['pos'])
    return ''


@SERVICE.op('AbsoluteMove')
def absolute_move(st, req, ctx):
    p, t, z = read_vector(soap.child(req, 'Position'))
    st.ptz_position = [clamp(p if p is not None else st.ptz_position[0]),
                       clamp(t if t is not None else st.ptz_position[1]),
                       clamp(z if z is not None else st.ptz_position[2], 0.0)]
    return ''


@SERVICE.op('RelativeMove')
def relative_move(st, req, ctx):
    p, t, z = read_vector(soap.child(req, 'Translation'))
    st.ptz_position = [clamp(st.ptz_position[0] + (p or 0)), clamp(st.ptz_position[1] + (t or 0)),
                       clamp(st.ptz_position[2] + (z or 0), 0.0)]
    return ''


@SERVICE.op('ContinuousMove')
def continuous_move(st, req, ctx):
    st.ptz_moving = True
    return ''


@SERVICE.op('Stop')
def stop(st, req, ctx):
    st.ptz_moving = False
    return ''


@SERVICE.op('GetStatus')
def get_status(st, req, ctx):
    state = 'MOVING' if st.ptz_moving else 'IDLE'
    return ('<tptz:PTZStatus>%s<tt:MoveStatus><tt:PanTilt>%s</tt:PanTilt><tt:Zoom>%s</tt:Zoom></tt:MoveStatus>'
            '<tt:UtcTime>2026-01-01T00:00:00Z</tt:UtcTime></tptz:PTZStatus>'
            % (position_xml(st.ptz_position, 'tt:Position'), state, state))
