"""Demo motion: every PERIOD seconds raises motion on one channel of the camera
simulator (through its control address), ends it HOLD seconds later, and says so
on standard error. Ends on SIGTERM."""

import argparse
import json
import sys
import time
import urllib.request


def control(port, payload):
    request = urllib.request.Request('http://127.0.0.1:%d/sim/control' % port, data=json.dumps(payload).encode(),
                                     method='POST')
    try:
        with urllib.request.urlopen(request, timeout=5) as answer:
            return answer.status == 200
    except OSError:
        return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--port', type=int, required=True)
    parser.add_argument('--source', default='VideoSource_1')
    parser.add_argument('--period', type=float, default=60)
    parser.add_argument('--hold', type=float, default=10)
    args = parser.parse_args()
    while True:
        time.sleep(args.period)
        if control(args.port, {'events_motion': {'source': args.source, 'active': True}}):
            print('run-app: demo motion on %s' % args.source, file=sys.stderr, flush=True)
        time.sleep(args.hold)
        control(args.port, {'events_motion': {'source': args.source, 'active': False}})


if __name__ == '__main__':
    main()
