#!/usr/bin/python3
"""WS-Discovery responder for tests: answers Probe messages on UDP 3702 with
ProbeMatches for one or several simulated devices, and sends Hello, Bye or
malformed datagrams when asked on standard input.

Run it inside a private network namespace. It prints "ready" once listening,
"probe ipv4" / "probe ipv6" for each Probe it answers, and "sent <command>"
after each command line it carried out:
  hello K    Hello of device K (1-based) to the groups
  bye K      Bye of device K to the groups
  garbage    malformed datagrams to the groups
  flood N    Hellos of devices 1 to N, each a new endpoint reference
  quit       exit
"""

import argparse
import os
import selectors
import socket
import struct
import sys
import time
import uuid

GROUP4 = "239.255.255.250"
GROUP6 = "ff02::c"
PORT = 3702

NS = ('xmlns:SOAP-ENV="http://www.w3.org/2003/05/soap-envelope" '
      'xmlns:wsa="http://schemas.xmlsoap.org/ws/2004/08/addressing" '
      'xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery" '
      'xmlns:dn="http://www.onvif.org/ver10/network/wsdl" '
      'xmlns:tds="http://www.onvif.org/ver10/device/wsdl"')
ACTION = "http://schemas.xmlsoap.org/ws/2005/04/discovery/"


def epr(k):
    return "urn:uuid:5f5a0000-0000-4000-8000-%012d" % k


def envelope(action, relates_to, body):
    relates = "<wsa:RelatesTo>%s</wsa:RelatesTo>" % relates_to if relates_to else ""
    return ('<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope %s><SOAP-ENV:Header>'
            "<wsa:MessageID>uuid:%s</wsa:MessageID>%s"
            "<wsa:To>urn:schemas-xmlsoap-org:ws:2005:04:discovery</wsa:To>"
            "<wsa:Action>%s%s</wsa:Action></SOAP-ENV:Header><SOAP-ENV:Body>%s"
            "</SOAP-ENV:Body></SOAP-ENV:Envelope>"
            % (NS, uuid.uuid4(), relates, ACTION, action, body))


class Devices:
    def __init__(self, args):
        self.args = args

    def xaddrs(self, k):
        port = self.args.port + k - 1 if self.args.port else 8000 + k
        parts = []
        if self.args.xaddr_host:
            parts.append("http://%s:%d/onvif/device_service" % (self.args.xaddr_host, port))
        if self.args.ipv6_xaddr:
            parts.append("http://[%s]:%d/onvif/device_service" % (self.args.ipv6_xaddr, port))
        return " ".join(parts)

    def scopes(self, k):
        items = ["onvif://www.onvif.org/type/video_encoder",
                 "onvif://www.onvif.org/name/Cam%d" % k,
                 "onvif://www.onvif.org/location/Lab%d" % k]
        items += ["onvif://www.onvif.org/extra/%d" % i for i in range(self.args.extra_scopes)]
        return " ".join(items)

    def fields(self, k):
        return ("<wsa:EndpointReference><wsa:Address>%s</wsa:Address></wsa:EndpointReference>"
                "<d:Types>dn:NetworkVideoTransmitter tds:Device</d:Types>"
                "<d:Scopes>%s</d:Scopes><d:XAddrs>%s</d:XAddrs>"
                "<d:MetadataVersion>%d</d:MetadataVersion>"
                % (epr(k), self.scopes(k), self.xaddrs(k), k))

    def matches(self, relates_to):
        ks = range(1, self.args.devices + 1)
        if self.args.split:
            groups = [[k] for k in ks]
        else:
            groups = [list(ks)]
        return [envelope("ProbeMatches", relates_to, "<d:ProbeMatches>%s</d:ProbeMatches>"
                         % "".join("<d:ProbeMatch>%s</d:ProbeMatch>" % self.fields(k) for k in g))
                .encode() for g in groups]

    def hello(self, k):
        return envelope("Hello", None, "<d:Hello>%s</d:Hello>" % self.fields(k)).encode()

    def bye(self, k):
        return envelope("Bye", None, "<d:Bye><wsa:EndpointReference><wsa:Address>%s</wsa:Address>"
                        "</wsa:EndpointReference></d:Bye>" % epr(k)).encode()


def garbage():
    """Datagrams a client must drop; none names a device of the set."""
    bad_match = ("<wsa:EndpointReference><wsa:Address>urn:uuid:bad-%s</wsa:Address>"
                 "</wsa:EndpointReference>%s")
    valid = envelope("ProbeMatches", None, "<d:ProbeMatches><d:ProbeMatch>%s</d:ProbeMatch>"
                     "</d:ProbeMatches>" % (bad_match % ("trunc", "<d:Types>dn:NetworkVideoTransmitter"
                                            "</d:Types><d:XAddrs>http://192.0.2.77:80/x</d:XAddrs>")))
    oversized = envelope("ProbeMatches", None, "<d:ProbeMatches><d:ProbeMatch>%s</d:ProbeMatch>"
                         "</d:ProbeMatches><!--%s-->" % (
                             bad_match % ("oversized", "<d:Types>dn:NetworkVideoTransmitter</d:Types>"
                                          "<d:XAddrs>http://192.0.2.78:80/x</d:XAddrs>"), "x" * 9000))
    return [
        b"",
        bytes(range(256)) * 4,
        valid[: len(valid) // 2].encode(),
        oversized.encode(),
        envelope("ProbeMatches", None, "<d:ProbeMatches><d:ProbeMatch>%s</d:ProbeMatch></d:ProbeMatches>"
                 % (bad_match % ("type", "<d:Types>dn:Toaster</d:Types>"
                                 "<d:XAddrs>http://192.0.2.79:80/x</d:XAddrs>"))).encode(),
        envelope("ProbeMatches", None, "<d:ProbeMatches><d:ProbeMatch>%s</d:ProbeMatch></d:ProbeMatches>"
                 % (bad_match % ("noxaddr", "<d:Types>dn:NetworkVideoTransmitter</d:Types>"))).encode(),
        envelope("Hello", None, "<d:Hello>%s</d:Hello>"
                 % (bad_match % ("badport", "<d:Types>dn:NetworkVideoTransmitter</d:Types>"
                                 "<d:XAddrs>http://192.0.2.80:0/x</d:XAddrs>"))).encode(),
        envelope("Bye", None, "<d:Bye></d:Bye>").encode(),
        ("<a>" * 6000).encode(),
        b"<?xml version='1.0'?><Envelope><Body><ProbeMatches><ProbeMatch>" + b"\xff\xfe" * 100,
    ]


def open_ipv4(addr):
    listen = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    listen.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listen.bind((GROUP4, PORT))
    mreq = socket.inet_aton(GROUP4) + socket.inet_aton(addr)
    listen.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreq)
    send = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    send.bind((addr, 0))
    send.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, socket.inet_aton(addr))
    return listen, send


def open_ipv6(ifname):
    index = socket.if_nametoindex(ifname)
    sock = socket.socket(socket.AF_INET6, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
    sock.bind(("::", PORT))
    mreq = socket.inet_pton(socket.AF_INET6, GROUP6) + struct.pack("@I", index)
    sock.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_JOIN_GROUP, mreq)
    sock.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_MULTICAST_IF, index)
    return sock, index


def message_id(data):
    text = data.decode("utf-8", "replace")
    start = text.find("uuid:")
    if start < 0:
        return None
    end = text.find("<", start)
    return text[start:end] if end > start else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ipv4", required=True, help="interface address to listen and send on")
    parser.add_argument("--ipv6-if", help="interface on which to answer IPv6 probes too")
    parser.add_argument("--devices", type=int, default=1)
    parser.add_argument("--xaddr-host", help="IPv4 host of the device addresses (default: --ipv4)")
    parser.add_argument("--ipv6-xaddr", help="IPv6 host added to the device addresses")
    parser.add_argument("--no-ipv4-xaddr", action="store_true")
    parser.add_argument("--port", type=int, default=0,
                        help="service port of device 1 (the camera simulator's), device K at PORT+K-1 "
                             "(default: 8000+K)")
    parser.add_argument("--extra-scopes", type=int, default=0)
    parser.add_argument("--split", action="store_true", help="one ProbeMatches per device")
    parser.add_argument("--garbage", action="store_true", help="malformed datagrams before each reply")
    args = parser.parse_args()
    if args.xaddr_host is None and not args.no_ipv4_xaddr:
        args.xaddr_host = args.ipv4
    devices = Devices(args)

    listen4, send4 = open_ipv4(args.ipv4)
    sock6 = None
    index6 = 0
    if args.ipv6_if:
        sock6, index6 = open_ipv6(args.ipv6_if)

    sel = selectors.DefaultSelector()
    sel.register(listen4, selectors.EVENT_READ, "ipv4")
    if sock6 is not None:
        sel.register(sock6, selectors.EVENT_READ, "ipv6")
    try:
        sel.register(sys.stdin, selectors.EVENT_READ, "stdin")
    except (PermissionError, ValueError):
        pass  # standard input is a plain file: no commands, answers only
    print("ready", flush=True)

    def to_groups(datagrams):
        for d in datagrams:
            send4.sendto(d, (GROUP4, PORT))
            if sock6 is not None:
                sock6.sendto(d, (GROUP6, PORT, 0, index6))

    def answer(sock, reply_sock, source, family, data):
        if b"/discovery/Probe<" not in data and b"Probe xmlns" not in data:
            return
        if b"ProbeMatches" in data:
            return
        if args.garbage:
            for d in garbage():
                reply_sock.sendto(d, source)
        for d in devices.matches(message_id(data)):
            reply_sock.sendto(d, source)
        print("probe " + family, flush=True)

    def run_command(words):
        if not words:
            return True
        cmd = words[0]
        k = int(words[1]) if len(words) > 1 else 1
        if cmd == "hello":
            to_groups([devices.hello(k)])
        elif cmd == "bye":
            to_groups([devices.bye(k)])
        elif cmd == "garbage":
            to_groups(garbage())
        elif cmd == "flood":
            for first in range(1, k + 1, 50):
                to_groups([devices.hello(j) for j in range(first, min(first + 50, k + 1))])
                time.sleep(0.05)  # paced, so a busy receiver drops none
        elif cmd == "quit":
            return False
        print("sent " + cmd, flush=True)
        return True

    pending = b""
    while True:
        for key, _ in sel.select():
            if key.data == "stdin":
                # Raw reads: a buffered readline would hide a second queued line
                # from the selector.
                chunk = os.read(sys.stdin.fileno(), 4096)
                if not chunk:
                    return
                pending += chunk
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    if not run_command(line.decode().split()):
                        return
            elif key.data == "ipv4":
                data, source = listen4.recvfrom(65536)
                answer(listen4, send4, source, "ipv4", data)
            else:
                data, source = sock6.recvfrom(65536)
                answer(sock6, sock6, source, "ipv6", data)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        pass
