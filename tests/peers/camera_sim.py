#!/usr/bin/python3
"""ONVIF camera simulator (Python standard library only).

Binds a loopback port (0 picks a free one), prints the port on the first line
of standard output and serves until killed. Point the client at
http://127.0.0.1:<port>/onvif/device_service.

  --port N           listening port (default: a free one)
  --host ADDR        listening address (default 127.0.0.1; an address of a private
                     network namespace for discovery tests; IPv6 when it holds ':')
  --user, --password the camera's account (default admin / admin)
  --auth MODE        none | wsse | digest | basic (default wsse)
  --rtsp-url URL     stream address handed out ("{profile}" is replaced by the token)
  --replay-url URL   replay address handed out ("{recording}" is replaced by the token)
  --log FILE         append one JSON line per request (action, headers, body)
  --without LIST     services the camera does not offer, comma-separated registry
                     keys (media, media2, ptz, imaging, analytics, events)
  --with LIST        services added to the default camera, comma-separated registry
                     keys of the modules that are not offered by default (recording,
                     search, replay, receiver, deviceio, provisioning, accesscontrol,
                     doorcontrol, credential, accessrules, schedule, thermal)
  --clock-offset S   the camera clock runs S seconds ahead of the host (negative: behind)
  --channels N       N video sources, each with a main and a sub profile (see
                     onvif_sim/channels.py; without it the camera has one source)
  --print-moves      print a line per PTZ and focus command received
                     ("PTZ ContinuousMove pan -0.50 tilt 0.00", "PTZ Stop")
  --presets LIST     the camera's PTZ presets, comma-separated names
  --snapshot-file F  a JPEG the snapshot address serves (default: built-in bytes)

Tests change modes at run time through POST /sim/control (see onvif_sim/server.py).
"""

import argparse
import os
import socket
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from onvif_sim import channels, ptz, registry  # noqa: E402
from onvif_sim.server import SimServer  # noqa: E402
from onvif_sim.state import CameraState  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description='ONVIF camera simulator')
    parser.add_argument('--port', type=int, default=0)
    parser.add_argument('--host', default='127.0.0.1')
    parser.add_argument('--user', default='admin')
    parser.add_argument('--password', default='admin')
    parser.add_argument('--auth', default='wsse', choices=['none', 'wsse', 'digest', 'basic'])
    parser.add_argument('--rtsp-url', default='rtsp://127.0.0.1:8554/{profile}')
    parser.add_argument('--replay-url', default='rtsp://127.0.0.1:8554/h264')
    parser.add_argument('--log', default='')
    parser.add_argument('--without', default='')
    parser.add_argument('--with', dest='with_services', default='')
    parser.add_argument('--clock-offset', type=int, default=0)
    # -- video channels
    parser.add_argument('--channels', type=int, default=0)
    # One "setting:" line per change the client makes (passwords as "***").
    parser.add_argument('--print-settings', action='store_true')
    # -- PTZ
    parser.add_argument('--print-moves', action='store_true')
    parser.add_argument('--presets', default='')
    parser.add_argument('--snapshot-file', default='')
    args = parser.parse_args()

    registry.load_all()
    if ':' in args.host:
        SimServer.address_family = socket.AF_INET6
    state = CameraState(args.host, 0, args.user, args.password, args.rtsp_url)
    added = {k.strip() for k in args.with_services.split(',') if k.strip()}
    unknown = added - set(registry.keys())
    if unknown:
        parser.error('--with: no such service: %s (known: %s)' % (', '.join(sorted(unknown)),
                                                                  ', '.join(sorted(registry.keys()))))
    state.offered = registry.default_keys() | added
    state.offered -= {k.strip() for k in args.without.split(',') if k.strip() and k.strip() != 'device'}
    state.clock_offset = args.clock_offset
    state.snapshot_file = args.snapshot_file
    state.print_settings = args.print_settings
    # -- video channels
    if args.channels > 0:
        channels.set_channels(state, args.channels)
    state.replay_url = args.replay_url
    # -- PTZ
    state.print_moves = args.print_moves
    ptz.seed_presets(state, [n.strip() for n in args.presets.split(',') if n.strip()])
    server = SimServer((args.host, args.port), state, args.auth, args.log)
    state.port = server.server_address[1]
    sys.stdout.write('%d\n' % state.port)
    sys.stdout.flush()
    try:
        server.serve_forever(poll_interval=0.1)
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
