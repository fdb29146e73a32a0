"""Authentication checks: WS-Security UsernameToken digest, HTTP Digest and Basic."""

import base64
import calendar
import hashlib
import os
import sys
import time

from . import soap

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from http_peer import hash_hex, parse_auth_params  # noqa: E402  (shared Digest helpers)

CREATED_WINDOW_S = 300


def check_wsse(header, user, password, seen_nonces, now=None):
    """None when the UsernameToken is valid, else the reason it is not. now: the
    camera clock the Created time is held against (default: the host's)."""
    sec = soap.child(header, 'Security')
    token = soap.child(sec, 'UsernameToken')
    if token is None:
        return 'no UsernameToken'
    name = soap.text(token, 'Username')
    pw_elem = soap.child(token, 'Password')
    nonce_b64 = soap.text(token, 'Nonce')
    created = soap.text(token, 'Created')
    if name != user:
        return 'unknown user'
    if pw_elem is None or not (pw_elem.get('Type', '')).endswith('#PasswordDigest'):
        return 'not a password digest'
    try:
        nonce = base64.b64decode(nonce_b64, validate=True)
        when = calendar.timegm(time.strptime(created.replace('.000', ''), '%Y-%m-%dT%H:%M:%SZ'))
    except (ValueError, TypeError):
        return 'bad nonce or created time'
    if abs((time.time() if now is None else now) - when) > CREATED_WINDOW_S:
        return 'created time out of range'
    digest = base64.b64encode(hashlib.sha1(nonce + created.encode() + password.encode()).digest()).decode()
    if digest != (pw_elem.text or '').strip():
        return 'wrong digest'
    if nonce_b64 in seen_nonces:
        return 'nonce replayed'
    seen_nonces.add(nonce_b64)
    return None


def check_digest(headers, method, uri, user, password, nonces):
    auth = headers.get('Authorization', '')
    if not auth.lower().startswith('digest '):
        return False
    p = parse_auth_params(auth[7:])
    if any(k not in p for k in ('username', 'realm', 'nonce', 'uri', 'response')):
        return False
    if p['nonce'] not in nonces or p['username'] != user or p['uri'] != uri:
        return False
    alg = p.get('algorithm', 'MD5')
    ha1 = hash_hex(alg, '%s:%s:%s' % (p['username'], p['realm'], password))
    ha2 = hash_hex(alg, '%s:%s' % (method, p['uri']))
    if p.get('qop'):
        expect = hash_hex(alg, ':'.join([ha1, p['nonce'], p.get('nc', ''), p.get('cnonce', ''), p['qop'], ha2]))
    else:
        expect = hash_hex(alg, '%s:%s:%s' % (ha1, p['nonce'], ha2))
    return expect == p['response']


def digest_challenge(nonces):
    nonce = base64.b64encode(os.urandom(18)).decode()
    nonces.add(nonce)
    return 'Digest realm="onvif-sim", qop="auth", nonce="%s", algorithm=MD5' % nonce


def check_basic(headers, user, password):
    auth = headers.get('Authorization', '')
    if not auth.startswith('Basic '):
        return False
    try:
        u, _, p = base64.b64decode(auth[6:]).decode().partition(':')
    except (ValueError, UnicodeDecodeError):
        return False
    return u == user and p == password
