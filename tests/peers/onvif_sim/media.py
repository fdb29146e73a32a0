"""Media service (ver10 media WSDL): profiles, encoders and stream addresses."""

import sys

from . import channels, media_options, media_pools as pools, registry, soap
from .soap import x

SERVICE = registry.Service('media', soap.NS['trt'], 'trt', '/onvif/media_service', 'Media')
SERVICE.capabilities = lambda st: (
    '<tt:StreamingCapabilities><tt:RTPMulticast>false</tt:RTPMulticast><tt:RTP_TCP>true</tt:RTP_TCP>'
    '<tt:RTP_RTSP_TCP>true</tt:RTP_RTSP_TCP></tt:StreamingCapabilities>')


# The camera's encoders, one per profile, both H.264 with multicast AutoStart on
# (a SetVideoEncoderConfiguration may switch one to H265, which the media 1.0
# schema does not list but cameras report). Quality stays a whole number and the
# group addresses IPv4, which the client's records keep.
ENCODER_DEFAULTS = {
    'Profile_1': {'encoding': 'H264', 'quality': 5, 'gov': 50, 'h264profile': 'High', 'fps': 25, 'interval': 1,
                  'bitrate': 4096, 'mcast': '239.0.1.1', 'mport': 5000, 'ttl': 4, 'autostart': True, 'timeout': 60},
    'Profile_2': {'encoding': 'H264', 'quality': 3, 'gov': 30, 'h264profile': 'Main', 'fps': 15, 'interval': 1,
                  'bitrate': 1024, 'mcast': '239.0.1.2', 'mport': 5002, 'ttl': 1, 'autostart': True, 'timeout': 30},
}


def encoder(st, p):
    """The encoder state of profile p, made on first use."""
    with st.lock:
        if 'venc' not in p:
            e = dict(ENCODER_DEFAULTS.get(p['token'], {
                'encoding': p['encoding'], 'quality': 5, 'gov': 50, 'h264profile': 'Main', 'fps': 25, 'interval': 1,
                'bitrate': 4096, 'mcast': '0.0.0.0', 'mport': 0, 'ttl': 1, 'autostart': False, 'timeout': 60}))
            e['name'] = 'VE_' + p['token']
            p['venc'] = e
            p['encoding'] = e['encoding']
        return p['venc']


def multicast_xml(e):
    return ('<tt:Multicast><tt:Address><tt:Type>IPv4</tt:Type><tt:IPv4Address>%s</tt:IPv4Address></tt:Address>'
            '<tt:Port>%d</tt:Port><tt:TTL>%d</tt:TTL><tt:AutoStart>%s</tt:AutoStart></tt:Multicast>'
            % (x(e['mcast']), e['mport'], e['ttl'], 'true' if e['autostart'] else 'false'))


def resolution_xml(p, service):
    # A camera may leave the Resolution out (the channels module says where).
    if not channels.reports_resolution(p, service):
        return ''
    return ('<tt:Resolution><tt:Width>%d</tt:Width><tt:Height>%d</tt:Height></tt:Resolution>'
            % (p['width'], p['height']))


def video_encoder_xml(st, p, tag='trt:Configurations'):
    e = encoder(st, p)
    codec = ''
    if p['encoding'] == 'H264':
        codec = ('<tt:H264><tt:GovLength>%d</tt:GovLength><tt:H264Profile>%s</tt:H264Profile></tt:H264>'
                 % (e['gov'], e['h264profile']))
    # An encoder without a bitrate has no RateControl element.
    rate = ('<tt:RateControl><tt:FrameRateLimit>%d</tt:FrameRateLimit><tt:EncodingInterval>%d</tt:EncodingInterval>'
            '<tt:BitrateLimit>%d</tt:BitrateLimit></tt:RateControl>' % (int(e['fps']), e['interval'], e['bitrate'])
            if e['bitrate'] is not None else '')
    return ('<%s token="VE_%s"><tt:Name>%s</tt:Name><tt:UseCount>%d</tt:UseCount>'
            '<tt:Encoding>%s</tt:Encoding>%s<tt:Quality>%d</tt:Quality>%s'
            '%s%s<tt:SessionTimeout>PT%dS</tt:SessionTimeout></%s>'
            % (tag, p['token'], x(e['name']), use_count(st, 'VideoEncoder', 'VE_' + p['token']), x(p['encoding']),
               resolution_xml(p, 'media'), int(e['quality']), rate, codec, multicast_xml(e), e['timeout'], tag))


def tell(st, text):
    """One changed setting on standard output, when --print-settings asked for it."""
    if getattr(st, 'print_settings', False):
        sys.stdout.write('setting: %s\n' % text)
        sys.stdout.flush()


def store_encoder(st, p, cfg):
    """Keeps what a SetVideoEncoderConfiguration request carried, once the options
    allow every value (ter:ConfigModify otherwise, and nothing changes)."""
    e = encoder(st, p)

    def num(*path, default):
        t = soap.text(cfg, *path)
        try:
            return int(float(t)) if t else default
        except ValueError:
            raise soap.Fault('ter:InvalidArgVal/ter:ConfigModify', 'not a number: %s' % t)

    new = dict(e)
    new['name'] = soap.text(cfg, 'Name') or e['name']
    new['encoding'] = soap.text(cfg, 'Encoding') or p['encoding']
    new['width'] = num('Resolution', 'Width', default=p['width'])
    new['height'] = num('Resolution', 'Height', default=p['height'])
    new['quality'] = num('Quality', default=e['quality'])
    new['fps'] = num('RateControl', 'FrameRateLimit', default=e['fps'])
    new['interval'] = num('RateControl', 'EncodingInterval', default=e['interval'])
    new['bitrate'] = num('RateControl', 'BitrateLimit', default=e['bitrate'])
    new['gov'] = num('H264', 'GovLength', default=num('MPEG4', 'GovLength', default=e['gov']))
    new['h264profile'] = soap.text(cfg, 'H264', 'H264Profile') or e['h264profile']
    media_options.check_media(st, new)
    e.update(new)
    p['encoding'] = e['encoding']
    p['width'], p['height'] = new['width'], new['height']
    del e['width'], e['height']
    e['mcast'] = soap.text(cfg, 'Multicast', 'Address', 'IPv4Address') or e['mcast']
    e['mport'] = num('Multicast', 'Port', default=e['mport'])
    e['ttl'] = num('Multicast', 'TTL', default=e['ttl'])
    auto = soap.text(cfg, 'Multicast', 'AutoStart')
    if auto:
        e['autostart'] = auto.lower() == 'true'
    timeout = soap.text(cfg, 'SessionTimeout')
    if timeout.startswith('PT') and timeout.endswith('S') and timeout[2:-1].isdigit():
        e['timeout'] = int(timeout[2:-1])
    tell(st, 'video encoder VE_%s %s %dx%d %s fps quality %s bitrate %s'
         % (p['token'], e['encoding'], p['width'], p['height'], e['fps'], e['quality'], e['bitrate']))


def video_source_cfg_xml(tag='tt:VideoSourceConfiguration', cfg=('VSC_1', 'VSC_1', 'VideoSource_1'), st=None):
    token, name, source = cfg
    # The rotation is what the fixture's configurations add (an Extension).
    rotate = pools.rotate_xml(st, token) if st is not None else ''
    return ('<%s token="%s"><tt:Name>%s</tt:Name><tt:UseCount>%d</tt:UseCount>'
            '<tt:SourceToken>%s</tt:SourceToken><tt:Bounds x="0" y="0" width="1920" height="1080"/>%s'
            '</%s>' % (tag, x(token), x(name), use_count(st, 'VideoSource', token) if st is not None else 2,
                       x(source), rotate, tag))


def use_count(st, kind, token):
    return pools.use_count(st, kind, token)


def profile_source_cfg(p):
    """(token, name, source) of the video source configuration of profile p; None for
    a profile without one."""
    if channels.vsc_of(p) is None:
        return None
    return (channels.vsc_of(p), p.get('vsc_name', channels.vsc_of(p)), channels.source_of(p))


def profile_source_cfg_xml(p, tag, st=None):
    cfg = pools.vsc_entry(st, p) if st is not None else profile_source_cfg(p)
    return video_source_cfg_xml(tag, cfg, st) if cfg is not None else ''


def ptz_cfg_xml(tag, st=None, token='PTZ_1'):
    return pools.ptz_cfg_xml(st, tag, token)


def profile_xml(st, p, tag='trt:Profiles'):
    # Each configuration the profile refers to, by token, from the camera's pools.
    ref = lambda kind: pools.ref(st, p, kind)  # noqa: E731
    asc, ae, ptz = ref('AudioSource'), ref('AudioEncoder'), ref('PTZ')
    venc = pools.encoder_holder(st, ref('VideoEncoder'))
    return ('<%s token="%s" fixed="%s"><tt:Name>%s</tt:Name>%s%s%s%s%s%s%s</%s>'
            % (tag, p['token'], 'true' if p.get('fixed') else 'false', x(p['name']),
               profile_source_cfg_xml(p, 'tt:VideoSourceConfiguration', st),
               pools.audio_source_cfg_xml(st, 'tt:AudioSourceConfiguration', asc) if asc else '',
               video_encoder_xml(st, venc, 'tt:VideoEncoderConfiguration') if venc is not None else '',
               audio_encoder_xml('tt:AudioEncoderConfiguration', st, token=ae) if ae else '',
               pools.analytics_xml(st, p, 'tt:VideoAnalyticsConfiguration'),
               ptz_cfg_xml('tt:PTZConfiguration', st, ptz) if ptz else '',
               pools.metadata_xml(st, ref('Metadata'), 'tt:MetadataConfiguration'), tag))


def audio_source_cfg_xml(tag, st=None, token='ASC_1'):
    return pools.audio_source_cfg_xml(st, tag, token)


AUDIO_DEFAULT = {'name': 'AE_1', 'encoding': 'G711', 'bitrate': 64, 'samplerate': 8}


def audio_encoder(st):
    """The camera's one audio encoder (token AE_1), made on first use."""
    with st.lock:
        if not hasattr(st, 'aenc'):
            st.aenc = dict(AUDIO_DEFAULT)
        return st.aenc


def audio_encoder_xml(tag, st=None, media2=False, token='AE_1'):
    if token != 'AE_1':
        return pools.spare_audio_encoder_xml(st, tag, token, media2)
    a = audio_encoder(st) if st is not None else AUDIO_DEFAULT
    mcast = ('<tt:Multicast><tt:Address><tt:Type>IPv4</tt:Type><tt:IPv4Address>0.0.0.0</tt:IPv4Address></tt:Address>'
             '<tt:Port>0</tt:Port><tt:TTL>1</tt:TTL><tt:AutoStart>false</tt:AutoStart></tt:Multicast>')
    tail = '' if media2 else '<tt:SessionTimeout>PT60S</tt:SessionTimeout>'
    return ('<%s token="AE_1"><tt:Name>%s</tt:Name><tt:UseCount>%d</tt:UseCount><tt:Encoding>%s</tt:Encoding>'
            '%s<tt:Bitrate>%d</tt:Bitrate><tt:SampleRate>%d</tt:SampleRate>%s</%s>'
            % (tag, x(a['name']), use_count(st, 'AudioEncoder', 'AE_1') if st is not None else 1, x(a['encoding']),
               mcast if media2 else '', a['bitrate'], a['samplerate'], '' if media2 else mcast + tail, tag))


def store_audio_encoder(st, cfg):
    """Keeps what a Set of the audio encoder carried, once the options allow it."""
    if cfg is None or cfg.get('token', '') != 'AE_1':
        raise soap.Fault('ter:InvalidArgVal/ter:NoConfig', 'no audio encoder %s'
                         % (cfg.get('token', '') if cfg is not None else ''))
    a = audio_encoder(st)
    try:
        bitrate = int(soap.text(cfg, 'Bitrate') or a['bitrate'])
        samplerate = int(soap.text(cfg, 'SampleRate') or a['samplerate'])
    except ValueError:
        raise soap.Fault('ter:InvalidArgVal/ter:ConfigModify', 'not a number')
    encoding = soap.text(cfg, 'Encoding') or a['encoding']
    media_options.check_audio(st, encoding, bitrate, samplerate)
    a.update({'name': soap.text(cfg, 'Name') or a['name'], 'encoding': encoding, 'bitrate': bitrate,
              'samplerate': samplerate})
    tell(st, 'audio encoder AE_1 %s %d kbps %d kHz' % (encoding, bitrate, samplerate))


def need_profile(st, req):
    token = soap.text(req, 'ProfileToken')
    p = st.profile(token)
    if p is None:
        raise soap.Fault('ter:NoProfile', 'no profile %s' % token)
    return p


@SERVICE.op('GetVideoSources')
def get_video_sources(st, req, ctx):
    return ''.join('<trt:VideoSources token="%s"><tt:Framerate>25</tt:Framerate><tt:Resolution>'
                   '<tt:Width>1920</tt:Width><tt:Height>1080</tt:Height></tt:Resolution>%s</trt:VideoSources>'
                   % (x(token), pools.imaging_xml(st)) for token in channels.sources(st))


@SERVICE.op('GetAudioSources')
def get_audio_sources(st, req, ctx):
    return '<trt:AudioSources token="AudioSource_1"><tt:Channels>1</tt:Channels></trt:AudioSources>'


@SERVICE.op('GetVideoSourceConfigurations')
def get_video_source_configurations(st, req, ctx):
    return ''.join(video_source_cfg_xml('trt:Configurations', c, st) for c in pools.vsc_pool(st))


@SERVICE.op('GetAudioSourceConfigurations')
def get_audio_source_configurations(st, req, ctx):
    return ''.join(audio_source_cfg_xml('trt:Configurations', st, t) for t in pools.pool_tokens(st, 'AudioSource'))


@SERVICE.op('GetAudioEncoderConfigurations')
def get_audio_encoder_configurations(st, req, ctx):
    return ''.join(audio_encoder_xml('trt:Configurations', st, token=t)
                   for t in pools.pool_tokens(st, 'AudioEncoder'))


@SERVICE.op('GetProfiles')
def get_profiles(st, req, ctx):
    return ''.join(profile_xml(st, p) for p in st.profiles)


@SERVICE.op('GetProfile')
def get_profile(st, req, ctx):
    return profile_xml(st, need_profile(st, req), 'trt:Profile')


@SERVICE.op('CreateProfile')
def create_profile(st, req, ctx):
    p = pools.create_profile(st, soap.text(req, 'Name'), soap.text(req, 'Token'))
    return profile_xml(st, p, 'trt:Profile')


@SERVICE.op('DeleteProfile')
def delete_profile(st, req, ctx):
    pools.delete_profile(st, need_profile(st, req))
    return ''


@SERVICE.op('GetVideoEncoderConfigurations')
def get_video_encoder_configurations(st, req, ctx):
    return ''.join(video_encoder_xml(st, p) for p in pools.encoder_holders(st))


@SERVICE.op('GetVideoEncoderConfiguration')
def get_video_encoder_configuration(st, req, ctx):
    token = soap.text(req, 'ConfigurationToken')
    p = pools.encoder_holder(st, token)
    if p is not None:
        return video_encoder_xml(st, p, 'trt:Configuration')
    raise soap.Fault('ter:NoConfig', 'no configuration %s' % token)


@SERVICE.op('SetVideoEncoderConfiguration')
def set_video_encoder_configuration(st, req, ctx):
    cfg = soap.child(req, 'Configuration')
    token = cfg.get('token', '') if cfg is not None else ''
    p = pools.encoder_holder(st, token)
    if p is not None:
        store_encoder(st, p, cfg)
        return ''
    raise soap.Fault('ter:NoConfig', 'no configuration %s' % token)


@SERVICE.op('GetStreamUri')
def get_stream_uri(st, req, ctx):
    p = pools.need_streamable(st, need_profile(st, req))
    return ('<trt:MediaUri><tt:Uri>%s</tt:Uri><tt:InvalidAfterConnect>false</tt:InvalidAfterConnect>'
            '<tt:InvalidAfterReboot>false</tt:InvalidAfterReboot><tt:Timeout>PT0S</tt:Timeout></trt:MediaUri>'
            % x(channels.stream_uri(st, p)))


@SERVICE.op('GetSnapshotUri')
def get_snapshot_uri(st, req, ctx):
    p = need_profile(st, req)
    # st.snapshot_query: more query parameters after the profile ("a=1&b=2"),
    # written escaped as XML requires.
    query = 'profile=' + p['token'] + ('&' + st.snapshot_query if getattr(st, 'snapshot_query', '') else '')
    return ('<trt:MediaUri><tt:Uri>%s/snapshot?%s</tt:Uri><tt:InvalidAfterConnect>false'
            '</tt:InvalidAfterConnect><tt:InvalidAfterReboot>false</tt:InvalidAfterReboot>'
            '<tt:Timeout>PT0S</tt:Timeout></trt:MediaUri>' % (st.base_url(), x(query)))


@SERVICE.op('GetVideoEncoderConfigurationOptions')
def get_video_encoder_configuration_options(st, req, ctx):
    token = soap.text(req, 'ConfigurationToken')
    if token and pools.encoder_holder(st, token) is None:
        raise soap.Fault('ter:InvalidArgVal/ter:NoConfig', 'no configuration %s' % token)
    if soap.text(req, 'ProfileToken'):
        need_profile(st, req)
    return '<trt:Options>%s</trt:Options>' % media_options.media_options_xml(st)


@SERVICE.op('GetAudioEncoderConfigurationOptions')
def get_audio_encoder_configuration_options(st, req, ctx):
    if soap.text(req, 'ProfileToken'):
        need_profile(st, req)
    return '<trt:Options>%s</trt:Options>' % media_options.media_audio_options_xml(st)


@SERVICE.op('SetAudioEncoderConfiguration')
def set_audio_encoder_configuration(st, req, ctx):
    store_audio_encoder(st, soap.child(req, 'Configuration'))
    return ''


@SERVICE.op('GetAudioEncoderConfiguration')
def get_audio_encoder_configuration(st, req, ctx):
    token = soap.text(req, 'ConfigurationToken')
    if token != 'AE_1':
        raise soap.Fault('ter:InvalidArgVal/ter:NoConfig', 'no configuration %s' % token)
    return audio_encoder_xml('trt:Configuration', st)


def osd_list(st):
    from . import osd  # the OSD module registers on this service
    return osd.osds(st)


def report(server):
    """The media section of /sim/state: profiles with the tokens they hold, the
    encoder configurations and the OSDs."""
    st = server.state
    profiles, encoders = [], []
    for p in st.profiles:
        refs = {kind: pools.ref(st, p, kind) for kind in pools.KINDS}
        profiles.append({'token': p['token'], 'name': p['name'], 'fixed': bool(p.get('fixed')),
                         'video_source': refs['VideoSource'], 'video_encoder': refs['VideoEncoder'],
                         'audio_source': refs['AudioSource'], 'audio_encoder': refs['AudioEncoder'],
                         'ptz': refs['PTZ'], 'analytics': refs['Analytics'], 'metadata': refs['Metadata']})
    for p in pools.encoder_holders(st):
        e = encoder(st, p)
        token = 'VE_' + p['token']
        encoders.append({'token': token, 'encoding': e['encoding'], 'width': p['width'],
                         'height': p['height'], 'quality': e['quality'], 'fps': e['fps'], 'interval': e['interval'],
                         'bitrate': e['bitrate'], 'gov': e['gov'], 'h264profile': e['h264profile'],
                         'profile': e.get('profile2', 'Main'), 'use_count': pools.use_count(st, 'VideoEncoder', token)})
    return {'profiles': profiles, 'video_encoders': encoders, 'audio_encoder': dict(audio_encoder(st)),
            'video_source_configurations': [c[0] for c in pools.vsc_pool(st)],
            'pools': pools.report(st), 'osds': [dict(o) for o in osd_list(st)]}


registry.STATE_SECTIONS['media'] = report
