"""SOAP 1.2 envelopes, faults and request-reading helpers."""

import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

NS = {
    's': 'http://www.w3.org/2003/05/soap-envelope',
    'tt': 'http://www.onvif.org/ver10/schema',
    'ter': 'http://www.onvif.org/ver10/error',
    'wsse': 'http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd',
    'wsu': 'http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd',
    'wsa': 'http://www.w3.org/2005/08/addressing',
    'wsnt': 'http://docs.oasis-open.org/wsn/b-2',
    'tds': 'http://www.onvif.org/ver10/device/wsdl',
    'trt': 'http://www.onvif.org/ver10/media/wsdl',
    'tr2': 'http://www.onvif.org/ver20/media/wsdl',
    'tptz': 'http://www.onvif.org/ver20/ptz/wsdl',
    'timg': 'http://www.onvif.org/ver20/imaging/wsdl',
    'tev': 'http://www.onvif.org/ver10/events/wsdl',
    'tan': 'http://www.onvif.org/ver20/analytics/wsdl',
    'pt': 'http://www.onvif.org/ver10/pacs',
    'tac': 'http://www.onvif.org/ver10/accesscontrol/wsdl',
    'tdc': 'http://www.onvif.org/ver10/doorcontrol/wsdl',
    'tcr': 'http://www.onvif.org/ver10/credential/wsdl',
    'tar': 'http://www.onvif.org/ver10/accessrules/wsdl',
    'tsc': 'http://www.onvif.org/ver10/schedule/wsdl',
    'tth': 'http://www.onvif.org/ver10/thermal/wsdl',
    'trc': 'http://www.onvif.org/ver10/recording/wsdl',
    'tse': 'http://www.onvif.org/ver10/search/wsdl',
    'trp': 'http://www.onvif.org/ver10/replay/wsdl',
    'trv': 'http://www.onvif.org/ver10/receiver/wsdl',
    'tmd': 'http://www.onvif.org/ver10/deviceIO/wsdl',
    'tpv': 'http://www.onvif.org/ver10/provisioning/wsdl',
}


class Fault(Exception):
    """A SOAP fault to answer with: code (env:Sender/Receiver), subcode, reason."""

    def __init__(self, subcode, reason, code='env:Sender', status=400):
        super().__init__(reason)
        self.code = code
        self.subcode = subcode
        self.reason = reason
        self.status = status


def envelope(body_xml, extra_ns=()):
    decl = ''.join(' xmlns:%s="%s"' % (p, u) for p, u in NS.items())
    return ('<?xml version="1.0" encoding="UTF-8"?>'
            '<env:Envelope xmlns:env="%s"%s><env:Body>%s</env:Body></env:Envelope>'
            % (NS['s'], decl, body_xml)).encode()


def fault_xml(fault):
    # "ter:InvalidArgVal/ter:NoRecording" nests one Subcode per level.
    levels = fault.subcode.split('/')
    subcodes = ''.join('<env:Subcode><env:Value>%s</env:Value>' % v for v in levels) + '</env:Subcode>' * len(levels)
    return ('<env:Fault><env:Code><env:Value>%s</env:Value>%s</env:Code><env:Reason><env:Text xml:lang="en">%s'
            '</env:Text></env:Reason></env:Fault>' % (fault.code, subcodes, escape(fault.reason)))


def local(tag):
    return tag.rsplit('}', 1)[-1] if isinstance(tag, str) else ''


def child(elem, name):
    """First child with local name name, or None."""
    if elem is None:
        return None
    for c in elem:
        if local(c.tag) == name:
            return c
    return None


def text(elem, *path, default=''):
    """Text of the descendant reached by local names, or default."""
    for name in path:
        elem = child(elem, name)
        if elem is None:
            return default
    return (elem.text or '').strip() if elem is not None else default


def parse(body_bytes):
    """(root, header, first body element); raises ET.ParseError or ValueError."""
    root = ET.fromstring(body_bytes)
    if local(root.tag) != 'Envelope' or root.tag.split('}')[0].strip('{') != NS['s']:
        raise ValueError('not a SOAP 1.2 envelope')
    header = child(root, 'Header')
    body = child(root, 'Body')
    if body is None:
        raise ValueError('no SOAP Body')
    op = next(iter(body), None)
    return root, header, op


def x(value):
    """Escapes text for an element."""
    return escape(str(value))
