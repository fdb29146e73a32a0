"""Media 2 service (ver20 media WSDL): profiles and stream addresses."""

from . import analytics, channels, registry, soap
from .media import (audio_source_cfg_xml, encoder, multicast_xml, need_profile, profile_source_cfg_xml, ptz_cfg_xml,
                    resolution_xml, video_source_cfg_xml)
from .soap import x

SERVICE = registry.Service('media2', soap.NS['tr2'], 'tr2', '/onvif/media2_service', 'Media2')


def encoder2_xml(st, p, tag):
    e = encoder(st, p)
    rate = ('<tt:RateControl ConstantBitRate="false"><tt:FrameRateLimit>%d</tt:FrameRateLimit>'
            '<tt:BitrateLimit>%d</tt:BitrateLimit></tt:RateControl>' % (e['fps'], e['bitrate'])
            if e['bitrate'] is not None else '')
    return ('<%s token="VE_%s" GovLength="%d" Profile="Main"><tt:Name>%s</tt:Name><tt:UseCount>1</tt:UseCount>'
            '<tt:Encoding>%s</tt:Encoding>%s%s%s<tt:Quality>%d</tt:Quality></%s>'
            % (tag, p['token'], e['gov'], x(e['name']), x(p['encoding']), resolution_xml(p, 'media2'), rate,
               multicast_xml(e), e['quality'], tag))


# The configuration types of tr2:ConfigurationEnumeration a profile reply can carry here.
CONFIG_TYPES = ('VideoSource', 'VideoEncoder', 'Analytics', 'PTZ')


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
        cfg = ''
        if 'VideoSource' in kinds:
            cfg += profile_source_cfg_xml(p, 'tr2:VideoSource')
        if 'VideoEncoder' in kinds:
            cfg += encoder2_xml(st, p, 'tr2:VideoEncoder')
        if 'Analytics' in kinds:
            cfg += analytics.profile_xml(st, p)
        if 'PTZ' in kinds and p.get('ptz', True):
            cfg += ptz_cfg_xml('tr2:PTZ')
        out.append('<tr2:Profiles token="%s" fixed="%s"><tr2:Name>%s</tr2:Name>%s</tr2:Profiles>'
                   % (p['token'], 'true' if p.get('fixed') else 'false', x(p['name']),
                      '<tr2:Configurations>%s</tr2:Configurations>' % cfg if cfg else ''))
    return ''.join(out)


@SERVICE.op('GetVideoSourceConfigurations')
def get_video_source_configurations(st, req, ctx):
    return ''.join(video_source_cfg_xml('tr2:Configurations', c) for c in channels.source_configurations(st))


@SERVICE.op('GetAudioSourceConfigurations')
def get_audio_source_configurations(st, req, ctx):
    return audio_source_cfg_xml('tr2:Configurations')


@SERVICE.op('GetVideoEncoderConfigurations')
def get_video_encoder_configurations(st, req, ctx):
    return ''.join(encoder2_xml(st, p, 'tr2:Configurations') for p in st.profiles)


@SERVICE.op('GetStreamUri')
def get_stream_uri(st, req, ctx):
    p = need_profile(st, req)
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
