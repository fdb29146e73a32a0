"""Media 2 service (ver20 media WSDL): profiles and stream addresses."""

from . import registry, soap
from .media import need_profile
from .soap import x

SERVICE = registry.Service('media2', soap.NS['tr2'], 'tr2', '/onvif/media2_service', 'Media2')


def encoder2_xml(p, tag):
    return ('<%s token="VE_%s" GovLength="50" Profile="Main"><tt:Name>VE_%s</tt:Name><tt:UseCount>1</tt:UseCount>'
            '<tt:Encoding>%s</tt:Encoding><tt:Resolution><tt:Width>%d</tt:Width><tt:Height>%d</tt:Height>'
            '</tt:Resolution><tt:RateControl ConstantBitRate="false"><tt:FrameRateLimit>25</tt:FrameRateLimit>'
            '<tt:BitrateLimit>4096</tt:BitrateLimit></tt:RateControl><tt:Quality>5</tt:Quality></%s>'
            % (tag, p['token'], p['token'], p['encoding'], p['width'], p['height'], tag))


@SERVICE.op('GetProfiles')
def get_profiles(st, req, ctx):
    out = []
    for p in st.profiles:
        out.append('<tr2:Profiles token="%s" fixed="%s"><tr2:Name>%s</tr2:Name><tr2:Configurations>'
                   '<tr2:VideoSource token="VSC_1"><tt:Name>VSC_1</tt:Name><tt:UseCount>2</tt:UseCount>'
                   '<tt:SourceToken>VideoSource_1</tt:SourceToken>'
                   '<tt:Bounds x="0" y="0" width="1920" height="1080"/></tr2:VideoSource>%s'
                   '</tr2:Configurations></tr2:Profiles>'
                   % (p['token'], 'true' if p.get('fixed') else 'false', x(p['name']),
                      encoder2_xml(p, 'tr2:VideoEncoder')))
    return ''.join(out)


@SERVICE.op('GetVideoEncoderConfigurations')
def get_video_encoder_configurations(st, req, ctx):
    return ''.join(encoder2_xml(p, 'tr2:Configurations') for p in st.profiles)


@SERVICE.op('GetStreamUri')
def get_stream_uri(st, req, ctx):
    p = need_profile(st, req)
    return '<tr2:Uri>%s</tr2:Uri>' % x(st.rtsp_url.replace('{profile}', p['token']))


@SERVICE.op('GetSnapshotUri')
def get_snapshot_uri(st, req, ctx):
    p = need_profile(st, req)
    return '<tr2:Uri>%s/snapshot?profile=%s</tr2:Uri>' % (st.base_url(), x(p['token']))
