"""HTTP side of the camera simulator: SOAP dispatch on the SOAPAction,
authentication modes, fault modes, the request log and the snapshot and
upload endpoints.

Control (tests): POST /sim/control with a JSON object; keys:
  auth       "none" | "wsse" | "digest" | "basic"
  fault      null | "html" | "fault:<Subcode>" | "401loop" | "slow:<ms>" | "close"
  fault_count  how many SOAP requests the fault hits (default: all)
  generic    true: answer an operation that has no handler with an empty
             <Name>Response instead of ter:ActionNotSupported
  echo       true: answer every well-formed request with an empty <Name>Response
             (sweeps over the whole operation table)
  refuse     list of [operation, token]: such a request naming that token (in any
             element) gets a ter:InvalidArgVal fault
  rtsp_url   the stream address handed out from now on
  replay_url the replay address handed out from now on
  clock_reply  what GetSystemDateAndTime holds: "utc", "local", "none" or "bad"
  snapshot_query  query parameters added to the snapshot address ("a=1&b=2")
  backup_uri   false: GetSystemUris offers no backup address
  snapshot_file  path of a JPEG the snapshot address serves from now on ("" or null:
             the built-in bytes)
  fault_ops    {operation: fault value}: only that operation answers with the fault
             (fault_ops.py)
  raw          {operation: reply}: the children of that operation's response, sent
             as given ("tr2:GetOSDs" names one service's, "GetOSDs" any)
Service modules add keys of their own through registry.CONTROL_HOOKS (the
event service's are listed in events.py).

State (tests): GET /sim/state answers a JSON object of the sections service
modules register in registry.STATE_SECTIONS (what the client set or asked for);
"uploads" lists the length and SHA-256 of each file posted to /upload.
"""

import hashlib
import json
import threading
import time
import xml.etree.ElementTree as ET
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from . import auth, fault_ops, registry, soap

SNAPSHOT = (b'\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00'
            + bytes(range(256)) * 4 + b'\xff\xd9')
HTML_PAGE = (b'<!DOCTYPE html><html><head><title>Camera login</title></head>'
             b'<body><form>user <input name="u"></form></body></html>')
ANONYMOUS_ACTIONS = {'http://www.onvif.org/ver10/device/wsdl/GetSystemDateAndTime'}


def snapshot_bytes(st):
    """The snapshot_file's bytes when one is set and readable, else the built-in ones."""
    path = getattr(st, 'snapshot_file', None)
    if path:
        try:
            with open(path, 'rb') as f:
                return f.read()
        except OSError:
            pass
    return SNAPSHOT


def _uploads_state(server):
    return [{'length': len(d), 'sha256': hashlib.sha256(d).hexdigest()} for d in server.state.uploads]


registry.STATE_SECTIONS['uploads'] = _uploads_state


class SimServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, state, auth_mode, log_path):
        super().__init__(address, Handler)
        self.state = state
        self.auth_mode = auth_mode
        self.fault = None
        self.fault_count = None
        self.generic = False
        self.echo = False
        self.nonces = set()
        self.wsse_nonces = set()
        self.log_path = log_path
        self.log_lock = threading.Lock()

    def write_log(self, entry):
        if not self.log_path:
            return
        entry.setdefault('t', time.time())
        with self.log_lock, open(self.log_path, 'a', encoding='utf-8') as f:
            f.write(json.dumps(entry) + '\n')

    def take_fault(self):
        with self.log_lock:
            if self.fault is None:
                return None
            if self.fault_count is not None:
                if self.fault_count <= 0:
                    return None
                self.fault_count -= 1
            return self.fault


class Handler(BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    server_version = 'VextoraOnvifSim/1.0'

    def log_message(self, fmt, *args):
        pass

    def send(self, status, body, ctype='application/soap+xml; charset=utf-8', extra=()):
        head = 'HTTP/1.1 %d %s\r\n' % (status, self.responses.get(status, ('X',))[0])
        head += 'Content-Type: %s\r\nContent-Length: %d\r\nConnection: close\r\n' % (ctype, len(body))
        for line in extra:
            head += line + '\r\n'
        self.wfile.write(head.encode() + b'\r\n' + body)
        self.wfile.flush()
        self.close_connection = True

    def read_body(self):
        n = int(self.headers.get('Content-Length', '0') or 0)
        return self.rfile.read(n) if n > 0 else b''

    def soap_action(self):
        ctype = self.headers.get('Content-Type', '')
        for part in ctype.split(';'):
            name, _, value = part.strip().partition('=')
            if name.lower() == 'action':
                return value.strip('"')
        return self.headers.get('SOAPAction', '').strip('"')

    def http_auth_ok(self, mode):
        st = self.server.state
        if mode == 'digest':
            return auth.check_digest(self.headers, self.command, self.path, st.user, st.password, self.server.nonces)
        if mode == 'basic':
            return auth.check_basic(self.headers, st.user, st.password)
        return True

    def challenge(self, mode):
        line = 'Basic realm="onvif-sim"' if mode == 'basic' else auth.digest_challenge(self.server.nonces)
        self.send(401, b'<html><body>401 Unauthorized</body></html>', 'text/html', ['WWW-Authenticate: ' + line])

    def log_entry(self, body, action, **more):
        entry = {'method': self.command, 'path': self.path, 'action': action,
                 'headers': dict(self.headers.items()), 'body': body.decode('utf-8', 'replace')}
        entry.update(more)
        self.server.write_log(entry)

    # -- SOAP
    def handle_soap(self):
        body = self.read_body()
        action = self.soap_action()
        wellformed, op_name, root, header, op = True, '', None, None, None
        try:
            root, header, op = soap.parse(body)
            op_name = soap.local(op.tag) if op is not None else ''
        except (ET.ParseError, ValueError):
            wellformed = False
        self.log_entry(body, action, op=op_name, wellformed=wellformed)

        if self.answer_fault(self.server.take_fault()):
            return
        if self.answer_fault(fault_ops.fault_for(self.server, op_name)):
            return

        mode = self.server.auth_mode
        if mode in ('digest', 'basic') and not self.http_auth_ok(mode):
            return self.challenge(mode)
        if not wellformed:
            return self.reply_fault(soap.Fault('ter:WellFormed', 'request is not a well-formed SOAP 1.2 envelope'))
        st = self.server.state
        if mode == 'wsse' and action not in ANONYMOUS_ACTIONS:
            why = auth.check_wsse(header, st.user, st.password, self.server.wsse_nonces, st.now())
            if why is not None:
                return self.reply_fault(soap.Fault('ter:NotAuthorized', 'Sender not authorized (%s)' % why))

        found = registry.find(action)
        if found is None or self.server.echo:
            if (self.server.generic or self.server.echo) and op_name:
                ns = op.tag[1:].split('}')[0]
                return self.send(200, soap.envelope('<ns:%sResponse xmlns:ns="%s"/>' % (op_name, ns)))
            return self.reply_fault(soap.Fault('ter:ActionNotSupported', 'unknown action %s' % action,
                                               code='env:Receiver', status=500))
        svc, name, fn = found
        if svc.offered_as not in st.offered:
            return self.reply_fault(soap.Fault('ter:ActionNotSupported', 'the camera has no %s service' % svc.offered_as,
                                               code='env:Receiver', status=500))
        if op_name != name:
            return self.reply_fault(soap.Fault('ter:InvalidArgVal', 'body %s does not match action %s' % (op_name, name)))
        with st.lock:
            refused = [t for o, t in st.refusals if o == name and t in {(e.text or '').strip() for e in op.iter()}]
        if refused:
            return self.reply_fault(soap.Fault('ter:InvalidArgVal', '%s refused for %s' % (name, refused[0])))
        raw = getattr(st, 'raw', None) or {}
        canned = raw.get('%s:%s' % (svc.prefix, name), raw.get(name))
        try:
            with st.lock:
                inner = canned if canned is not None else fn(st, op, {'path': self.path, 'header': header,
                                                                      'log': self.server.write_log})
        except soap.Fault as f:
            return self.reply_fault(f)
        xml = '<%s:%sResponse>%s</%s:%sResponse>' % (svc.prefix, name, inner or '', svc.prefix, name)
        self.send(200, soap.envelope(xml))

    def answer_fault(self, fault):
        """Answers a simulated fault; False when the request goes on (none, or after a slow one)."""
        if fault == 'close':
            self.close_connection = True
            return True
        if fault is not None and fault.startswith('slow:'):
            time.sleep(int(fault[5:]) / 1000.0)
        if fault == '401loop':
            self.challenge('digest')
            return True
        if fault == 'html':
            self.send(200, HTML_PAGE, 'text/html')
            return True
        if fault is not None and fault.startswith('fault:'):
            sub = fault[6:]
            self.reply_fault(soap.Fault('ter:' + sub if ':' not in sub else sub, 'Simulated fault %s' % sub))
            return True
        return False

    def reply_fault(self, fault):
        self.send(fault.status, soap.envelope(soap.fault_xml(fault)))

    # -- other endpoints
    def file_auth(self):
        mode = self.server.auth_mode
        mode = mode if mode in ('basic', 'none') else 'digest'
        if not self.http_auth_ok(mode):
            self.challenge(mode)
            return False
        return True

    def handle_any(self):
        path = self.path.split('?', 1)[0]
        if self.command == 'POST' and path == '/sim/control':
            cfg = json.loads(self.read_body() or b'{}')
            with self.server.log_lock:
                if 'auth' in cfg:
                    self.server.auth_mode = cfg['auth']
                if 'fault' in cfg:
                    self.server.fault = cfg['fault']
                    self.server.fault_count = cfg.get('fault_count')
                if 'generic' in cfg:
                    self.server.generic = bool(cfg['generic'])
                if 'echo' in cfg:
                    self.server.echo = bool(cfg['echo'])
                if 'refuse' in cfg:
                    self.server.state.refusals = [tuple(r) for r in cfg['refuse']]
                for key in ('rtsp_url', 'replay_url', 'clock_reply', 'snapshot_query', 'backup_uri', 'snapshot_file',
                            'raw'):
                    if key in cfg:
                        setattr(self.server.state, key, cfg[key])
            registry.apply_control(self.server, cfg)
            return self.send(200, b'{"ok":true}', 'application/json')
        if self.command == 'GET' and path == '/sim/state':
            body = json.dumps(registry.state_report(self.server), sort_keys=True).encode()
            return self.send(200, body, 'application/json')
        if self.command == 'GET' and path.startswith('/snapshot'):
            self.log_entry(b'', '')
            if self.file_auth():
                self.send(200, snapshot_bytes(self.server.state), 'image/jpeg')
            return
        if self.command == 'GET' and path == '/missing':
            self.log_entry(b'', '')
            return self.send(404, b'not found', 'text/plain')
        if self.command == 'POST' and path.startswith('/upload'):
            data = self.read_body()
            self.log_entry(b'', '', length=len(data), sha256=hashlib.sha256(data).hexdigest())
            if self.file_auth():
                self.server.state.uploads.append(data)
                self.send(200, b'', 'text/plain')
            return
        if self.command == 'POST':
            return self.handle_soap()
        self.log_entry(b'', '')
        self.send(404, b'not found', 'text/plain')

    def handle_guarded(self):
        try:
            self.handle_any()
        except (ConnectionError, BrokenPipeError):
            self.close_connection = True

    do_GET = handle_guarded
    do_POST = handle_guarded
