#!/usr/bin/python3
"""Prints the requests wire_recorder.py kept in FOLDER, one block each, sorted.

  wire_requests.py FOLDER

What differs from run to run by design is replaced by a letter: WS-Security nonces,
creation times and digests, RTSP session ids, tunnel cookies, SSRCs and client ports.
Sorting takes away the order in which parallel connections were made.
"""

import os
import re
import sys

REQUEST_LINE = re.compile(
    r'(?=(?:GET|POST|OPTIONS|DESCRIBE|SETUP|PLAY|PAUSE|TEARDOWN|GET_PARAMETER|SET_PARAMETER)'
    r' \S+ (?:HTTP|RTSP)/1\.[01]\r\n)')
VARYING = [
    (re.compile(r'(<[^>]*Nonce[^>]*>)[^<]*'), r'\1N'),
    (re.compile(r'(<[^>]*Created[^>]*>)[^<]*'), r'\1T'),
    (re.compile(r'(<[^>]*Password[^>]*>)[^<]*'), r'\1P'),
    (re.compile(r'(Session: )[^\r\n;]*'), r'\1S'),
    (re.compile(r'(x-sessioncookie: )[^\r\n]*', re.I), r'\1C'),
    (re.compile(r'(ssrc=)[0-9A-Fa-f]+'), r'\1X'),
    (re.compile(r'(client_port=)\d+-\d+'), r'\1P'),
]


def main():
    folder = sys.argv[1]
    requests = []
    for name in sorted(os.listdir(folder)):
        if not re.fullmatch(r'\d+-\d+', name):
            continue
        with open(os.path.join(folder, name), 'rb') as f:
            text = f.read().decode('latin-1')
        for pattern, letter in VARYING:
            text = pattern.sub(letter, text)
        port = name.split('-')[0]
        requests += [port + ' ' + part for part in REQUEST_LINE.split(text) if part.strip()]
    for request in sorted(requests):
        print(request.replace('\r\n', '\\r\\n\n'), end='\n=====\n')


if __name__ == '__main__':
    main()
