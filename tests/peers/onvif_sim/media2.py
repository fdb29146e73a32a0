"""Media 2 service (ver20 media WSDL): profiles and stream addresses."""

from . import analytics, channels, media_options, media_pools as pools, registry, soap
from .media import (audio_encoder_xml, audio_source_cfg_xml, encoder, multicast_xml, need_profile,
                    profile_source_cfg_xml, ptz_cfg_xml, resolution_xml, store_audio_encoder, tell,
                    video_source_cfg_xml)
from .soap import x

SERVICE = registry.Service('media2', soap.NS['tr2'], 'tr2', '/onvif/media2_service', 'Media2')


def number(value):
    """A decimal as the schema's xs:float: 25, 12.5."""
    return ('%.6g' % value) if isinstance(value, float) else str(value)


def encoder2_xml(st, p, tag):
    e = encoder(st, p)
    rate = ('<tt:RateControl ConstantBitRate="false"><tt:FrameRateLimit>%s</tt:FrameRateLimit>'
            '<tt:BitrateLimit>%d</tt:BitrateLimit></tt:RateControl>' % (number(e['fps']), e['bitrate'])
            if e['bitrate'] is not None else '')
    # A camera may name no profile for an encoding (JPEG).
    profile = e.get('profile2', 'Main')
    profile_attr = ' Profile="%s"' % x(profile) if profile else ''
    return ('<%s token="VE_%s" GovLength="%d"%s><tt:Name>%s</tt:Name><tt:UseCount>%d</tt:UseCount>'
            '<tt:Encoding>%s</tt:Encoding>%s%s%s<tt:Quality>%s</tt:Quality></%s>'
            % (tag, p['token'], e['gov'], profile_attr, x(e['name']), pools.use_count(st, 'VideoEncoder', 'VE_' + p['token']),
               x(p['encoding']), resolution_xml(p, 'media2'), rate, multicast_xml(e), number(e['quality']), tag))


# The configuration types of tr2:ConfigurationEnumeration a profile reply can carry here.
CONFIG_TYPES = ('VideoSource', 'AudioSource', 'VideoEncoder', 'AudioEncoder', 'Analytics', 'PTZ', 'Metadata')


@SERVICE.op('GetProfiles')
def get_profiles(st, req, ctx):
    # Only the configuration types asked for come with the profiles, spelled as
    # the schema's enumeration has them ("All" for every one; a value outside
    # it, such as "ALL", matches nothing). A request without types gets them all.
    asked = [(c.text or '').strip() for c in req if soap.local(c.tag) == 'Type']
    kinds = set(CONFIG_TYPES) if not asked or 'All' in asked else set(asked) & set(CONFIG_TYPES)
    if 'ptz' not in st.offered:
        kinds.discard('PTZ')
    token = soap.text(req, 'Token')
    out = []
    for p in st.profiles:
        if token and p['token'] != token:
            continue
        ref = lambda kind: pools.ref(st, p, kind)  # noqa: E731
        venc = pools.encoder_holder(st, ref('VideoEncoder'))
        cfg = ''
        if 'VideoSource' in kinds:
            cfg += profile_source_cfg_xml(p, 'tr2:VideoSource', st)
        if 'AudioSource' in kinds and ref('AudioSource'):
            cfg += audio_source_cfg_xml('tr2:AudioSource', st, ref('AudioSource'))
        if 'VideoEncoder' in kinds and venc is not None:
            cfg += encoder2_xml(st, venc, 'tr2:VideoEncoder')
        if 'AudioEncoder' in kinds and ref('AudioEncoder'):
            cfg += audio_encoder_xml('tr2:AudioEncoder', st, media2=True, token=ref('AudioEncoder'))
        if 'Analytics' in kinds:
            cfg += pools.analytics_xml(st, p, 'tr2:Analytics')
        if 'PTZ' in kinds and ref('PTZ'):
            cfg += ptz_cfg_xml('tr2:PTZ', st, ref('PTZ'))
        if 'Metadata' in kinds:
            cfg += pools.metadata_xml(st, ref('Metadata'), 'tr2:Metadata')
        out.append('<tr2:Profiles token="%s" fixed="%s"><tr2:Name>%s</tr2:Name>%s</tr2:Profiles>'
                   % (p['token'], 'true' if p.get('fixed') else 'false', x(p['name']),
                      '<tr2:Configurations>%s</tr2:Configurations>' % cfg if cfg else ''))
    return ''.join(out)


@SERVICE.op('GetVideoSourceConfigurations')
def get_video_source_configurations(st, req, ctx):
    return ''.join(video_source_cfg_xml('tr2:Configurations', c, st) for c in pools.vsc_pool(st))


@SERVICE.op('GetAudioSourceConfigurations')
def get_audio_source_configurations(st, req, ctx):
    return ''.join(audio_source_cfg_xml('tr2:Configurations', st, t) for t in pools.pool_tokens(st, 'AudioSource'))


def filtered_profiles(st, req):
    """The encoder holders a Get...Configurations request names: by ConfigurationToken,
    and with a ProfileToken those the profile may take (every encoder, once the
    profile has a video source; an unknown token is refused)."""
    cfg_token = soap.text(req, 'ConfigurationToken')
    profile_token = soap.text(req, 'ProfileToken')
    p = st.profile(profile_token) if profile_token else None
    if profile_token and p is None:
        raise soap.Fault('ter:InvalidArgVal/ter:NoProfile', 'no profile %s' % profile_token)
    if cfg_token and pools.encoder_holder(st, cfg_token) is None:
        raise soap.Fault('ter:InvalidArgVal/ter:NoConfig', 'no configuration %s' % cfg_token)
    if p is not None and not pools.ref(st, p, 'VideoSource'):
        return []
    return [h for h in pools.encoder_holders(st) if not cfg_token or 'VE_' + h['token'] == cfg_token]


@SERVICE.op('GetVideoEncoderConfigurations')
def get_video_encoder_configurations(st, req, ctx):
    return ''.join(encoder2_xml(st, p, 'tr2:Configurations') for p in filtered_profiles(st, req))


@SERVICE.op('GetVideoEncoderConfigurationOptions')
def get_video_encoder_configuration_options(st, req, ctx):
    filtered_profiles(st, req)
    return media_options.media2_options_xml(st)


@SERVICE.op('SetVideoEncoderConfiguration')
def set_video_encoder_configuration(st, req, ctx):
    cfg = soap.child(req, 'Configuration')
    token = cfg.get('token', '') if cfg is not None else ''
    p = pools.encoder_holder(st, token)
    if p is None:
        raise soap.Fault('ter:InvalidArgVal/ter:NoConfig', 'no configuration %s' % token)
    e = encoder(st, p)

    def num(conv, value, default):
        try:
            return conv(value) if value else default
        except ValueError:
            raise soap.Fault('ter:InvalidArgVal/ter:ConfigModify', 'not a number: %s' % value)

    new = {'encoding': soap.text(cfg, 'Encoding') or p['encoding'],
           'width': num(int, soap.text(cfg, 'Resolution', 'Width'), p['width']),
           'height': num(int, soap.text(cfg, 'Resolution', 'Height'), p['height']),
           'quality': num(float, soap.text(cfg, 'Quality'), e['quality']),
           'fps': num(float, soap.text(cfg, 'RateControl', 'FrameRateLimit'), e['fps']),
           'bitrate': num(int, soap.text(cfg, 'RateControl', 'BitrateLimit'), e['bitrate']),
           'gov': num(int, cfg.get('GovLength', ''), e['gov']),
           'profile': cfg.get('Profile')}
    media_options.check_media2(st, new)
    p['encoding'] = e['encoding'] = new['encoding']
    p['width'], p['height'] = new['width'], new['height']
    for key in ('quality', 'fps', 'bitrate', 'gov'):
        value = new[key]
        e[key] = int(value) if isinstance(value, float) and value.is_integer() else value
    e['profile2'] = new['profile'] or ''
    e['name'] = soap.text(cfg, 'Name') or e['name']
    tell(st, 'video encoder VE_%s %s %dx%d %s fps quality %s bitrate %s profile %s'
         % (p['token'], e['encoding'], p['width'], p['height'], e['fps'], e['quality'], e['bitrate'],
            e['profile2'] or '-'))
    return ''


@SERVICE.op('GetAudioEncoderConfigurations')
def get_audio_encoder_configurations(st, req, ctx):
    token = soap.text(req, 'ConfigurationToken')
    tokens = pools.pool_tokens(st, 'AudioEncoder')
    if token and token not in tokens:
        raise soap.Fault('ter:InvalidArgVal/ter:NoConfig', 'no configuration %s' % token)
    profile_token = soap.text(req, 'ProfileToken')
    if profile_token:
        p = st.profile(profile_token)
        if p is None:
            raise soap.Fault('ter:InvalidArgVal/ter:NoProfile', 'no profile %s' % profile_token)
        # Those the profile may take: every one, once it has an audio source.
        if not pools.ref(st, p, 'AudioSource'):
            return ''
    return ''.join(audio_encoder_xml('tr2:Configurations', st, media2=True, token=t)
                   for t in tokens if not token or t == token)


@SERVICE.op('GetAudioEncoderConfigurationOptions')
def get_audio_encoder_configuration_options(st, req, ctx):
    return media_options.media2_audio_options_xml(st)


@SERVICE.op('SetAudioEncoderConfiguration')
def set_audio_encoder_configuration(st, req, ctx):
    store_audio_encoder(st, soap.child(req, 'Configuration'))
    return ''


@SERVICE.op('GetStreamUri')
def get_stream_uri(st, req, ctx):
    p = pools.need_streamable(st, need_profile(st, req))
    protocol = soap.text(req, 'Protocol')
    uri = channels.stream_uri(st, p)
    if protocol == 'RtspsUnicast':
        if uri.startswith('rtsp://'):
            uri = 'rtsps://' + uri[len('rtsp://'):]
    elif protocol not in ('RtspUnicast', 'RTSP', 'RtspMulticast', 'RtspOverHttp'):
        raise soap.Fault('ter:InvalidArgVal', 'unknown protocol %s' % protocol)
    return '<tr2:Uri>%s</tr2:Uri>' % x(uri)


@SERVICE.op('GetSnapshotUri')
def get_snapshot_uri(st, req, ctx):
    p = need_profile(st, req)
    return '<tr2:Uri>%s/snapshot?profile=%s</tr2:Uri>' % (st.base_url(), x(p['token']))
