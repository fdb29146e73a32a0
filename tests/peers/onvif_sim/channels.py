"""Video channels of the simulated camera: sources, the profiles of each source,
and the identity texts (Manufacturer, Model, scopes) the device panel reads.

A profile is a dict of the camera state's profile list. Besides token, name,
width, height, encoding and fixed it may carry:
  source      video source token (default "VideoSource_1")
  vsc         its video source configuration token (default "VSC_1"; None: the
              profile has no video source configuration)
  vsc_name    that configuration's Name (default: the configuration token)
  resolution  where the encoder's Resolution is reported: "both" (default),
              "media", "media2" or "none"
  bitrate     BitrateLimit; None leaves RateControl out (set through the encoder)
  uri         stream address of this profile (default: the camera's rtsp_url)
  ptz         false: the profile has no PTZ configuration

--channels N (camera_sim.py) makes N sources VideoSource_1..N, each with a main
profile Profile_<i>_1 (1920x1080, 4096 kbit/s) and a sub profile Profile_<i>_2
(640x360, 1024 kbit/s). Without it the camera keeps its single source.

Control keys (POST /sim/control):
  channels      N: the same as the option, at run time
  profiles      list of profile dicts (keys above, plus "bitrate"): replaces every profile
  sources       list of video source tokens GetVideoSources answers with
  manufacturer  GetDeviceInformation's Manufacturer
  model         GetDeviceInformation's Model
  scopes        list of scope texts GetScopes answers with
  shared_uri    one stream address every profile hands out ("" goes back to rtsp_url)
  secure_rtsp   true: GetServices (with capabilities) has Media2 announce SecureRTSPStreaming
"""

from . import registry


def source_of(p):
    return p.get('source', 'VideoSource_1')


def vsc_of(p):
    return p.get('vsc', 'VSC_1')


def sources(st):
    """The video source tokens of GetVideoSources, in order."""
    listed = getattr(st, 'sources', None)
    return list(listed) if listed is not None else ['VideoSource_1']


def source_configurations(st):
    """(token, name, source) of each distinct video source configuration the profiles use."""
    seen, out = set(), []
    for p in st.profiles:
        if vsc_of(p) is not None and vsc_of(p) not in seen:
            seen.add(vsc_of(p))
            out.append((vsc_of(p), p.get('vsc_name', vsc_of(p)), source_of(p)))
    return out or [('VSC_1', 'VSC_1', 'VideoSource_1')]


def reports_resolution(p, service):
    where = p.get('resolution', 'both')
    return where == 'both' or where == service


def stream_uri(st, p):
    shared = getattr(st, 'shared_uri', '')
    if shared:
        return shared
    return p.get('uri') or st.rtsp_url.replace('{profile}', p['token'])


def manufacturer(st):
    return getattr(st, 'manufacturer', 'Vextora')


def model(st):
    return getattr(st, 'model', 'SIM-1')


def make_profile(token, name, source, vsc, width, height, bitrate, **more):
    """A profile dict with its encoder state made up front (name VE_<token>)."""
    p = {'token': token, 'name': name, 'source': source, 'vsc': vsc, 'width': width, 'height': height,
         'encoding': 'H264', 'fixed': True}
    p.update(more)
    p['venc'] = {'encoding': 'H264', 'quality': 5, 'gov': 50, 'h264profile': 'Main', 'fps': 25, 'interval': 1,
                 'bitrate': bitrate, 'mcast': '0.0.0.0', 'mport': 0, 'ttl': 1, 'autostart': False, 'timeout': 60,
                 'name': 'VE_' + token}
    return p


def set_channels(st, n):
    """N sources, each with a main and a sub profile."""
    st.sources = ['VideoSource_%d' % i for i in range(1, n + 1)]
    st.profiles = []
    for i in range(1, n + 1):
        src, vsc = 'VideoSource_%d' % i, 'VSC_%d' % i
        st.profiles.append(make_profile('Profile_%d_1' % i, 'mainStream', src, vsc, 1920, 1080, 4096))
        st.profiles.append(make_profile('Profile_%d_2' % i, 'subStream', src, vsc, 640, 360, 1024))


def set_profiles(st, specs):
    st.profiles = []
    for s in specs:
        s = dict(s)
        token = s.pop('token')
        p = make_profile(token, s.pop('name', token), s.pop('source', 'VideoSource_1'), s.pop('vsc', 'VSC_1'),
                         s.pop('width', 1280), s.pop('height', 720), s.pop('bitrate', 2048), **s)
        st.profiles.append(p)


def control(server, cfg):
    st = server.state
    with st.lock:
        if 'channels' in cfg:
            set_channels(st, int(cfg['channels']))
        if 'profiles' in cfg:
            set_profiles(st, cfg['profiles'])
        if 'sources' in cfg:
            st.sources = list(cfg['sources'])
        if 'scopes' in cfg:
            st.scopes = list(cfg['scopes'])
        if 'secure_rtsp' in cfg:
            st.secure_rtsp = bool(cfg['secure_rtsp'])
        for key in ('manufacturer', 'model', 'shared_uri'):
            if key in cfg:
                setattr(st, key, cfg[key])


registry.CONTROL_HOOKS.append(control)
