#!/usr/bin/python3
"""WebSocket-to-TCP relay for RTSP over WebSocket tests (Python standard library).

Accepts WebSocket upgrades (RFC 6455) with the "rtsp.onvif.org" subprotocol and
relays each connection to a TCP server (the RTSP test server): the payloads of
the client's data frames go to the server as they are, the server's bytes come
back as binary frames. Pings are answered with pongs; a close frame ends the
connection. Prints the listening port on the first line of standard output and
serves until killed.

  --target HOST:PORT   where to relay (required)
  --port N             0 picks a free port (default)
  --tls-cert F --tls-key F
                       serve wss:// with this PEM certificate and key
  --ping               once the server's first bytes went to the client, send a
                       ping "vextora-ping"; a pong with the same payload is
                       written to the report file as "pong vextora-ping"
  --bad-accept         answer the upgrade with a wrong Sec-WebSocket-Accept
  --report FILE        file for the --ping result
"""

import argparse
import base64
import hashlib
import socket
import ssl
import struct
import sys
import threading

GUID = '258EAFA5-E914-47DA-95CA-C5AB0DC85B11'
PING_PAYLOAD = b'vextora-ping'


def read_head(conn):
    data = b''
    while b'\r\n\r\n' not in data:
        chunk = conn.recv(1)
        if not chunk:
            return None
        data += chunk
        if len(data) > 16384:
            return None
    return data.decode('latin-1')


def header(head, name):
    for line in head.split('\r\n')[1:]:
        key, _, value = line.partition(':')
        if key.strip().lower() == name.lower():
            return value.strip()
    return ''


def frame(opcode, payload):
    n = len(payload)
    if n < 126:
        head = struct.pack('!BB', 0x80 | opcode, n)
    elif n < 65536:
        head = struct.pack('!BBH', 0x80 | opcode, 126, n)
    else:
        head = struct.pack('!BBQ', 0x80 | opcode, 127, n)
    return head + payload


def recv_exact(conn, n):
    data = b''
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def read_frame(conn):
    head = recv_exact(conn, 2)
    if head is None:
        return None, None
    opcode = head[0] & 0x0F
    masked = head[1] & 0x80
    n = head[1] & 0x7F
    if n == 126:
        n = struct.unpack('!H', recv_exact(conn, 2))[0]
    elif n == 127:
        n = struct.unpack('!Q', recv_exact(conn, 8))[0]
    mask = recv_exact(conn, 4) if masked else b'\0\0\0\0'
    payload = recv_exact(conn, n) if n else b''
    if payload is None:
        return None, None
    if masked:
        payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
    return opcode, payload


class Relay:
    def __init__(self, args):
        self.args = args
        host, _, port = args.target.rpartition(':')
        self.target = (host, int(port))
        self.context = None
        if args.tls_cert:
            self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.context.load_cert_chain(args.tls_cert, args.tls_key)

    def report(self, line):
        if self.args.report:
            with open(self.args.report, 'a') as f:
                f.write(line + '\n')

    def serve(self, conn):
        try:
            if self.context is not None:
                conn = self.context.wrap_socket(conn, server_side=True)
            head = read_head(conn)
            if head is None:
                return
            key = header(head, 'Sec-WebSocket-Key')
            if header(head, 'Upgrade').lower() != 'websocket' or not key:
                conn.sendall(b'HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n')
                return
            accept = base64.b64encode(hashlib.sha1((key + GUID).encode()).digest()).decode()
            if self.args.bad_accept:
                accept = base64.b64encode(hashlib.sha1(b'not the key').digest()).decode()
            conn.sendall(('HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n'
                          'Sec-WebSocket-Accept: %s\r\nSec-WebSocket-Protocol: rtsp.onvif.org\r\n\r\n'
                          % accept).encode())
            upstream = socket.create_connection(self.target)
        except (OSError, ssl.SSLError):
            conn.close()
            return
        lock = threading.Lock()

        def down():
            pinged = False
            try:
                while True:
                    data = upstream.recv(65536)
                    if not data:
                        break
                    with lock:
                        conn.sendall(frame(2, data))
                        if self.args.ping and not pinged:
                            conn.sendall(frame(9, PING_PAYLOAD))
                            pinged = True
            except OSError:
                pass
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

        threading.Thread(target=down, daemon=True).start()
        try:
            while True:
                opcode, payload = read_frame(conn)
                if opcode is None or opcode == 8:
                    break
                if opcode in (1, 2):
                    upstream.sendall(payload)
                elif opcode == 9:
                    with lock:
                        conn.sendall(frame(10, payload))
                elif opcode == 10:
                    self.report('pong ' + payload.decode('latin-1'))
        except OSError:
            pass
        upstream.close()
        conn.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--target', required=True)
    ap.add_argument('--port', type=int, default=0)
    ap.add_argument('--tls-cert', default='')
    ap.add_argument('--tls-key', default='')
    ap.add_argument('--ping', action='store_true')
    ap.add_argument('--bad-accept', action='store_true')
    ap.add_argument('--report', default='')
    args = ap.parse_args()
    relay = Relay(args)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(('127.0.0.1', args.port))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=relay.serve, args=(conn,), daemon=True).start()


if __name__ == '__main__':
    sys.exit(main())
