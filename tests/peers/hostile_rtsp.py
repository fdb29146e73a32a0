#!/usr/bin/python3
"""Hostile RTSP peer: a camera whose control connection or stream is bad in one way.

Binds a free loopback port (port 0), prints the port on the first line of
standard output and serves until killed. `--mode NAME` picks the behaviour (the
keys of MODES below); `--log FILE` appends one JSON line per request with its
request line, Authorization header and the names of all its header lines.
Streams go over TCP interleaved channels.

Modes that play send RTP for `--seconds` (default 3):
  garbage-<codec>   random payloads on a session of that codec (h264, h265, jpeg,
                    mp4v, aac, pcma), so each depacketiser meets garbage
  units             H.264 access units read from `--units FILE` (each a 4-byte
                    big-endian length and an Annex B unit), one per 40 ms, so a
                    test can play tiny, odd or changing picture sizes
"""

import argparse
import json
import os
import random
import socketserver
import struct
import sys
import threading
import time

SDP_MEDIA = {
    'h264': ('video', 96, 'H264/90000', 'packetization-mode=1'),
    'h265': ('video', 96, 'H265/90000', ''),
    'jpeg': ('video', 26, 'JPEG/90000', ''),
    'mp4v': ('video', 96, 'MP4V-ES/90000', 'profile-level-id=1'),
    'aac': ('audio', 97, 'MPEG4-GENERIC/16000/1',
            'streamtype=5;profile-level-id=15;mode=AAC-hbr;config=1408;sizelength=13;indexlength=3;'
            'indexdeltalength=3'),
    'pcma': ('audio', 8, 'PCMA/8000', ''),
}


def sdp(codec):
    kind, pt, rtpmap, fmtp = SDP_MEDIA[codec]
    text = ('v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=hostile\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n'
            'm=%s 0 RTP/AVP %d\r\na=rtpmap:%d %s\r\n' % (kind, pt, pt, rtpmap))
    if fmtp:
        text += 'a=fmtp:%d %s\r\n' % (pt, fmtp)
    return text + 'a=control:track1\r\n'


class Session:
    """Reads requests from one control connection and answers them."""

    def __init__(self, handler):
        self.handler = handler
        self.sock = handler.request
        self.buffer = b''

    def read_request(self):
        while b'\r\n\r\n' not in self.buffer:
            piece = self.sock.recv(4096)
            if not piece:
                return None
            self.buffer += piece
        head, _, self.buffer = self.buffer.partition(b'\r\n\r\n')
        lines = head.decode('latin-1').split('\r\n')
        fields = {}
        for line in lines[1:]:
            name, _, value = line.partition(':')
            fields[name.strip().lower()] = value.strip()
        self.handler.server.record({'request': lines[0], 'authorization': fields.get('authorization', ''),
                                    'headers': [line.partition(':')[0].strip().lower() for line in lines[1:]]})
        return lines[0].split(' ')[0], fields

    def reply(self, fields, status='200 OK', lines=(), body=''):
        text = 'RTSP/1.0 %s\r\nCSeq: %s\r\n' % (status, fields.get('cseq', '0'))
        for line in lines:
            text += line + '\r\n'
        if body:
            text += 'Content-Type: application/sdp\r\nContent-Length: %d\r\n' % len(body.encode())
        return (text + '\r\n' + body).encode()


def rtp_packet(pt, seq, ts, payload, marker=True):
    return struct.pack('!BBHII', 0x80, (0x80 if marker else 0) | pt, seq & 0xFFFF, ts & 0xFFFFFFFF,
                       0x12345678) + payload


def interleaved(packet):
    return b'$\x00' + struct.pack('!H', len(packet)) + packet


def negotiate(session, codec):
    """Answers OPTIONS to PLAY; True once PLAY was answered."""
    while True:
        request = session.read_request()
        if request is None:
            return False
        method, fields = request
        if method == 'OPTIONS':
            data = session.reply(fields, lines=['Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN'])
        elif method == 'DESCRIBE':
            data = session.reply(fields, body=sdp(codec))
        elif method == 'SETUP':
            data = session.reply(fields, lines=['Session: 4242;timeout=60',
                                                'Transport: RTP/AVP/TCP;unicast;interleaved=0-1'])
        elif method == 'PLAY':
            session.sock.sendall(session.reply(fields, lines=['Session: 4242', 'Range: npt=0.000-']))
            return True
        else:
            data = session.reply(fields)
        session.sock.sendall(data)


def play_garbage(session, codec, seconds):
    if not negotiate(session, codec):
        return
    pt = SDP_MEDIA[codec][1]
    rng = random.Random(sum(codec.encode()))
    end = time.time() + seconds
    seq = 0
    while time.time() < end:
        for _ in range(20):
            payload = bytes(rng.getrandbits(8) for _ in range(rng.randint(1, 1400)))
            session.sock.sendall(interleaved(rtp_packet(pt, seq, seq * 3600, payload, rng.random() < 0.3)))
            seq += 1
        time.sleep(0.02)


def h264_packets(unit, pt, seq, ts):
    """RTP packets of one Annex B access unit: single NAL units or FU-A fragments."""
    nals = [n for n in unit.replace(b'\x00\x00\x00\x01', b'\x00\x00\x01').split(b'\x00\x00\x01') if n]
    packets = []
    for i, nal in enumerate(nals):
        last = i == len(nals) - 1
        if len(nal) <= 1400:
            packets.append(rtp_packet(pt, seq, ts, nal, last))
            seq += 1
            continue
        header, body = nal[0], nal[1:]
        for start in range(0, len(body), 1400):
            piece = body[start:start + 1400]
            s_bit = 0x80 if start == 0 else 0
            e_bit = 0x40 if start + 1400 >= len(body) else 0
            fu = bytes([(header & 0xE0) | 28, s_bit | e_bit | (header & 0x1F)])
            packets.append(rtp_packet(pt, seq, ts, fu + piece, last and e_bit != 0))
            seq += 1
    return packets, seq


def play_units(session, path, seconds):
    if not negotiate(session, 'h264'):
        return
    data = open(path, 'rb').read()
    units = []
    while len(data) >= 4:
        (length,) = struct.unpack('!I', data[:4])
        units.append(data[4:4 + length])
        data = data[4 + length:]
    seq = 0
    end = time.time() + seconds
    for index, unit in enumerate(units):
        if time.time() > end:
            break
        packets, seq = h264_packets(unit, 96, seq, index * 3600)
        for packet in packets:
            session.sock.sendall(interleaved(packet))
        time.sleep(0.04)
    time.sleep(seconds)  # hold the session open; the client decides when to stop


def challenge(value):
    def run(session):
        while True:
            request = session.read_request()
            if request is None:
                return
            lines = ['WWW-Authenticate: ' + value] if value is not None else []
            session.sock.sendall(session.reply(request[1], '401 Unauthorized', lines))
    return run


def trickle(session):
    request = session.read_request()
    if request is None:
        return
    for byte in session.reply(request[1], lines=['Public: OPTIONS, DESCRIBE', 'X-Slow: ' + 's' * 400]):
        session.sock.sendall(bytes([byte]))
        time.sleep(0.5)


def silent(session):
    while session.read_request() is not None:
        pass


def endless_headers(session):
    request = session.read_request()
    if request is None:
        return
    session.sock.sendall(b'RTSP/1.0 200 OK\r\nCSeq: %s\r\n' % request[1].get('cseq', '0').encode())
    while True:
        session.sock.sendall(b'X-More: ' + b'h' * 100 + b'\r\n')


MODES = {
    '401-none': challenge(None),
    '401-garbage': challenge('xyzzy !!"'),
    '401-sha512': challenge('Digest realm="cam", nonce="abc", algorithm=SHA-512'),
    '401-digest': challenge('Digest realm="cam", nonce="abc"'),
    '401-bare-digest': challenge('Digest'),
    '401-unterminated': challenge('Digest realm="cam, nonce="abc'),
    'trickle-reply': trickle,
    'silent': silent,
    'endless-headers': endless_headers,
    'units': lambda s: play_units(s, s.handler.server.units, s.handler.server.seconds),
}
for _codec in SDP_MEDIA:
    MODES['garbage-' + _codec] = (lambda c: lambda s: play_garbage(s, c, s.handler.server.seconds))(_codec)


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        try:
            MODES[self.server.mode](Session(self))
        except OSError:
            pass  # the client gave up first: what the mode is for


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, args):
        super().__init__(('127.0.0.1', 0), Handler)
        self.mode = args.mode
        self.log_path = args.log
        self.units = args.units
        self.seconds = args.seconds
        self.lock = threading.Lock()

    def record(self, entry):
        if not self.log_path:
            return
        with self.lock, open(self.log_path, 'a') as log:
            log.write(json.dumps(entry) + '\n')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--mode', required=True, choices=sorted(MODES))
    parser.add_argument('--log', default='')
    parser.add_argument('--units', default='')
    parser.add_argument('--seconds', type=float, default=3.0)
    args = parser.parse_args()
    if args.mode == 'units' and not os.path.exists(args.units):
        parser.error('--units FILE is required for mode units')
    server = Server(args)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == '__main__':
    sys.exit(main())
