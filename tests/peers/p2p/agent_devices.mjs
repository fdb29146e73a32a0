// The stand-in agent's cameras: "getDevList" is answered with "devlist" from the
// --devices file, and "soap" with "soapResp" after an HTTP POST to the camera on
// the agent's own network (the "p2p://" address read as "http://").
//
// --devices FILE      JSON array of "devlist" items as on the wire (uuid, name, xaddr
//                     "http://HOST:PORT/onvif/device_service", auth, profiles with
//                     "rtsp://p2p://<uuid>/<path>" addresses, ...)
// --devlist-mode M    300-profiles  the first camera advertises 300 profiles
//                     5000-items    5000 small cameras "cam-0000".."cam-4999" instead
//                     no-auth       the items lose their "auth"
//                     bad-types     the good list, then at once one whose first item
//                                   has a number as "uuid"
//                     bytes:N       one camera "cam-big" whose item is padded (a "note"
//                                   the client does not read) so the message is N bytes
// --soap-mode M       slow:MS       each reply waits MS milliseconds
//                     500-fault     each request is answered 500 with a SOAP fault
//                                   whose reason is "Simulated agent fault"
//                     huge          each request is answered 200 with a 150000-byte body
//                     empty         each request is answered 200 with an empty body
//                     bad-replies   before each true reply, five "soapResp" that must be
//                                   dropped (rid as text, rid 1e300, no rid, status 1e300
//                                   with a rid never issued, status as text)
//
// VX_AGENT_TRACE=FILE appends "<epoch ms> soap:<rid> <step>" per request to FILE, the
// steps being request, upstream-reply and reply-sent.
import fs from 'node:fs';
import http from 'node:http';

// One kept-alive connection per camera, as an agent in front of its cameras keeps.
const keepAlive = new http.Agent({ keepAlive: true, maxSockets: 4 });
const traceFile = process.env.VX_AGENT_TRACE || null;

function trace(rid, step) {
  if (traceFile === null) return;
  try {
    fs.appendFileSync(traceFile, `${(performance.timeOrigin + performance.now()).toFixed(1)} soap:${rid} ${step}\n`);
  } catch (e) {
    // tracing is best effort
  }
}
let devicesFile = null;
let devlistMode = '';
let soapMode = '';

// Takes one of these options at args[i]; the number of arguments used (0: not ours).
export function takeDeviceOption(args, i) {
  if (i + 1 >= args.length) return 0;
  if (args[i] === '--devices') devicesFile = args[i + 1];
  else if (args[i] === '--devlist-mode') devlistMode = args[i + 1];
  else if (args[i] === '--soap-mode') soapMode = args[i + 1];
  else return 0;
  return 2;
}

function fileItems() {
  if (devicesFile === null) return [];
  try {
    const items = JSON.parse(fs.readFileSync(devicesFile, 'utf8'));
    return Array.isArray(items) ? items : [];
  } catch (e) {
    process.stderr.write(`agent: cannot read ${devicesFile}: ${e.message}\n`);
    return [];
  }
}

function deviceLists() {
  let items = fileItems();
  if (devlistMode === '5000-items') {
    items = [];
    for (let n = 0; n < 5000; n++) items.push({ uuid: `cam-${String(n).padStart(4, '0')}`, xaddr: '127.0.0.1:1' });
  } else if (devlistMode === 'no-auth') {
    items = items.map((item) => {
      const copy = { ...item };
      delete copy.auth;
      return copy;
    });
  } else if (devlistMode === '300-profiles' && items.length > 0) {
    const uuid = items[0].uuid;
    const profiles = [];
    for (let n = 0; n < 300; n++) profiles.push({ uri: `rtsp://p2p://${uuid}/p${n}`, name: `p${n}`, token: `t${n}` });
    items = [{ ...items[0], profiles }, ...items.slice(1)];
  }
  const bytes = /^bytes:(\d+)$/.exec(devlistMode);
  if (bytes) {
    const item = { uuid: 'cam-big', name: 'Big', xaddr: '127.0.0.1:1', note: '' };
    const bare = JSON.stringify({ type: 'devlist', items: [item] }).length;
    item.note = 'x'.repeat(Math.max(0, Number.parseInt(bytes[1], 10) - bare));
    items = [item];
  }
  const lists = [{ type: 'devlist', items }];
  if (devlistMode === 'bad-types') lists.push({ type: 'devlist', items: [{ uuid: 5, name: 'wrong' }] });
  return lists;
}

const faultBody =
  '<?xml version="1.0" encoding="UTF-8"?>\n' +
  '<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" xmlns:ter="http://www.onvif.org/ver10/error">' +
  '<s:Body><s:Fault><s:Code><s:Value>s:Receiver</s:Value><s:Subcode><s:Value>ter:Action</s:Value></s:Subcode></s:Code>' +
  '<s:Reason><s:Text xml:lang="en">Simulated agent fault</s:Text></s:Reason></s:Fault></s:Body></s:Envelope>';

function hugeBody() {
  const head = '<?xml version="1.0" encoding="UTF-8"?>\n<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope"><s:Body><!--';
  const tail = '--></s:Body></s:Envelope>';
  return head + 'x'.repeat(150000 - head.length - tail.length) + tail;
}

function reply(dc, rid, status, body) {
  try {
    if (dc.isOpen()) dc.sendMessage(JSON.stringify({ type: 'soapResp', rid, status, body }));
    trace(rid, 'reply-sent');
  } catch (e) {
    process.stderr.write(`agent: soapResp not sent: ${e.message}\n`);
  }
}

// POSTs the request to the camera and hands back its status and body.
function forward(request, done) {
  let url;
  try {
    url = new URL(String(request.url).replace(/^p2p:\/\//, 'http://'));
  } catch (e) {
    done(400, '');
    return;
  }
  const body = Buffer.from(String(request.body || ''), 'utf8');
  const action = String(request.soapAction || '');
  const req = http.request(
    {
      host: url.hostname,
      port: url.port || 80,
      path: url.pathname + url.search,
      method: 'POST',
      agent: keepAlive,
      headers: {
        'Content-Type': `application/soap+xml; charset=utf-8${action ? `; action="${action}"` : ''}`,
        SOAPAction: `"${action}"`,
        'Content-Length': body.length,
      },
    },
    (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => done(res.statusCode || 0, Buffer.concat(chunks).toString('utf8')));
      res.on('error', () => done(502, ''));
    },
  );
  req.setTimeout(30000, () => req.destroy(new Error('timeout')));
  req.on('error', () => done(502, ''));
  req.end(body);
}

function soap(dc, request) {
  const rid = request.rid;
  trace(rid, 'request');
  if (soapMode === '500-fault') {
    reply(dc, rid, 500, faultBody);
    return;
  }
  if (soapMode === 'huge') {
    reply(dc, rid, 200, hugeBody());
    return;
  }
  if (soapMode === 'empty') {
    reply(dc, rid, 200, '');
    return;
  }
  if (soapMode === 'bad-replies') {
    const bad = [
      `{"type":"soapResp","rid":"${rid}","status":200,"body":"x"}`,
      `{"type":"soapResp","rid":1e300,"status":200,"body":"x"}`,
      '{"type":"soapResp","status":200,"body":"x"}',
      '{"type":"soapResp","rid":18446744073709551615,"status":1e300,"body":"x"}',
      `{"type":"soapResp","rid":${rid},"status":"200","body":"x"}`,
    ];
    for (const text of bad) {
      try {
        dc.sendMessage(text);
      } catch (e) {
        // closed
      }
    }
  }
  const slow = /^slow:(\d+)$/.exec(soapMode);
  const delayMs = slow ? Number.parseInt(slow[1], 10) : 0;
  forward(request, (status, body) => {
    trace(rid, 'upstream-reply');
    if (delayMs > 0) setTimeout(() => reply(dc, rid, status, body), delayMs);
    else reply(dc, rid, status, body);
  });
}

// Handles a control-channel message that is ours; false for any other.
export function handleDeviceMessage(dc, msg) {
  if (typeof msg !== 'string' || !msg.startsWith('{')) return false;
  let m;
  try {
    m = JSON.parse(msg);
  } catch (e) {
    return false;
  }
  if (!m || typeof m !== 'object') return false;
  if (m.type === 'getDevList') {
    for (const list of deviceLists()) {
      try {
        dc.sendMessage(JSON.stringify(list));
      } catch (e) {
        process.stderr.write(`agent: devlist not sent: ${e.message}\n`);
      }
    }
    return true;
  }
  if (m.type === 'soap') {
    soap(dc, m);
    return true;
  }
  return false;
}
