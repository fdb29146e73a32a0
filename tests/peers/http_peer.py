#!/usr/bin/python3
"""HTTP test peer for the kit's HTTP client (Python standard library only).

Binds a free loopback port (port 0), prints the port on the first line of
standard output and serves until killed. The request path picks the behaviour:

  /digest?alg=MD5|MD5-sess|SHA-256|SHA-256-sess&qop=auth|none|auth-int,auth
                      Digest authentication (RFC 7616); 200 with the nonce count
  /basic              Basic authentication
  /basic-then-digest  401 offering Basic first and Digest second
  /always401          401 whatever the credentials
  /html               200 with an HTML login page
  /chunked            200 with a chunked body (extensions and a trailer)
  /close              200 without Content-Length, body ends when the peer closes
  /jpeg-close         as /close with image/jpeg
  /slow?delay=MS&head=0|1
                      waits MS before the body (head=1) or before anything
  /length?n=N         200 with an N-byte body and Content-Length
  /cut?announce=N&send=M
                      announces N bytes, sends M, closes
  /segments           head and a 300-byte body in three writes with pauses
  /echo-head          200 whose text body is the request head as received
  /sni                200 whose text body is the server name the TLS client sent

With --tls CERT KEY the peer speaks HTTPS.
"""

import argparse
import base64
import hashlib
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SOAP_BODY = (b'<?xml version="1.0" encoding="UTF-8"?>'
             b'<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope">'
             b'<s:Body><Reply>ok</Reply></s:Body></s:Envelope>')


def hash_hex(alg, text):
    name = 'sha256' if alg.upper().startswith('SHA-256') else 'md5'
    return hashlib.new(name, text.encode()).hexdigest()


def parse_auth_params(text):
    """Name/value pairs of a Digest credentials list (quoted or plain values)."""
    params = {}
    i = 0
    while i < len(text):
        while i < len(text) and text[i] in ' ,\t':
            i += 1
        eq = text.find('=', i)
        if eq < 0:
            break
        name = text[i:eq].strip()
        i = eq + 1
        if i < len(text) and text[i] == '"':
            # A quoted-string (RFC 9110 5.6.4): a backslash takes the next character as it is.
            value = []
            j = i + 1
            while j < len(text) and text[j] != '"':
                if text[j] == '\\' and j + 1 < len(text):
                    j += 1
                value.append(text[j])
                j += 1
            if j >= len(text):
                break
            params[name] = ''.join(value)
            i = j + 1
        else:
            end = text.find(',', i)
            end = len(text) if end < 0 else end
            params[name] = text[i:end].strip()
            i = end
    return params


class Peer(BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    server_version = 'KitTestPeer/1.0'

    def log_message(self, fmt, *args):
        pass

    # -- helpers
    def raw(self, data):
        self.wfile.write(data)
        self.wfile.flush()

    def reply(self, status, body=b'', ctype='application/soap+xml; charset=utf-8', extra=()):
        head = 'HTTP/1.1 %d %s\r\n' % (status, self.responses.get(status, ('X',))[0])
        head += 'Content-Type: %s\r\nContent-Length: %d\r\nConnection: close\r\n' % (ctype, len(body))
        for line in extra:
            head += line + '\r\n'
        self.raw(head.encode() + b'\r\n' + body)
        self.close_connection = True

    def challenge(self, lines):
        self.reply(401, b'<html>401</html>', 'text/html', ['WWW-Authenticate: ' + l for l in lines])

    def read_body(self):
        n = int(self.headers.get('Content-Length', '0') or 0)
        return self.rfile.read(n) if n > 0 else b''

    # -- authentication
    def check_digest(self, alg, qop):
        auth = self.headers.get('Authorization', '')
        if not auth.lower().startswith('digest '):
            return None
        p = parse_auth_params(auth[7:])
        for key in ('username', 'realm', 'nonce', 'uri', 'response'):
            if key not in p:
                return None
        if p['nonce'] not in self.server.nonces or p['username'] != self.server.user:
            return None
        if p['uri'] != self.path:
            return None
        ha1 = hash_hex(alg, '%s:%s:%s' % (p['username'], p['realm'], self.server.password))
        if alg.lower().endswith('-sess'):
            ha1 = hash_hex(alg, '%s:%s:%s' % (ha1, p['nonce'], p.get('cnonce', '')))
        ha2 = hash_hex(alg, '%s:%s' % (self.command, p['uri']))
        if p.get('qop'):
            expect = hash_hex(alg, ':'.join([ha1, p['nonce'], p.get('nc', ''), p.get('cnonce', ''), p['qop'], ha2]))
        else:
            expect = hash_hex(alg, '%s:%s:%s' % (ha1, p['nonce'], ha2))
        if expect != p['response']:
            return None
        if qop == 'none' and ('qop' in p or 'nc' in p or 'cnonce' in p):
            return None
        return p

    def digest_challenge(self, alg, qop):
        nonce = base64.b64encode(os.urandom(18)).decode()
        self.server.nonces.add(nonce)
        line = 'Digest realm="kit-peer", nonce="%s", opaque="op4que"' % nonce
        if qop != 'none':
            line += ', qop="%s"' % qop
        if alg:
            line += ', algorithm=%s' % alg
        return line

    def check_basic(self):
        auth = self.headers.get('Authorization', '')
        if not auth.startswith('Basic '):
            return False
        try:
            user, _, password = base64.b64decode(auth[6:]).decode().partition(':')
        except Exception:
            return False
        return user == self.server.user and password == self.server.password

    # -- dispatch
    def handle_any(self):
        self.read_body()
        url = urllib.parse.urlsplit(self.path)
        q = dict(urllib.parse.parse_qsl(url.query))
        route = url.path
        self.server.log.append((self.command, self.path, self.headers.get('Authorization', '')))

        if route == '/digest':
            alg = q.get('alg', 'MD5')
            qop = q.get('qop', 'auth')
            p = self.check_digest(alg, qop)
            if p is None:
                self.challenge([self.digest_challenge(alg, qop)])
            else:
                body = ('<ok nc="%s" alg="%s"/>' % (p.get('nc', ''), p.get('algorithm', ''))).encode()
                self.reply(200, body, 'text/xml')
        elif route == '/basic':
            if self.check_basic():
                self.reply(200, SOAP_BODY)
            else:
                self.challenge(['Basic realm="kit-peer"'])
        elif route == '/basic-then-digest':
            p = self.check_digest('MD5', 'auth')
            if p is None:
                self.challenge(['Basic realm="kit-peer"', self.digest_challenge('MD5', 'auth')])
            else:
                self.reply(200, b'<ok kind="digest"/>', 'text/xml')
        elif route == '/always401':
            self.challenge([self.digest_challenge('MD5', 'auth')])
        elif route == '/html':
            self.reply(200, b'<!DOCTYPE html><html><head><title>Login</title></head>'
                            b'<body><form>user <input name="u"></form></body></html>', 'text/html')
        elif route == '/chunked':
            self.raw(b'HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\n'
                     b'Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n')
            pieces = [SOAP_BODY[:10], SOAP_BODY[10:100], SOAP_BODY[100:]]
            for i, piece in enumerate(pieces):
                ext = b';name=value' if i == 1 else b''
                self.raw(b'%x%s\r\n%s\r\n' % (len(piece), ext, piece))
                time.sleep(0.02)
            self.raw(b'0\r\nX-Trailer: done\r\n\r\n')
            self.close_connection = True
        elif route in ('/close', '/jpeg-close'):
            ctype = b'image/jpeg' if route == '/jpeg-close' else b'application/soap+xml'
            self.raw(b'HTTP/1.1 200 OK\r\nContent-Type: ' + ctype + b'\r\nConnection: close\r\n\r\n')
            time.sleep(0.05)
            body = SOAP_BODY * 40
            for start in range(0, len(body), 1000):
                self.raw(body[start:start + 1000])
                time.sleep(0.005)
            self.close_connection = True
        elif route == '/slow':
            delay = int(q.get('delay', '2000')) / 1000.0
            if q.get('head', '0') == '1':
                self.raw(b'HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 4\r\n\r\n')
            time.sleep(delay)
            try:
                if q.get('head', '0') == '1':
                    self.raw(b'late')
                else:
                    self.reply(200, b'late', 'text/xml')
            except OSError:
                pass
            self.close_connection = True
        elif route == '/length':
            n = int(q.get('n', '0'))
            alphabet = bytes(range(65, 91))
            self.reply(200, (alphabet * (n // 26 + 1))[:n], 'application/octet-stream')
        elif route == '/cut':
            announce = int(q.get('announce', '0'))
            send = int(q.get('send', '0'))
            self.raw(b'HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n'
                     b'Content-Length: %d\r\nConnection: close\r\n\r\n' % announce)
            self.raw(b'x' * send)
            self.close_connection = True
        elif route == '/segments':
            body = b'<' + b'b' * 298 + b'>'
            data = (b'HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 300\r\n'
                    b'Connection: close\r\n\r\n' + body)
            for part in (data[:30], data[30:150], data[150:]):
                self.raw(part)
                time.sleep(0.05)
            self.close_connection = True
        elif route == '/sni':
            self.reply(200, (self.server.last_sni or '').encode(), 'text/plain')
        elif route == '/echo-head':
            head = self.requestline + '\r\n' + ''.join('%s: %s\r\n' % kv for kv in self.headers.items())
            self.reply(200, head.encode(), 'text/plain')
        else:
            self.reply(404, b'not found', 'text/plain')

    def handle_guarded(self):
        try:
            self.handle_any()
        except (ConnectionError, BrokenPipeError, ssl.SSLError):
            # The client gave up first (limits, time-outs): nothing to report.
            self.close_connection = True

    do_GET = handle_guarded
    do_POST = handle_guarded


class PeerServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--user', default='admin')
    parser.add_argument('--password', default='secret')
    parser.add_argument('--ipv6', action='store_true')
    parser.add_argument('--tls', nargs=2, metavar=('CERT', 'KEY'))
    args = parser.parse_args()

    if args.ipv6:
        PeerServer.address_family = socket.AF_INET6
    server = PeerServer(('::1' if args.ipv6 else '127.0.0.1', 0), Peer)
    server.user = args.user
    server.password = args.password
    server.nonces = set()
    server.log = []
    server.last_sni = None
    if args.tls:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.tls[0], args.tls[1])

        def remember_sni(sslobj, name, context):
            server.last_sni = name
        ctx.sni_callback = remember_sni
        server.socket = ctx.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)

    sys.stdout.write('%d\n' % server.server_address[1])
    sys.stdout.flush()
    try:
        server.serve_forever(poll_interval=0.1)
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
