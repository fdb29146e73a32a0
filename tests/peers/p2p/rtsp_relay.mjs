// The agent stand-in's upstream side of a stream, as an agent in front of its cameras
// relays one: a single RTSP session to the camera over TCP (DESCRIBE, SETUP with
// interleaved channels, PLAY), its RTP payloads turned back into NAL units and cut
// into access units at the marker bit. No process is started and nothing is probed:
// the codec and its parameter sets come from the session description.
//
// openRelay(address, handlers) -> { close() }
//   handlers.onConfig(hevc, parameterSets)  the SPS/PPS (and VPS) of the description,
//                                           Annex B; [] when it names none
//   handlers.onUnit(au)                     each whole access unit, Annex B
//   handlers.onPlaying()                    PLAY was answered
//   handlers.onError(text)                  the session failed (once; nothing follows)
//   handlers.onStep(name)                   'connected', 'described', 'first-rtp'
// A login in the address (rtsp://user:pass@host/...) answers a Basic or Digest challenge.
import { createHash } from 'node:crypto';
import net from 'node:net';

// Bounds on what a camera may send us.
const maxHeaderBytes = 64 * 1024;
const maxBodyBytes = 256 * 1024;
const maxUnitBytes = 8 * 1024 * 1024;
const keepAliveMs = 20000;
const replyTimeoutMs = 10000;

const md5 = (text) => createHash('md5').update(text, 'utf8').digest('hex');

const h264 = {
  hevc: false,
  type: (b) => b & 0x1f,
  parameterSets: [7, 8],
  // 24 STAP-A, 28 FU-A; the FU header follows the one-byte indicator.
  aggregate: 24,
  fragment: 28,
  headerBytes: 1,
  fuType: (p) => p[1] & 0x1f,
  fuHeader: (p) => [(p[0] & 0xe0) | (p[1] & 0x1f)],
};
const h265 = {
  hevc: true,
  type: (b) => (b >> 1) & 0x3f,
  parameterSets: [32, 33, 34],
  // 48 aggregation packet, 49 fragmentation unit; two-byte NAL header.
  aggregate: 48,
  fragment: 49,
  headerBytes: 2,
  fuType: (p) => p[2] & 0x3f,
  fuHeader: (p) => [(p[0] & 0x81) | ((p[2] & 0x3f) << 1), p[1]],
};

const startCode = Buffer.from([0, 0, 0, 1]);

// "rtsp://[user:pass@]host[:port]/path" -> its parts; null when it is not one.
function parseAddress(address) {
  let url;
  try {
    url = new URL(address);
  } catch (e) {
    return null;
  }
  if (url.protocol !== 'rtsp:' || !url.hostname) return null;
  const user = decodeURIComponent(url.username);
  const pass = decodeURIComponent(url.password);
  url.username = '';
  url.password = '';
  return { host: url.hostname, port: Number(url.port || 554), plain: url.toString(), user, pass };
}

// The video section of a session description: codec, control and parameter sets.
function videoOfSdp(sdp) {
  const sections = sdp.split(/\r?\n(?=m=)/);
  for (const section of sections) {
    if (!section.startsWith('m=video')) continue;
    const lines = section.split(/\r?\n/);
    const format = (lines[0].split(' ')[3] || '').trim();
    const rtpmap = lines.find((l) => l.startsWith(`a=rtpmap:${format} `));
    const codec = rtpmap ? rtpmap.split(' ')[1].split('/')[0].toUpperCase() : '';
    const control = (lines.find((l) => l.startsWith('a=control:')) || 'a=control:*').slice('a=control:'.length).trim();
    const fmtp = (lines.find((l) => l.startsWith(`a=fmtp:${format} `)) || '').replace(/^a=fmtp:\S+\s*/, '');
    const params = new Map();
    for (const part of fmtp.split(';')) {
      const at = part.indexOf('=');
      if (at > 0) params.set(part.slice(0, at).trim().toLowerCase(), part.slice(at + 1).trim());
    }
    let sets = [];
    if (codec === 'H264' && params.has('sprop-parameter-sets')) sets = params.get('sprop-parameter-sets').split(',');
    if (codec === 'H265') sets = ['sprop-vps', 'sprop-sps', 'sprop-pps'].filter((k) => params.has(k)).map((k) => params.get(k));
    const nals = sets.map((s) => Buffer.from(s, 'base64')).filter((b) => b.length > 0);
    return { codec, control, parameterSets: nals };
  }
  return null;
}

function resolveControl(base, control) {
  if (control === '*' || control === '') return base;
  if (/^rtsp:\/\//i.test(control)) return control;
  return base.endsWith('/') ? base + control : `${base}/${control}`;
}

// The Authorization header for a challenge; null when none can be made.
function authorization(challenge, login, method, uri) {
  if (!challenge || !login.user) return null;
  if (/^basic/i.test(challenge)) return `Basic ${Buffer.from(`${login.user}:${login.pass}`).toString('base64')}`;
  if (!/^digest/i.test(challenge)) return null;
  const field = (name) => {
    const m = new RegExp(`${name}="?([^",]*)"?`, 'i').exec(challenge);
    return m ? m[1] : '';
  };
  const realm = field('realm');
  const nonce = field('nonce');
  const response = md5(`${md5(`${login.user}:${realm}:${login.pass}`)}:${nonce}:${md5(`${method}:${uri}`)}`);
  return `Digest username="${login.user}", realm="${realm}", nonce="${nonce}", uri="${uri}", response="${response}"`;
}

// NAL units of one RTP payload, and the access unit they make, for one codec.
function depacketiser(kind, onUnit) {
  let nals = [];
  let bytes = 0;
  let fragment = null;
  let lastSeq = -1;
  let lastStamp = -1;
  const push = (nal) => {
    if (nal.length === 0) return;
    if (bytes + nal.length + 4 > maxUnitBytes) {
      nals = [];
      bytes = 0;
      return;
    }
    nals.push(startCode, nal);
    bytes += nal.length + 4;
  };
  const flush = () => {
    if (nals.length > 0) onUnit(Buffer.concat(nals, bytes));
    nals = [];
    bytes = 0;
  };
  return (packet) => {
    if (packet.length < 12 || packet[0] >> 6 !== 2) return;
    const csrc = packet[0] & 0x0f;
    let offset = 12 + 4 * csrc;
    if (packet[0] & 0x10) {
      if (packet.length < offset + 4) return;
      offset += 4 + 4 * packet.readUInt16BE(offset + 2);
    }
    let end = packet.length;
    if (packet[0] & 0x20) end -= packet[end - 1];
    if (end <= offset) return;
    const marker = (packet[1] & 0x80) !== 0;
    const seq = packet.readUInt16BE(2);
    const stamp = packet.readUInt32BE(4);
    // A new timestamp is a new unit, though the last one's marker was lost.
    if (stamp !== lastStamp) flush();
    lastStamp = stamp;
    // A lost packet spoils the unit being fragmented.
    if (lastSeq >= 0 && seq !== ((lastSeq + 1) & 0xffff)) fragment = null;
    lastSeq = seq;
    const p = packet.subarray(offset, end);
    if (p.length <= kind.headerBytes) return;
    const type = kind.type(p[0]);
    if (type === kind.aggregate) {
      for (let at = kind.headerBytes; at + 2 <= p.length;) {
        const size = p.readUInt16BE(at);
        if (size === 0 || at + 2 + size > p.length) break;
        push(p.subarray(at + 2, at + 2 + size));
        at += 2 + size;
      }
    } else if (type === kind.fragment) {
      const fuAt = kind.headerBytes;
      if (p.length <= fuAt + 1) return;
      const first = (p[fuAt] & 0x80) !== 0;
      const last = (p[fuAt] & 0x40) !== 0;
      if (first) fragment = [Buffer.from(kind.fuHeader(p))];
      if (fragment) {
        fragment.push(p.subarray(fuAt + 1));
        if (last) {
          push(Buffer.concat(fragment));
          fragment = null;
        }
      }
    } else {
      push(p);
    }
    if (marker) flush();
  };
}

export function openRelay(address, handlers) {
  const target = parseAddress(address);
  let failed = false;
  let closed = false;
  const fail = (text) => {
    if (failed || closed) return;
    failed = true;
    handlers.onError(text);
    socket?.destroy();
  };
  if (!target) {
    setImmediate(() => handlers.onError(`not an RTSP address: ${address}`));
    return { close() {} };
  }
  const login = { user: target.user, pass: target.pass };
  let cseq = 0;
  let session = null;
  let challenge = null;
  let waiting = null; // {resolve, timer} of the reply awaited
  let pending = Buffer.alloc(0);
  let rtpChannel = 0;
  let depacketise = null;
  let firstRtp = true;
  let keepAlive = null;

  const socket = net.connect(target.port, target.host);
  socket.setNoDelay(true);
  socket.on('error', (e) => fail(`${target.host}:${target.port}: ${e.message}`));
  socket.on('close', () => fail('the camera closed the RTSP connection'));

  const send = (method, uri, headers = {}) => {
    const lines = [`${method} ${uri} RTSP/1.0`, `CSeq: ${++cseq}`, 'User-Agent: vx-agent-stand-in'];
    if (session) lines.push(`Session: ${session}`);
    const auth = authorization(challenge, login, method, uri);
    if (auth) lines.push(`Authorization: ${auth}`);
    for (const [k, v] of Object.entries(headers)) lines.push(`${k}: ${v}`);
    socket.write(lines.join('\r\n') + '\r\n\r\n');
  };
  const request = (method, uri, headers) =>
    new Promise((resolve) => {
      const timer = setTimeout(() => fail(`${method}: no reply`), replyTimeoutMs);
      waiting = { resolve, timer };
      send(method, uri, headers);
    });
  // A request, once more with a login when the camera asks for one.
  const ask = async (method, uri, headers) => {
    let reply = await request(method, uri, headers);
    if (reply.status === 401 && challenge === null && reply.headers.has('www-authenticate') && login.user) {
      challenge = reply.headers.get('www-authenticate');
      reply = await request(method, uri, headers);
    }
    if (reply.status !== 200) throw new Error(`${method} answered ${reply.status}`);
    return reply;
  };

  // Interleaved data and replies as they come on the one connection.
  socket.on('data', (chunk) => {
    pending = pending.length ? Buffer.concat([pending, chunk]) : chunk;
    while (pending.length > 0 && !failed && !closed) {
      if (pending[0] === 0x24) {
        if (pending.length < 4) return;
        const size = pending.readUInt16BE(2);
        if (pending.length < 4 + size) return;
        const channel = pending[1];
        const packet = pending.subarray(4, 4 + size);
        pending = pending.subarray(4 + size);
        if (channel === rtpChannel && depacketise) {
          if (firstRtp) {
            firstRtp = false;
            handlers.onStep?.('first-rtp');
          }
          depacketise(packet);
        }
        continue;
      }
      const headerEnd = pending.indexOf('\r\n\r\n');
      if (headerEnd < 0) {
        if (pending.length > maxHeaderBytes) fail('an RTSP reply header over its bound');
        return;
      }
      const head = pending.subarray(0, headerEnd).toString('latin1').split('\r\n');
      const headers = new Map();
      for (const line of head.slice(1)) {
        const at = line.indexOf(':');
        if (at > 0) headers.set(line.slice(0, at).trim().toLowerCase(), line.slice(at + 1).trim());
      }
      const length = Number(headers.get('content-length') || 0);
      if (!Number.isInteger(length) || length < 0 || length > maxBodyBytes) {
        fail('an RTSP reply body over its bound');
        return;
      }
      if (pending.length < headerEnd + 4 + length) return;
      const body = pending.subarray(headerEnd + 4, headerEnd + 4 + length).toString('utf8');
      pending = pending.subarray(headerEnd + 4 + length);
      const status = /^RTSP\/1\.\d (\d{3})/.exec(head[0]);
      // A request of the camera's own (a server may send one) is not answered.
      if (!status) continue;
      const w = waiting;
      waiting = null;
      if (w) {
        clearTimeout(w.timer);
        w.resolve({ status: Number(status[1]), headers, body });
      }
    }
  });

  socket.on('connect', async () => {
    handlers.onStep?.('connected');
    try {
      const described = await ask('DESCRIBE', target.plain, { Accept: 'application/sdp' });
      handlers.onStep?.('described');
      const video = videoOfSdp(described.body);
      if (!video || (video.codec !== 'H264' && video.codec !== 'H265')) {
        fail(`no H.264 or H.265 video (${video ? video.codec : 'no video section'})`);
        return;
      }
      const kind = video.codec === 'H265' ? h265 : h264;
      handlers.onConfig(kind.hevc, video.parameterSets);
      depacketise = depacketiser(kind, (au) => {
        if (!closed) handlers.onUnit(au);
      });
      const base = described.headers.get('content-base') || target.plain;
      const setup = await ask('SETUP', resolveControl(base, video.control), {
        Transport: 'RTP/AVP/TCP;unicast;interleaved=0-1',
      });
      session = (setup.headers.get('session') || '').split(';')[0].trim() || null;
      const interleaved = /interleaved=(\d+)/.exec(setup.headers.get('transport') || '');
      if (interleaved) rtpChannel = Number(interleaved[1]);
      await ask('PLAY', base, { Range: 'npt=0.000-' });
      if (closed) return;
      handlers.onPlaying();
      // The camera keeps a session alive while it hears from the client.
      keepAlive = setInterval(() => send('GET_PARAMETER', base), keepAliveMs);
    } catch (e) {
      fail(String(e.message || e));
    }
  });

  return {
    close() {
      if (closed) return;
      closed = true;
      if (keepAlive) clearInterval(keepAlive);
      if (waiting) clearTimeout(waiting.timer);
      try {
        if (session && !failed) send('TEARDOWN', target.plain);
        socket.end();
      } catch (e) {
        socket.destroy();
      }
      setTimeout(() => socket.destroy(), 1000).unref();
    },
  };
}

// NAL unit types of an Annex B access unit.
export function nalTypes(hevc, au) {
  const types = [];
  for (let i = 0; i + 3 < au.length; i++) {
    if (au[i] === 0 && au[i + 1] === 0 && au[i + 2] === 1) {
      types.push(hevc ? (au[i + 3] >> 1) & 0x3f : au[i + 3] & 0x1f);
      i += 2;
    }
  }
  return types;
}

// A unit a decoder can start on: an IDR picture (H.264) or an IRAP picture (H.265).
export function startsDecoding(hevc, au) {
  return nalTypes(hevc, au).some((t) => (hevc ? t >= 16 && t <= 21 : t === 5));
}
