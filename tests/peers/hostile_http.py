#!/usr/bin/python3
"""Hostile HTTP peer: a camera that answers every request in one bad way.

Binds a free loopback port (port 0), prints the port on the first line of
standard output and serves until killed. `--mode NAME` picks the behaviour for
every request (the names are the keys of MODES below); `--log FILE` appends one
JSON line per request with its request line and Authorization header, so a test
can check that no password went out in clear.
"""

import argparse
import json
import socket
import socketserver
import sys
import threading
import time

SOAP_OK = (b'<?xml version="1.0" encoding="UTF-8"?>'
           b'<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope">'
           b'<s:Body><Reply>ok</Reply></s:Body></s:Envelope>')

# Bytes a flood sends at most, so a peer left running cannot fill the machine.
FLOOD_CAP = 256 * 1024 * 1024


def head(status, lines=(), length=None):
    text = 'HTTP/1.1 %s\r\n' % status
    for line in lines:
        text += line + '\r\n'
    if length is not None:
        text += 'Content-Length: %d\r\n' % length
    return (text + 'Connection: close\r\n\r\n').encode()


def challenge(value):
    lines = ['Content-Type: text/plain']
    if value is not None:
        lines.append('WWW-Authenticate: ' + value)
    return head('401 Unauthorized', lines, 0)


def soap(body):
    return head('200 OK', ['Content-Type: application/soap+xml; charset=utf-8'], len(body)) + body


def flood(sock, first, unit, delay=0.0):
    """Sends first, then unit over and over until the client goes or the cap."""
    sock.sendall(first)
    sent = 0
    while sent < FLOOD_CAP:
        sock.sendall(unit)
        sent += len(unit)
        if delay:
            time.sleep(delay)


def trickle(sock, data, delay):
    for i in range(len(data)):
        sock.sendall(data[i:i + 1])
        time.sleep(delay)


def nested_xml(depth):
    return (b'<?xml version="1.0"?><s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body>' +
            b'<a>' * depth + b'x' + b'</a>' * depth + b'</s:Body></s:Envelope>')


def attribute_flood(count):
    attrs = b''.join(b' a%d="v"' % i for i in range(count))
    return (b'<?xml version="1.0"?><s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body>'
            b'<r' + attrs + b'/></s:Body></s:Envelope>')


CHUNKED = head('200 OK', ['Content-Type: application/soap+xml', 'Transfer-Encoding: chunked'])

# Mode name -> what the peer does with the connection after reading a request.
MODES = {
    'ok': lambda s: s.sendall(soap(SOAP_OK)),
    # Accepts and reads the request, then never answers until the client goes.
    'silent': lambda s: s.recv(1),
    # 401 challenges no client can answer with Digest: none may be answered in clear.
    '401-none': lambda s: s.sendall(challenge(None)),
    '401-garbage': lambda s: s.sendall(challenge('xyzzy !!"')),
    '401-sha512': lambda s: s.sendall(challenge('Digest realm="cam", nonce="abc", algorithm=SHA-512')),
    '401-bare-digest': lambda s: s.sendall(challenge('Digest')),
    '401-unterminated': lambda s: s.sendall(challenge('Digest realm="cam, nonce="abc')),
    '401-basic': lambda s: s.sendall(challenge('Basic realm="cam"')),
    # Framing that never ends or is wrong.
    'trailer-flood': lambda s: flood(s, CHUNKED + b'5\r\nhello\r\n0\r\n', b'X-Flood: ' + b'a' * 100 + b'\r\n'),
    'endless-chunks': lambda s: flood(s, CHUNKED, b'400\r\n' + b'c' * 1024 + b'\r\n'),
    'endless-headers': lambda s: flood(s, b'HTTP/1.1 200 OK\r\n', b'X-More: ' + b'h' * 100 + b'\r\n'),
    'trickle-head': lambda s: trickle(s, b'HTTP/1.1 200 OK\r\nX-Slow: ' + b's' * 4000, 0.1),
    'trickle-body': lambda s: (s.sendall(head('200 OK', ['Content-Type: text/xml'], 100000)),
                               trickle(s, b'b' * 100000, 0.1)),
    'huge-length': lambda s: s.sendall(head('200 OK', ['Content-Type: text/xml'], 99999999999)),
    'negative-length': lambda s: s.sendall(head('200 OK', ['Content-Type: text/xml', 'Content-Length: -5'])),
    'bad-chunk-size': lambda s: s.sendall(CHUNKED + b'zz\r\nhello\r\n0\r\n\r\n'),
    'no-status-line': lambda s: s.sendall(b'garbage that is not http at all\r\n\r\n'),
    # Replies whose XML is bad in ways a parser must survive.
    'truncated-xml': lambda s: s.sendall(soap(SOAP_OK[:len(SOAP_OK) // 2])),
    'nested-xml': lambda s: s.sendall(soap(nested_xml(200000))),
    'attribute-flood': lambda s: s.sendall(soap(attribute_flood(100000))),
}


class Handler(socketserver.BaseRequestHandler):
    def read_request(self):
        data = b''
        while b'\r\n\r\n' not in data:
            piece = self.request.recv(4096)
            if not piece:
                return None
            data += piece
            if len(data) > 1 << 20:
                return None
        head_text, _, rest = data.partition(b'\r\n\r\n')
        lines = head_text.decode('latin-1').split('\r\n')
        fields = {}
        for line in lines[1:]:
            name, _, value = line.partition(':')
            fields[name.strip().lower()] = value.strip()
        length = int(fields.get('content-length', '0') or 0)
        while len(rest) < length:
            piece = self.request.recv(65536)
            if not piece:
                break
            rest += piece
        return lines[0], fields

    def handle(self):
        request = self.read_request()
        if request is None:
            return
        line, fields = request
        self.server.record({'request': line, 'authorization': fields.get('authorization', '')})
        try:
            MODES[self.server.mode](self.request)
        except OSError:
            pass  # the client gave up first: what the mode is for


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, mode, log_path):
        super().__init__(('127.0.0.1', 0), Handler)
        self.mode = mode
        self.log_path = log_path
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
    args = parser.parse_args()
    server = Server(args.mode, args.log)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == '__main__':
    sys.exit(main())
