#!/usr/bin/python3
"""RTSP test server on GStreamer's RTSP server (run with /usr/bin/python3).

Serves generated test patterns, small and at a low rate:

  /h264   H.264 (x264enc, RTP payload 96)
  /h265   H.265 (x265enc, RTP payload 96)

over TCP interleaved and UDP. Prints the listening port on the first line of
standard output and serves until killed.

  --port N         0 picks a free port (default)
  --user U --password P --auth basic|digest|none
  --timeout S      session time-out announced to clients (default 60)
"""

import argparse
import socket
import sys

import gi

gi.require_version('Gst', '1.0')
gi.require_version('GstRtsp', '1.0')
gi.require_version('GstRtspServer', '1.0')
from gi.repository import GLib, Gst, GstRtsp, GstRtspServer  # noqa: E402

PIPELINES = {
    '/h264': ('videotestsrc is-live=true pattern=ball ! video/x-raw,width=320,height=240,framerate=10/1 '
              '! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=10 '
              '! rtph264pay name=pay0 pt=96 config-interval=1'),
    '/h265': ('videotestsrc is-live=true pattern=ball ! video/x-raw,width=320,height=240,framerate=10/1 '
              '! x265enc tune=zerolatency speed-preset=ultrafast key-int-max=10 '
              '! rtph265pay name=pay0 pt=96 config-interval=1'),
}


def free_port():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(('127.0.0.1', 0))
    port = s.getsockname()[1]
    s.close()
    return port


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--port', type=int, default=0)
    ap.add_argument('--user', default='')
    ap.add_argument('--password', default='')
    ap.add_argument('--auth', choices=['none', 'basic', 'digest'], default='none')
    ap.add_argument('--timeout', type=int, default=60)
    args = ap.parse_args()

    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address('127.0.0.1')
    port = args.port or free_port()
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

    mounts = server.get_mount_points()
    for path, launch in PIPELINES.items():
        factory = GstRtspServer.RTSPMediaFactory()
        factory.set_launch('( ' + launch + ' )')
        factory.set_shared(False)
        factory.set_protocols(GstRtsp.RTSPLowerTrans.TCP | GstRtsp.RTSPLowerTrans.UDP)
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
