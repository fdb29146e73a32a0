"""The camera's configuration pools: every kind of media configuration exists once,
and a profile refers to configurations by token (several profiles may share one;
each configuration's UseCount counts them). Media's Add/Remove/GetCompatible and
Media 2's CreateProfile/AddConfiguration/RemoveConfiguration/DeleteProfile change
what a profile refers to.

A profile dict refers to (absent key: today's default):
  vsc        video source configuration (channels.vsc_of; None: none)
  asc        audio source configuration ("ASC_1" when "audio" is not false)
  ve         video encoder ("VE_<token>", the encoder the profile brought along)
  ae         audio encoder ("AE_1" when "audio" is not false)
  ptz_cfg    PTZ configuration ("PTZ_1" when "ptz" is not false and PTZ is offered)
  analytics  video analytics configuration (None)
  metadata   metadata configuration (None)
A profile made by CreateProfile refers to nothing and brings no encoder along.
The pools beside the profiles' own: the spare video encoder VE_Spare_1 (1280x720)
and the metadata configuration MD_1, which no profile uses at first.

Control key (POST /sim/control):
  media_fixture  true: configurations that give every row of a profile tree:
                 imaging with exposure and focus on the video sources, a rotated
                 spare video source configuration VSC_Spare, a spare audio source
                 configuration ASC_Spare and audio encoder AE_Spare, PTZ limits,
                 speed and a node with auxiliary commands, and MD_1 with its
                 filters; Profile_1 (or the first profile) then also holds the
                 analytics configuration and MD_1.
With --print-settings each change of a profile prints a "setting:" line.
"""

from . import analytics, channels, registry, soap
from .soap import x

KINDS = ('VideoSource', 'AudioSource', 'VideoEncoder', 'AudioEncoder', 'PTZ', 'Analytics', 'Metadata')
KEYS = {'VideoSource': 'vsc', 'AudioSource': 'asc', 'VideoEncoder': 've', 'AudioEncoder': 'ae',
        'PTZ': 'ptz_cfg', 'Analytics': 'analytics', 'Metadata': 'metadata'}
# Media's operation names by kind.
MEDIA_NAMES = {'VideoSource': 'VideoSource', 'AudioSource': 'AudioSource', 'VideoEncoder': 'VideoEncoder',
               'AudioEncoder': 'AudioEncoder', 'PTZ': 'PTZ', 'Analytics': 'VideoAnalytics', 'Metadata': 'Metadata'}


def tell(st, text):
    from .media import tell as media_tell
    media_tell(st, text)


def fixture(st):
    return getattr(st, 'media_fixture', False)


def ref(st, p, kind):
    key = KEYS[kind]
    if key in p:
        return p[key]
    if kind == 'VideoSource':
        return channels.vsc_of(p)
    if kind == 'AudioSource':
        return 'ASC_1' if p.get('audio', True) else None
    if kind == 'VideoEncoder':
        return 'VE_' + p['token'] if p.get('owns_encoder', True) else None
    if kind == 'AudioEncoder':
        return 'AE_1' if p.get('audio', True) else None
    if kind == 'PTZ':
        return 'PTZ_1' if p.get('ptz', True) and 'ptz' in st.offered else None
    return None


def set_ref(p, kind, token):
    p[KEYS[kind]] = token


def use_count(st, kind, token):
    return sum(1 for p in st.profiles if ref(st, p, kind) == token)


# Video encoders: the one each profile brought along, then the spares.
def spare_encoders(st):
    with st.lock:
        if not hasattr(st, 'spare_encoders'):
            st.spare_encoders = [channels.make_profile('Spare_1', 'spareStream', 'VideoSource_1', 'VSC_1',
                                                       1280, 720, 2048)]
            st.spare_encoders[0]['venc']['name'] = 'VE_Spare_1'
        return st.spare_encoders


def encoder_holders(st):
    return [p for p in st.profiles if p.get('owns_encoder', True)] + spare_encoders(st)


def encoder_holder(st, token):
    if not token:
        return None
    return next((h for h in encoder_holders(st) if 'VE_' + h['token'] == token), None)


def vsc_pool(st):
    """(token, name, source) of every video source configuration."""
    out = list(channels.source_configurations(st))
    if fixture(st) and not any(c[0] == 'VSC_Spare' for c in out):
        out.append(('VSC_Spare', 'VSC_Spare', channels.sources(st)[0]))
    return out


def vsc_entry(st, p):
    token = ref(st, p, 'VideoSource')
    if token is None:
        return None
    for c in vsc_pool(st):
        if c[0] == token:
            return c
    return (token, p.get('vsc_name', token), channels.source_of(p))


def pool_tokens(st, kind):
    """Tokens of every configuration of a kind, in the camera's order."""
    if kind == 'VideoSource':
        return [c[0] for c in vsc_pool(st)]
    if kind == 'VideoEncoder':
        return ['VE_' + h['token'] for h in encoder_holders(st)]
    if kind == 'AudioSource':
        return ['ASC_1'] + (['ASC_Spare'] if fixture(st) else [])
    if kind == 'AudioEncoder':
        return ['AE_1'] + (['AE_Spare'] if fixture(st) else [])
    if kind == 'PTZ':
        return ['PTZ_1'] if 'ptz' in st.offered else []
    if kind == 'Analytics':
        return [c['token'] for c in analytics.configs(st)]
    return ['MD_1']


def rotate_xml(st, token):
    if token != 'VSC_Spare':
        return ''
    return '<tt:Extension><tt:Rotate><tt:Mode>ON</tt:Mode><tt:Degree>90</tt:Degree></tt:Rotate></tt:Extension>'


def audio_source_cfg_xml(st, tag, token='ASC_1'):
    use = use_count(st, 'AudioSource', token) if st is not None else 1
    return ('<%s token="%s"><tt:Name>%s</tt:Name><tt:UseCount>%d</tt:UseCount>'
            '<tt:SourceToken>AudioSource_1</tt:SourceToken></%s>' % (tag, x(token), x(token), use, tag))


def spare_audio_encoder_xml(st, tag, token, media2):
    mcast = ('<tt:Multicast><tt:Address><tt:Type>IPv4</tt:Type><tt:IPv4Address>239.0.2.1</tt:IPv4Address>'
             '</tt:Address><tt:Port>6000</tt:Port><tt:TTL>-1</tt:TTL><tt:AutoStart>false</tt:AutoStart>'
             '</tt:Multicast>')
    tail = '' if media2 else mcast + '<tt:SessionTimeout>PT30S</tt:SessionTimeout>'
    return ('<%s token="%s"><tt:Name>%s</tt:Name><tt:UseCount>%d</tt:UseCount><tt:Encoding>AAC</tt:Encoding>'
            '%s<tt:Bitrate>32</tt:Bitrate><tt:SampleRate>16</tt:SampleRate>%s</%s>'
            % (tag, x(token), x(token), use_count(st, 'AudioEncoder', token), mcast if media2 else '', tail, tag))


def ptz_cfg_xml(st, tag, token='PTZ_1'):
    use = use_count(st, 'PTZ', token) if st is not None else 2
    more = ''
    if st is not None and fixture(st):
        more = ('<tt:DefaultPTZSpeed><tt:PanTilt x="0.5" y="0.25"/><tt:Zoom x="1"/></tt:DefaultPTZSpeed>'
                '<tt:DefaultPTZTimeout>PT5S</tt:DefaultPTZTimeout>'
                '<tt:PanTiltLimits><tt:Range><tt:URI>http://www.onvif.org/ver10/tptz/PanTiltSpaces/'
                'PositionGenericSpace</tt:URI><tt:XRange><tt:Min>-1</tt:Min><tt:Max>1</tt:Max></tt:XRange>'
                '<tt:YRange><tt:Min>-0.5</tt:Min><tt:Max>0.5</tt:Max></tt:YRange></tt:Range></tt:PanTiltLimits>'
                '<tt:ZoomLimits><tt:Range><tt:URI>http://www.onvif.org/ver10/tptz/ZoomSpaces/'
                'PositionGenericSpace</tt:URI><tt:XRange><tt:Min>0</tt:Min><tt:Max>1</tt:Max></tt:XRange>'
                '</tt:Range></tt:ZoomLimits>')
    return ('<%s token="%s"><tt:Name>%s</tt:Name><tt:UseCount>%d</tt:UseCount>'
            '<tt:NodeToken>PTZNode_1</tt:NodeToken>%s</%s>' % (tag, x(token), x(token), use, more, tag))


def imaging_xml(st):
    """The Imaging element of a video source, with the fixture only."""
    if not fixture(st):
        return ''
    return ('<tt:Imaging><tt:BacklightCompensation><tt:Mode>ON</tt:Mode><tt:Level>12.345678</tt:Level>'
            '</tt:BacklightCompensation><tt:Brightness>50</tt:Brightness><tt:ColorSaturation>0.5'
            '</tt:ColorSaturation><tt:Contrast>1000000</tt:Contrast><tt:Exposure><tt:Mode>MANUAL</tt:Mode>'
            '<tt:Priority>FrameRate</tt:Priority><tt:Window bottom="0.75" top="0.25" right="1" left="0"/>'
            '<tt:MinExposureTime>10</tt:MinExposureTime><tt:MaxExposureTime>40000</tt:MaxExposureTime>'
            '<tt:Gain>3</tt:Gain><tt:Iris>0.1</tt:Iris></tt:Exposure><tt:Focus><tt:AutoFocusMode>MANUAL'
            '</tt:AutoFocusMode><tt:DefaultSpeed>1</tt:DefaultSpeed><tt:NearLimit>0.5</tt:NearLimit></tt:Focus>'
            '<tt:IrCutFilter>AUTO</tt:IrCutFilter><tt:Sharpness>7</tt:Sharpness><tt:WideDynamicRange>'
            '<tt:Mode>ON</tt:Mode></tt:WideDynamicRange><tt:WhiteBalance><tt:Mode>MANUAL</tt:Mode>'
            '<tt:CbGain>2.5</tt:CbGain></tt:WhiteBalance></tt:Imaging>')


def analytics_xml(st, p, tag):
    c = analytics.find_config(st, ref(st, p, 'Analytics')) if ref(st, p, 'Analytics') else None
    return analytics.analytics_config_xml(tag, c, use_count(st, 'Analytics', c['token'])) if c else ''


def metadata_xml(st, token, tag):
    if token != 'MD_1':
        return ''
    filters = ''
    if fixture(st):
        filters = ('<tt:PTZStatus><tt:Status>true</tt:Status><tt:Position>false</tt:Position></tt:PTZStatus>'
                   '<tt:Events><tt:Filter><wsnt:TopicExpression Dialect="http://www.onvif.org/ver10/tev/'
                   'topicExpression/ConcreteSet">tns1:VideoSource/MotionAlarm</wsnt:TopicExpression></tt:Filter>'
                   '</tt:Events><tt:Analytics>true</tt:Analytics>')
    attrs = ' CompressionType="GZIP" GeoLocation="true"' if fixture(st) else ''
    return ('<%s token="MD_1"%s><tt:Name>Metadata_1</tt:Name><tt:UseCount>%d</tt:UseCount>%s'
            '<tt:Multicast><tt:Address><tt:Type>IPv4</tt:Type><tt:IPv4Address>239.0.3.1</tt:IPv4Address>'
            '</tt:Address><tt:Port>7000</tt:Port><tt:TTL>2</tt:TTL><tt:AutoStart>true</tt:AutoStart></tt:Multicast>'
            '<tt:SessionTimeout>PT60S</tt:SessionTimeout></%s>'
            % (tag, attrs, use_count(st, 'Metadata', 'MD_1'), filters, tag))


def need_streamable(st, p):
    """A profile without a video encoder has no stream."""
    if encoder_holder(st, ref(st, p, 'VideoEncoder')) is None:
        raise soap.Fault('ter:InvalidArgVal/ter:IncompleteConfiguration', 'profile %s has no video encoder'
                         % p['token'])
    return p


def create_profile(st, name, token):
    with st.lock:
        token = token or st.new_token('Profile')
        if st.profile(token):
            raise soap.Fault('ter:InvalidArgVal/ter:ProfileExists', 'profile %s exists' % token)
        p = {'token': token, 'name': name, 'width': 1280, 'height': 720, 'encoding': 'H264', 'fixed': False,
             'owns_encoder': False}
        for kind in KINDS:
            set_ref(p, kind, None)
        st.profiles.append(p)
    tell(st, 'profile %s created "%s"' % (token, name))
    return p


def delete_profile(st, p):
    with st.lock:
        if p.get('fixed'):
            raise soap.Fault('ter:Action/ter:DeletionOfFixedProfile', 'profile %s is fixed' % p['token'])
        st.profiles.remove(p)
        # An encoder the profile brought along stays while another profile uses it.
        if p.get('owns_encoder', True) and use_count(st, 'VideoEncoder', 'VE_' + p['token']) > 0:
            spare_encoders(st).append(p)
    tell(st, 'profile %s deleted' % p['token'])


def attach(st, p, kind, token):
    if token not in pool_tokens(st, kind):
        raise soap.Fault('ter:InvalidArgVal/ter:NoConfig', 'no %s configuration %s' % (kind, token))
    with st.lock:
        set_ref(p, kind, token)
    tell(st, 'profile %s %s %s' % (p['token'], kind, token))


def detach(st, p, kind):
    with st.lock:
        set_ref(p, kind, None)
    tell(st, 'profile %s %s removed' % (p['token'], kind))


def report(st):
    return {kind: [{'token': t, 'use_count': use_count(st, kind, t)} for t in pool_tokens(st, kind)]
            for kind in KINDS}


def control(server, cfg):
    st = server.state
    if 'media_fixture' not in cfg:
        return
    with st.lock:
        st.media_fixture = bool(cfg['media_fixture'])
        if st.media_fixture and st.profiles:
            p = st.profile('Profile_1') or st.profiles[0]
            p['analytics'] = analytics.CONFIG_TOKEN
            p['metadata'] = 'MD_1'


registry.CONTROL_HOOKS.append(control)


def aux_commands_xml(st):
    if not fixture(st):
        return ''
    return '<tt:AuxiliaryCommands>tt:Wiper|On</tt:AuxiliaryCommands><tt:AuxiliaryCommands>tt:Light|On</tt:AuxiliaryCommands>'
