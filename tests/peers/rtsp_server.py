#!/usr/bin/python3
"""RTSP test server on GStreamer's RTSP server (run with /usr/bin/python3).

Serves generated test patterns and tones, small and at a low rate:

  /h264   H.264 (x264enc, RTP payload 96), 320x240
  /h265   H.265 (x265enc, RTP payload 96), 320x240
  /mjpeg  JPEG (jpegenc, RTP payload 26), 320x240
  /aac    AAC (avenc_aac, MPEG4-GENERIC AAC-hbr, payload 97), 16 kHz mono
  /pcma   G.711 A-law (payload 8), 8 kHz mono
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
"""

import argparse
import socket
import sys

import gi

gi.require_version('Gst', '1.0')
gi.require_version('GstRtsp', '1.0')
gi.require_version('GstRtspServer', '1.0')
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402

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

MULTICAST_FIRST = '239.255.42.1'
MULTICAST_LAST = '239.255.42.10'
MULTICAST_PORTS = (45000, 45999)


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
    args = ap.parse_args()

    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address(args.address)
    port = args.port or free_port(args.address)
    server.set_service(str(port))

    if args.auth != 'none':
        auth = GstRtspServer.RTSPAuth()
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

    mounts = server.get_mount_points()
    for path, launch in PIPELINES.items():
        factory = GstRtspServer.RTSPMediaFactory()
        factory.set_launch('( ' + launch + ' )')
        factory.set_shared(args.multicast)  # one multicast group serves every client
        factory.set_protocols(protocols)
        if pool is not None:
            factory.set_address_pool(pool)
        if args.auth != 'none':
            perms = GstRtspServer.RTSPPermissions()
            perms.add_permission_for_role('user', GstRtspServer.RTSP_PERM_MEDIA_FACTORY_ACCESS, True)
            perms.add_permission_for_role('user', GstRtspServer.RTSP_PERM_MEDIA_FACTORY_CONSTRUCT, True)
            factory.set_permissions(perms)
        mounts.add_factory(path, factory)

    timeout = args.timeout

    def on_client(_server, client):
        def on_new_session(_client, session):
            session.set_timeout(timeout)
        client.connect('new-session', on_new_session)

    server.connect('client-connected', on_client)

    if server.attach(None) == 0:
        print('cannot listen on port %d' % port, file=sys.stderr)
        return 1
    print(port, flush=True)
    GLib.MainLoop().run()
    return 0


if __name__ == '__main__':
    sys.exit(main())
