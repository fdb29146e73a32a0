"""Media service (ver10 media WSDL): profiles, encoders and stream addresses."""

from . import registry, soap
from .soap import x

SERVICE = registry.Service('media', soap.NS['trt'], 'trt', '/onvif/media_service', 'Media')


def video_encoder_xml(p, tag='trt:Configurations'):
    return ('<%s token="VE_%s"><tt:Name>VE_%s</tt:Name><tt:UseCount>1</tt:UseCount>'
            '<tt:Encoding>%s</tt:Encoding><tt:Resolution><tt:Width>%d</tt:Width><tt:Height>%d</tt:Height>'
            '</tt:Resolution><tt:Quality>5</tt:Quality><tt:RateControl><tt:FrameRateLimit>25</tt:FrameRateLimit>'
            '<tt:EncodingInterval>1</tt:EncodingInterval><tt:BitrateLimit>4096</tt:BitrateLimit></tt:RateControl>'
            '<tt:H264><tt:GovLength>50</tt:GovLength><tt:H264Profile>Main</tt:H264Profile></tt:H264>'
            '<tt:Multicast><tt:Address><tt:Type>IPv4</tt:Type><tt:IPv4Address>0.0.0.0</tt:IPv4Address>'
            '</tt:Address><tt:Port>0</tt:Port><tt:TTL>1</tt:TTL><tt:AutoStart>false</tt:AutoStart></tt:Multicast>'
            '<tt:SessionTimeout>PT60S</tt:SessionTimeout></%s>'
            % (tag, p['token'], p['token'], p['encoding'], p['width'], p['height'], tag))


def video_source_cfg_xml(tag='tt:VideoSourceConfiguration'):
    return ('<%s token="VSC_1"><tt:Name>VSC_1</tt:Name><tt:UseCount>2</tt:UseCount>'
            '<tt:SourceToken>VideoSource_1</tt:SourceToken><tt:Bounds x="0" y="0" width="1920" height="1080"/>'
            '</%s>' % (tag, tag))


def profile_xml(p, tag='trt:Profiles'):
    return ('<%s token="%s" fixed="%s"><tt:Name>%s</tt:Name>%s%s'
            '<tt:PTZConfiguration token="PTZ_1"><tt:Name>PTZ_1</tt:Name><tt:UseCount>2</tt:UseCount>'
            '<tt:NodeToken>PTZNode_1</tt:NodeToken></tt:PTZConfiguration></%s>'
            % (tag, p['token'], 'true' if p.get('fixed') else 'false', x(p['name']), video_source_cfg_xml(),
               video_encoder_xml(p, 'tt:VideoEncoderConfiguration'), tag))


def need_profile(st, req):
    token = soap.text(req, 'ProfileToken')
    p = st.profile(token)
    if p is None:
        raise soap.Fault('ter:NoProfile', 'no profile %s' % token)
    return p


@SERVICE.op('GetVideoSources')
def get_video_sources(st, req, ctx):
    return ('<trt:VideoSources token="VideoSource_1"><tt:Framerate>25</tt:Framerate><tt:Resolution>'
            '<tt:Width>1920</tt:Width><tt:Height>1080</tt:Height></tt:Resolution></trt:VideoSources>')


@SERVICE.op('GetProfiles')
def get_profiles(st, req, ctx):
    return ''.join(profile_xml(p) for p in st.profiles)


@SERVICE.op('GetProfile')
def get_profile(st, req, ctx):
    return profile_xml(need_profile(st, req), 'trt:Profile')


@SERVICE.op('CreateProfile')
def create_profile(st, req, ctx):
    token = soap.text(req, 'Token') or st.new_token('Profile')
    if st.profile(token):
        raise soap.Fault('ter:ProfileExists', 'profile %s exists' % token)
    p = {'token': token, 'name': soap.text(req, 'Name'), 'width': 1280, 'height': 720, 'encoding': 'H264',
         'fixed': False}
    st.profiles.append(p)
    return profile_xml(p, 'trt:Profile')


@SERVICE.op('DeleteProfile')
def delete_profile(st, req, ctx):
    p = need_profile(st, req)
    if p.get('fixed'):
        raise soap.Fault('ter:DeletionOfFixedProfile', 'profile %s is fixed' % p['token'])
    st.profiles.remove(p)
    return ''


@SERVICE.op('GetVideoEncoderConfigurations')
def get_video_encoder_configurations(st, req, ctx):
    return ''.join(video_encoder_xml(p) for p in st.profiles)


@SERVICE.op('GetVideoEncoderConfiguration')
def get_video_encoder_configuration(st, req, ctx):
    token = soap.text(req, 'ConfigurationToken')
    for p in st.profiles:
        if 'VE_' + p['token'] == token:
            return video_encoder_xml(p, 'trt:Configuration')
    raise soap.Fault('ter:NoConfig', 'no configuration %s' % token)


@SERVICE.op('SetVideoEncoderConfiguration')
def set_video_encoder_configuration(st, req, ctx):
    cfg = soap.child(req, 'Configuration')
    token = cfg.get('token', '') if cfg is not None else ''
    for p in st.profiles:
        if 'VE_' + p['token'] == token:
            w, h = soap.text(cfg, 'Resolution', 'Width'), soap.text(cfg, 'Resolution', 'Height')
            if w and h:
                p['width'], p['height'] = int(w), int(h)
            p['encoding'] = soap.text(cfg, 'Encoding') or p['encoding']
            return ''
    raise soap.Fault('ter:NoConfig', 'no configuration %s' % token)


@SERVICE.op('GetStreamUri')
def get_stream_uri(st, req, ctx):
    p = need_profile(st, req)
    return ('<trt:MediaUri><tt:Uri>%s</tt:Uri><tt:InvalidAfterConnect>false</tt:InvalidAfterConnect>'
            '<tt:InvalidAfterReboot>false</tt:InvalidAfterReboot><tt:Timeout>PT0S</tt:Timeout></trt:MediaUri>'
            % x(st.rtsp_url.replace('{profile}', p['token'])))


@SERVICE.op('GetSnapshotUri')
def get_snapshot_uri(st, req, ctx):
    p = need_profile(st, req)
    return ('<trt:MediaUri><tt:Uri>%s/snapshot?profile=%s</tt:Uri><tt:InvalidAfterConnect>false'
            '</tt:InvalidAfterConnect><tt:InvalidAfterReboot>false</tt:InvalidAfterReboot>'
            '<tt:Timeout>PT0S</tt:Timeout></trt:MediaUri>' % (st.base_url(), x(p['token'])))
