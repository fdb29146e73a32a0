#!/usr/bin/python3
"""RTSP test server on GStreamer's RTSP server (run with /usr/bin/python3).

Serves generated test patterns and tones, small and at a low rate:

  /h264   H.264 (x264enc, RTP payload 96), 320x240
  /h265   H.265 (x265enc, RTP payload 96), 320x240
  /mjpeg  JPEG (jpegenc, RTP payload 26), 320x240
  /aac    AAC (avenc_aac, MPEG4-GENERIC AAC-hbr, payload 97), 16 kHz mono
  /pcma   G.711 A-law (payload 8), 8 kHz mono
  /Profile_1, /Profile_2  H.264 still colour bars, 640x360 and 320x180
  /Profile_<c>_1, /Profile_<c>_2 (c = 1, 2)  the same bars as the main and the sub
          profile of channel c of the simulator's --channels 2 camera: each profile
          at an address of its own
  /h264-pcma, /h265-aac, /mjpeg25   video at 25 frames per second (with the
          audio named), 320x240: streams to record

over TCP interleaved and UDP, and with --multicast also over UDP multicast
from a pool of group addresses (239.255.42.1-10). GStreamer's session
descriptions announce "a=type:broadcast" in either case. Prints the listening port on the first line of
standard output and serves until killed.

  --address A      address to listen on (default 127.0.0.1)
  --port N         0 picks a free port (default)
  --user U --password P --auth basic|digest|none
  --timeout S      session time-out announced to clients (default 60)
  --multicast      offer multicast (run it inside a private network namespace)
  --tls-cert F --tls-key F
                   serve RTSPS (and the RTSP-over-HTTPS tunnel) with this PEM
                   certificate and key instead of plain RTSP
  --log FILE       append a JSON line per connection, session and close
  --savp           also mount /h264-savp: H.264 protected with SRTP, keyed by a
                   MIKEY offer in the SDP (SAVP profile; play it over RTSPS)
  --backchannel DIR  serve ONVIF back-channel mounts (GStreamer's ONVIF server):
                   /backchannel/pcmu, /backchannel/pcma and /backchannel/aac
                   offer H.264 video and a return audio track of that codec
                   (AAC at 16 kHz mono); what a client sends there is decoded
                   and written to DIR/<codec>.raw as 16-bit little-endian PCM
  --follow-camera URL
                   build each /Profile_* session from that profile's video
                   encoder in URL/sim/state (the camera simulator's state): H264,
                   H265 or JPEG at its size and at most 10 frames per second, read
                   anew for every session (the encoder the profile holds); also
                   mounts /Profile_3 .. /Profile_16 for profiles the camera creates
  --wall-mounts    also mount /wall/1 .. /wall/16: sub streams of 640x360 H.264
                   at 25 frames per second, each one encoder shared by all of
                   its clients (what a video wall opens many times), with a
                   long listen queue

  --replay         mount /replay/Recording_1 .. /replay/Recording_20 on GStreamer's
                   ONVIF server with replay support: 640x360 H.264 at 25 frames
                   per second, a key picture a second, each recording a distinct
                   still pattern (REPLAY_PATTERNS); clock and npt Ranges, Scale,
                   Rate-Control, resume (PLAY without Range) and Immediate seeks
  --footage FILE   mount /footage: FILE (any video ffmpeg reads, e.g. from
                   footage/make_footage.py) re-encoded as H.264 and played live at
                   the file's frame rate, looping without a seam; every session
                   starts at the file's first frame
  With --log, every request also gets a line ("event": "request"): method,
  session (session_id), Require, Range, Scale, Rate-Control, Immediate, the
  Authorization scheme (only the scheme word, never the credentials) and the Range answered.

GStreamer also serves RTSP over HTTP tunnelling (GET/POST with
x-sessioncookie) on the same port, over TLS when --tls-cert is given.
"""

import argparse
import base64
import json
import socket
import struct
import sys

import gi

gi.require_version('Gst', '1.0')
gi.require_version('GstRtsp', '1.0')
gi.require_version('GstRtspServer', '1.0')
gi.require_version('GstSdp', '1.0')
from gi.repository import Gio, GLib, Gst, GstRtsp, GstRtspServer, GstSdp  # noqa: E402

VIDEO = 'videotestsrc is-live=true pattern=ball ! video/x-raw,width=320,height=240,framerate=10/1 '
PIPELINES = {
    '/h264': VIDEO + ('! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=10 '
                      '! rtph264pay name=pay0 pt=96 config-interval=1'),
    '/h265': VIDEO + ('! x265enc tune=zerolatency speed-preset=ultrafast key-int-max=10 '
                      '! rtph265pay name=pay0 pt=96 config-interval=1'),
    # RTP JPEG carries 4:2:0 or 4:2:2 pictures with the usual sampling factors only.
    '/mjpeg': VIDEO.replace('video/x-raw,', 'video/x-raw,format=I420,') + '! jpegenc quality=50 ! rtpjpegpay name=pay0 pt=26',
    '/aac': ('audiotestsrc is-live=true wave=sine ! audio/x-raw,rate=16000,channels=1 '
             '! avenc_aac ! rtpmp4gpay name=pay0 pt=97'),
    '/pcma': ('audiotestsrc is-live=true wave=sine samplesperbuffer=160 ! audio/x-raw,rate=8000,channels=1 '
              '! alawenc ! rtppcmapay name=pay0 pt=8'),
}

# Still colour bars at two sizes: the main and the sub profile of a simulated camera,
# and of each channel of the simulator's two-channel camera.
_BARS = [('/Profile_1', 640, 360), ('/Profile_2', 320, 180)]
for _c in (1, 2):
    _BARS += [('/Profile_%d_1' % _c, 640, 360), ('/Profile_%d_2' % _c, 320, 180)]
for _name, _w, _h in _BARS:
    PIPELINES[_name] = ('videotestsrc is-live=true pattern=smpte100 '
                        '! video/x-raw,width=%d,height=%d,framerate=10/1 '
                        '! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=10 '
                        '! rtph264pay name=pay0 pt=96 config-interval=1' % (_w, _h))
# Video with audio at 25 frames per second: what a recording test records.
VIDEO25 = VIDEO.replace('framerate=10/1', 'framerate=25/1')
PCMA = ('audiotestsrc is-live=true wave=sine samplesperbuffer=160 ! audio/x-raw,rate=8000,channels=1 '
        '! alawenc ! rtppcmapay name=pay1 pt=8')
AAC = ('audiotestsrc is-live=true wave=sine ! audio/x-raw,rate=16000,channels=1 '
       '! avenc_aac ! rtpmp4gpay name=pay1 pt=97')
PIPELINES.update({
    '/h264-pcma': VIDEO25 + ('! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 '
                             '! rtph264pay name=pay0 pt=96 config-interval=1 ') + PCMA,
    '/h265-aac': VIDEO25 + ('! x265enc tune=zerolatency speed-preset=ultrafast key-int-max=25 '
                            '! rtph265pay name=pay0 pt=96 config-interval=1 ') + AAC,
    '/mjpeg25': VIDEO25.replace('video/x-raw,', 'video/x-raw,format=I420,') + '! jpegenc quality=50 ! rtpjpegpay name=pay0 pt=26',
})

# Back-channel mounts: the return track's RTP caps and the decoder behind them.
BACKCHANNEL = {
    'pcmu': ('application/x-rtp,media=audio,payload=0,clock-rate=8000,encoding-name=PCMU',
             'rtppcmudepay ! mulawdec'),
    'pcma': ('application/x-rtp,media=audio,payload=8,clock-rate=8000,encoding-name=PCMA',
             'rtppcmadepay ! alawdec'),
    'aac': ('application/x-rtp,media=audio,payload=96,clock-rate=16000,encoding-name=MPEG4-GENERIC,'
            'mode=(string)AAC-hbr,config=(string)1408,sizelength=(string)13,indexlength=(string)3,'
            'indexdeltalength=(string)3,streamtype=(string)5',
            'rtpmp4gdepay ! avdec_aac'),
}


def add_backchannel_mounts(mounts, directory, protocols, permissions):
    for name, (caps, decode) in BACKCHANNEL.items():
        factory = GstRtspServer.RTSPOnvifMediaFactory()
        # A live source would make GStreamer seek the whole pipeline at PLAY
        # (the client names a Range), and the back-channel's source cannot seek;
        # the server's sinks still pace the non-live pattern in real time.
        factory.set_launch('( ' + PIPELINES['/h264'].replace('is-live=true', 'is-live=false') + ' )')
        out = '%s/%s.raw' % (directory, name)
        factory.set_backchannel_launch(
            '( capsfilter caps="%s" name=depay_backchannel ! %s ! audioconvert ! audioresample '
            '! audio/x-raw,format=S16LE,channels=1 ! filesink location=%s async=false sync=false )'
            % (caps, decode, out))
        factory.set_shared(False)
        factory.set_media_gtype(GstRtspServer.RTSPOnvifMedia.__gtype__)
        factory.set_protocols(protocols)
        if permissions is not None:
            factory.set_permissions(permissions)
        mounts.add_factory('/backchannel/' + name, factory)


# Wall mounts: 16 sub streams, each a different pattern, one shared encoder per mount.
WALL_PATTERNS = (0, 18, 4, 5, 6, 3, 7, 8, 9, 10, 12, 19, 20, 21, 22, 23)
WALL_VIDEO = ('videotestsrc is-live=true pattern=%d ! video/x-raw,width=640,height=360,framerate=25/1 '
              '! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 '
              '! rtph264pay name=pay0 pt=96 config-interval=1')


# The benchmarks' camera: 1080p25 at 4 Mbit/s, a key frame every 2 s.
HD_VIDEO = ('videotestsrc is-live=true pattern=ball ! video/x-raw,width=1920,height=1080,framerate=25/1 '
            '! x264enc tune=zerolatency speed-preset=ultrafast bitrate=4000 key-int-max=50 '
            '! rtph264pay name=pay0 pt=96 config-interval=1')


def add_wall_mounts(mounts, protocols, permissions):
    for n, pattern in enumerate(WALL_PATTERNS, 1):
        factory = GstRtspServer.RTSPMediaFactory()
        factory.set_launch('( ' + WALL_VIDEO % pattern + ' )')
        factory.set_shared(True)
        factory.set_protocols(protocols)
        if permissions is not None:
            factory.set_permissions(permissions)
        mounts.add_factory('/wall/%d' % n, factory)


MULTICAST_FIRST = '239.255.42.1'
MULTICAST_LAST = '239.255.42.10'
MULTICAST_PORTS = (45000, 45999)


# --- SRTP with MIKEY (--savp) ---------------------------------------------------
# GStreamer's MIKEY offer names only some SRTP policy parameters and gives the
# authentication key length as 10; the client reads offers strictly and wants
# every parameter of an AES-CM-128 / HMAC-SHA1-80 policy. The offer is written
# again in that full form with the same header, timestamp, RAND and key.
FULL_POLICY = bytes([0, 1, 1, 1, 1, 16, 2, 1, 1, 3, 1, 20, 4, 1, 14, 5, 1, 0, 7, 1, 1, 8, 1, 1, 10, 1, 1, 11, 1, 10])


def full_mikey(text):
    data = base64.b64decode(text)
    rand_at = 19 + 10
    rand_len = data[rand_at + 1]
    sp_at = rand_at + 2 + rand_len
    param_len = struct.unpack('>H', data[sp_at + 3:sp_at + 5])[0]
    kemac = data[sp_at + 5 + param_len:]
    sp = data[sp_at:sp_at + 3] + struct.pack('>H', len(FULL_POLICY)) + FULL_POLICY
    return base64.b64encode(data[:sp_at] + sp + kemac).decode('ascii')


def strict_mikey_media_type():
    """An RTSPMedia type whose SDP carries the full-form MIKEY offer (made after
    Gst.init, which the GStreamer types it refers to need)."""
    class StrictMikeyMedia(GstRtspServer.RTSPMedia):
        def do_setup_sdp(self, sdp, info):
            if not GstRtspServer.RTSPMedia.do_setup_sdp(self, sdp, info):
                return False
            for m in range(sdp.medias_len()):
                media = sdp.get_media(m)
                for a in range(media.attributes_len()):
                    attr = media.get_attribute(a)
                    if attr.key == 'key-mgmt' and attr.value.startswith('mikey '):
                        new = GstSdp.SDPAttribute()
                        new.set('key-mgmt', 'mikey ' + full_mikey(attr.value[6:]))
                        media.replace_attribute(a, new)
            return True
    return StrictMikeyMedia


# Sessions that follow the camera simulator's encoders.
def follow_launch(camera_url, token):
    """The launch line of profile token's encoder as the camera now has it."""
    import urllib.request
    encoding, width, height, fps = 'H264', 640, 360, 10
    try:
        with urllib.request.urlopen(camera_url.rstrip('/') + '/sim/state', timeout=5) as reply:
            state = json.loads(reply.read().decode())
        media = state.get('media', {})
        # The encoder the profile holds now (a created profile may take any one).
        wanted = next((p.get('video_encoder') for p in media.get('profiles', []) if p.get('token') == token),
                      'VE_' + token)
        for e in media.get('video_encoders', []):
            if e.get('token') == wanted:
                encoding, width, height = e['encoding'], int(e['width']), int(e['height'])
                fps = max(1, min(10, int(float(e.get('fps') or 10))))
    except (OSError, ValueError, KeyError) as err:
        print('follow-camera: %s: %s' % (token, err), file=sys.stderr)
    src = ('videotestsrc is-live=true pattern=smpte100 ! video/x-raw,%swidth=%d,height=%d,framerate=%d/1 '
           % ('format=I420,' if encoding == 'JPEG' else '', width, height, fps))
    if encoding == 'H265':
        return src + ('! x265enc tune=zerolatency speed-preset=ultrafast key-int-max=10 '
                      '! rtph265pay name=pay0 pt=96 config-interval=1')
    if encoding == 'JPEG':
        return src + '! jpegenc quality=50 ! rtpjpegpay name=pay0 pt=26'
    return src + ('! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=10 '
                  '! rtph264pay name=pay0 pt=96 config-interval=1')


class FollowFactory(GstRtspServer.RTSPMediaFactory):
    """A profile's mount whose pipeline is made from the camera's encoder per session."""

    def __init__(self, camera_url, token):
        super().__init__()
        self.camera_url = camera_url
        self.token = token

    def do_create_element(self, url):
        return Gst.parse_launch('( %s )' % follow_launch(self.camera_url, self.token))


# The footage mount: a file's frames, decoded once, played per session from frame 0.
def read_footage(path):
    """(width, height, fps numerator, fps denominator, list of I420 frames) of a video file."""
    import subprocess
    probe = subprocess.run(['ffprobe', '-v', 'error', '-select_streams', 'v:0', '-show_entries',
                            'stream=width,height,r_frame_rate', '-of', 'json', path],
                           check=True, capture_output=True, text=True)
    stream = json.loads(probe.stdout)['streams'][0]
    width, height = int(stream['width']), int(stream['height'])
    num, den = (int(v) for v in stream['r_frame_rate'].split('/'))
    raw = subprocess.run(['ffmpeg', '-v', 'error', '-i', path, '-f', 'rawvideo', '-pix_fmt', 'yuv420p', '-'],
                         check=True, capture_output=True).stdout
    size = width * height + 2 * ((width + 1) // 2) * ((height + 1) // 2)
    frames = [raw[i:i + size] for i in range(0, len(raw) - size + 1, size)]
    if not frames:
        raise ValueError('%s: no video frames' % path)
    return width, height, num, den, frames


class FootageFactory(GstRtspServer.RTSPMediaFactory):
    """Each session gets its own encoder fed from the first frame; the frames loop with
    timestamps that keep growing, so the stream has no seam. The sinks pace it at the
    file's rate."""

    def __init__(self, footage):
        super().__init__()
        self.width, self.height, self.num, self.den, self.frames = footage

    def do_create_element(self, url):
        caps = 'video/x-raw,format=I420,width=%d,height=%d,framerate=%d/%d' % (
            self.width, self.height, self.num, self.den)
        element = Gst.parse_launch(
            '( appsrc name=footage is-live=false format=time caps=%s '
            '! x264enc tune=zerolatency speed-preset=ultrafast bitrate=2000 key-int-max=%d '
            '! rtph264pay name=pay0 pt=96 config-interval=1 )'
            % (caps, max(1, self.num // max(1, self.den))))
        source = element.get_by_name('footage')
        duration = Gst.util_uint64_scale(Gst.SECOND, self.den, self.num)
        position = {'n': 0}
        frames = self.frames

        def need_data(appsrc, _length):
            n = position['n']
            position['n'] = n + 1
            buffer = Gst.Buffer.new_wrapped(frames[n % len(frames)])
            buffer.pts = n * duration
            buffer.duration = duration
            appsrc.emit('push-buffer', buffer)

        source.connect('need-data', need_data)
        return element


# Replay mounts: videotestsrc patterns that stay still, one per recording.
REPLAY_PATTERNS = [0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 20, 21, 22, 23, 24]
REPLAY_VIDEO = ('videotestsrc is-live=false pattern=%d ! video/x-raw,width=640,height=360,framerate=25/1 '
                '! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25 bitrate=800 '
                '! rtph264pay name=pay0 pt=96 config-interval=1')


def add_replay_mounts(mounts, protocols, permissions):
    for n, pattern in enumerate(REPLAY_PATTERNS, start=1):
        factory = GstRtspServer.RTSPOnvifMediaFactory()
        factory.set_launch('( ' + REPLAY_VIDEO % pattern + ' )')
        factory.set_replay_support(True)
        factory.set_shared(False)
        factory.set_media_gtype(GstRtspServer.RTSPOnvifMedia.__gtype__)
        factory.set_protocols(protocols)
        if permissions is not None:
            factory.set_permissions(permissions)
        mounts.add_factory('/replay/Recording_%d' % n, factory)


def header(message, name):
    """A header of a request or answer, '' when absent."""
    if message is None:
        return ''
    res, value = message.get_header_by_name(name, 0)
    return value if res == GstRtsp.RTSPResult.OK and value is not None else ''


def free_port(address):
    family = socket.AF_INET6 if ':' in address else socket.AF_INET
    s = socket.socket(family, socket.SOCK_STREAM)
    s.bind((address, 0))
    port = s.getsockname()[1]
    s.close()
    return port


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--address', default='127.0.0.1')
    ap.add_argument('--port', type=int, default=0)
    ap.add_argument('--user', default='')
    ap.add_argument('--password', default='')
    ap.add_argument('--auth', choices=['none', 'basic', 'digest'], default='none')
    ap.add_argument('--timeout', type=int, default=60)
    ap.add_argument('--multicast', action='store_true')
    ap.add_argument('--tls-cert', default='')
    ap.add_argument('--tls-key', default='')
    ap.add_argument('--savp', action='store_true')
    ap.add_argument('--log', default='', help='append a JSON line per connection, session and close')
    ap.add_argument('--backchannel', metavar='DIR', default='')
    ap.add_argument('--wall-mounts', action='store_true')
    ap.add_argument('--follow-camera', metavar='URL', default='')
    ap.add_argument('--replay', action='store_true')
    ap.add_argument('--footage', metavar='FILE', default='')
    ap.add_argument('--hd-mount', action='store_true',
                    help='add /h264-1080p: 1080p25 H.264, one encoder shared by every client')
    args = ap.parse_args()

    Gst.init(None)
    # The ONVIF server accepts the back-channel Require tag; the plain one refuses it.
    server = GstRtspServer.RTSPOnvifServer() if args.backchannel or args.replay else GstRtspServer.RTSPServer()
    server.set_address(args.address)
    port = args.port or free_port(args.address)
    server.set_service(str(port))

    auth = None
    if args.auth != 'none' or args.tls_cert:
        auth = GstRtspServer.RTSPAuth()
    if args.tls_cert:
        auth.set_tls_certificate(Gio.TlsCertificate.new_from_files(args.tls_cert, args.tls_key))
        if args.auth == 'none':
            # TLS without credentials: every client gets the role that may play.
            anonymous = GstRtspServer.RTSPToken()
            anonymous.set_string(GstRtspServer.RTSP_TOKEN_MEDIA_FACTORY_ROLE, 'user')
            auth.set_default_token(anonymous)
            server.set_auth(auth)
    if args.auth != 'none':
        token = GstRtspServer.RTSPToken()
        token.set_string(GstRtspServer.RTSP_TOKEN_MEDIA_FACTORY_ROLE, 'user')
        if args.auth == 'basic':
            auth.set_supported_methods(GstRtsp.RTSPAuthMethod.BASIC)
            auth.add_basic(GstRtspServer.RTSPAuth.make_basic(args.user, args.password), token)
        else:
            auth.set_supported_methods(GstRtsp.RTSPAuthMethod.DIGEST)
            auth.add_digest(args.user, args.password, token)
        server.set_auth(auth)

    protocols = GstRtsp.RTSPLowerTrans.TCP | GstRtsp.RTSPLowerTrans.UDP
    pool = None
    if args.multicast:
        protocols |= GstRtsp.RTSPLowerTrans.UDP_MCAST
        pool = GstRtspServer.RTSPAddressPool()
        pool.add_range(MULTICAST_FIRST, MULTICAST_LAST, MULTICAST_PORTS[0], MULTICAST_PORTS[1], 1)

    perms = None
    if auth is not None:
        perms = GstRtspServer.RTSPPermissions()
        perms.add_permission_for_role('user', GstRtspServer.RTSP_PERM_MEDIA_FACTORY_ACCESS, True)
        perms.add_permission_for_role('user', GstRtspServer.RTSP_PERM_MEDIA_FACTORY_CONSTRUCT, True)

    mounts = server.get_mount_points()
    pipelines = dict(PIPELINES)
    savp_media = strict_mikey_media_type() if args.savp else None
    if args.savp:
        pipelines['/h264-savp'] = PIPELINES['/h264']
    follow = {name for name, _w, _h in _BARS} if args.follow_camera else set()
    if args.follow_camera:
        # Profiles the camera creates (Profile_3 on) play as soon as they hold an encoder.
        for n in range(3, 17):
            follow.add('/Profile_%d' % n)
            pipelines.setdefault('/Profile_%d' % n, PIPELINES['/Profile_1'])
    for path, launch in pipelines.items():
        if path in follow:
            factory = FollowFactory(args.follow_camera, path[1:])
        else:
            factory = GstRtspServer.RTSPMediaFactory()
        factory.set_launch('( ' + launch + ' )')
        factory.set_shared(args.multicast)  # one multicast group serves every client
        factory.set_protocols(protocols)
        if pool is not None:
            factory.set_address_pool(pool)
        if path.endswith('-savp'):
            factory.set_profiles(GstRtsp.RTSPProfile.SAVP)
            factory.set_media_gtype(savp_media)
        if perms is not None:
            factory.set_permissions(perms)
        mounts.add_factory(path, factory)
    if args.backchannel:
        add_backchannel_mounts(mounts, args.backchannel, protocols, perms)
    if args.replay:
        add_replay_mounts(mounts, protocols, perms)
    if args.hd_mount:
        factory = GstRtspServer.RTSPMediaFactory()
        factory.set_launch('( ' + HD_VIDEO + ' )')
        factory.set_shared(True)
        factory.set_protocols(protocols)
        if perms is not None:
            factory.set_permissions(perms)
        mounts.add_factory('/h264-1080p', factory)
    if args.footage:
        factory = FootageFactory(read_footage(args.footage))
        factory.set_shared(False)
        factory.set_protocols(protocols)
        if perms is not None:
            factory.set_permissions(perms)
        mounts.add_factory('/footage', factory)
    if args.wall_mounts:
        add_wall_mounts(mounts, protocols, perms)
        # A wall connects many tiles at once: a long listen queue. Clients stay on
        # the main loop: served on a thread pool, a burst of first clients on a
        # shared mount races its media (PLAY before another client's SETUP has
        # completed the stream) and the server aborts in gst_rtsp_media_get_rates.
        server.set_backlog(128)

    timeout = args.timeout

    log_file = open(args.log, 'a', buffering=1) if args.log else None

    def log_event(event, **fields):
        if log_file is not None:
            fields['event'] = event
            log_file.write(json.dumps(fields) + '\n')

    def on_client(_server, client):
        conn = client.get_connection()
        peer = conn.get_ip() if conn is not None else ''
        log_event('connection', peer=peer)

        def on_new_session(_client, session):
            session.set_timeout(timeout)
            log_event('session', peer=peer)
        client.connect('new-session', on_new_session)
        client.connect('closed', lambda _c: log_event('close', peer=peer))
        if log_file is not None:
            pending = {}  # CSeq -> the request's line, logged with its answer
            for name in ('options', 'describe', 'setup', 'play', 'pause', 'teardown', 'get-parameter',
                         'set-parameter'):
                client.connect('pre-%s-request' % name, on_request, name.upper().replace('-', '_'), pending)
            client.connect('send-message', on_answer, pending)

    def on_request(_client, ctx, method, pending):
        request = ctx.request
        pending[header(request, 'CSeq')] = dict(
            method=method, session_id=header(request, 'Session').split(';')[0], require=header(request, 'Require'),
            range=header(request, 'Range'), scale=header(request, 'Scale'),
            rate_control=header(request, 'Rate-Control'), immediate=header(request, 'Immediate'),
            authorization=header(request, 'Authorization').split(' ')[0])
        return GstRtsp.RTSPStatusCode.OK

    def on_answer(_client, _ctx, message, pending):
        if message is None or message.get_type() != GstRtsp.RTSPMsgType.RESPONSE:
            return
        fields = pending.pop(header(message, 'CSeq'), None)
        if fields is not None:
            fields['range_answered'] = header(message, 'Range')
            fields['status'] = int(message.parse_response()[1])
            log_event('request', **fields)

    server.connect('client-connected', on_client)

    if server.attach(None) == 0:
        print('cannot listen on port %d' % port, file=sys.stderr)
        return 1
    print(port, flush=True)
    GLib.MainLoop().run()
    return 0


if __name__ == '__main__':
    sys.exit(main())
