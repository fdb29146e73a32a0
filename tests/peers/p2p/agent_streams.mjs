// Streams of the agent stand-in. "openStream" on the control channel opens the data
// channel "rtspch" + MD5(url) (ordered, reliable) and, at the same moment, an RTSP
// session to the camera (rtsp_relay.mjs: one TCP connection, interleaved RTP, no
// process and no probe), as an agent in front of its cameras relays a stream. The
// parameter sets of the camera's session description go out as CONFIG (type 1,
// codec 1 H.264 or 4 H.265; from the stream itself when the description has none),
// then every access unit from the first one a decoder can start on, as fragments
// (type 2) of at most 64 KiB per message, header included. What comes before the
// channel opens waits for it. "closeStream" ends the RTSP session, closes the
// channel and answers "streamClosed".
//
// VX_AGENT_TRACE=FILE appends one line per step of each stream to FILE:
//   "<epoch ms> <label> <step>", the steps being request, upstream-connected,
//   upstream-described, upstream-first-rtp, channel-open, config-sent, first-sent.
// The advertised address "rtsp://p2p://<uuid>/<path>" is played from
// <--rtsp-base>/<path>. --stream-mode makes the stream hostile for the tests:
//   count65535   400 fragments announcing 65535 fragments of a 4 GiB frame, then the stream
//   total-over   400 fragments of 64 KiB announcing a frame of 1000 bytes, then the stream
//   dup          fragments of at most 1200 bytes (three a frame at least), those between
//                the first and the last sent twice
//   out-of-range the same fragments, and one with an index past the count per frame
//   stop-text    the text {"type":"stop"} after 10 frames; the channel stays open
//   wrong-hash   the channel's label hashes another address
//   upper-hash   the channel's label has the hash in upper case
// --stream-batch N holds the first N stream requests and then takes them in order at
// once, so the tests can have a request ended before its channel is even opened.
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import { openRelay, startsDecoding } from './rtsp_relay.mjs';

const modes = ['count65535', 'total-over', 'dup', 'out-of-range', 'stop-text', 'wrong-hash', 'upper-hash'];
const config = { mode: null, rtspBase: null, batch: 0 };
// A message at most this long: the smallest a=max-message-size of the peers here.
const maxMessage = 64 * 1024;
const headerBytes = 10;
const smallFragment = 1200;
const hostileFragments = 400;

// Takes the stream options at args[i]; how many arguments were taken (0: none of ours).
export function takeStreamOption(args, i) {
  if (args[i] === '--stream-mode' && i + 1 < args.length) {
    if (!modes.includes(args[i + 1])) {
      process.stderr.write(`agent: unknown stream mode ${args[i + 1]}\n`);
      process.exit(2);
    }
    config.mode = args[i + 1];
    return 2;
  }
  if (args[i] === '--stream-batch' && i + 1 < args.length) {
    config.batch = Number(args[i + 1]);
    if (!Number.isInteger(config.batch) || config.batch < 1) {
      process.stderr.write(`agent: bad stream batch ${args[i + 1]}\n`);
      process.exit(2);
    }
    return 2;
  }
  if (args[i] === '--rtsp-base' && i + 1 < args.length) {
    config.rtspBase = args[i + 1].replace(/\/+$/, '');
    return 2;
  }
  return 0;
}

function md5hex(text) {
  return createHash('md5').update(text, 'utf8').digest('hex');
}

// "rtsp://p2p://<uuid>/<path>" -> <base>/<path>; null when it is no such address.
function cameraAddress(url) {
  const m = /^rtsp:\/\/p2p:\/\/[^/]+\/(.*)$/.exec(url);
  if (!m || config.rtspBase === null) return null;
  return `${config.rtspBase}/${m[1]}`;
}

const traceFile = process.env.VX_AGENT_TRACE || null;
// Held for a channel not open yet: the CONFIG always, units up to this bound.
const maxHeldBytes = 8 * 1024 * 1024;

function trace(label, step) {
  if (traceFile === null) return;
  try {
    fs.appendFileSync(traceFile, `${(performance.timeOrigin + performance.now()).toFixed(1)} ${label} ${step}\n`);
  } catch (e) {
    // tracing is best effort
  }
}

// NAL unit type at a NAL header byte.
const nalType = (hevc, b) => (hevc ? (b >> 1) & 0x3f : b & 0x1f);
const parameterSets = (hevc) => (hevc ? [32, 33, 34] : [7, 8]);

// NAL units of one access unit: [type, bytes from the start code on].
function nalUnits(hevc, au) {
  const starts = [];
  for (let i = 0; i + 3 <= au.length; i++) {
    if (au[i] === 0 && au[i + 1] === 0 && au[i + 2] === 1) {
      starts.push(i + 3);
      i += 2;
    }
  }
  return starts.map((s, k) => {
    let end = k + 1 < starts.length ? starts[k + 1] - 3 : au.length;
    while (end > s && au[end - 1] === 0) end--;
    return [nalType(hevc, au[s]), au.subarray(s, end)];
  });
}

function fragmentMessage(count, index, total, data) {
  const m = Buffer.alloc(headerBytes + data.length);
  m[0] = 2;
  m[1] = 0;
  m.writeUInt16BE(count, 2);
  m.writeUInt16BE(index, 4);
  m.writeUInt32BE(total >>> 0, 6);
  data.copy(m, headerBytes);
  return m;
}

// One stream: its channel, its upstream RTSP session and what it sent.
function openStream(pc, control, request) {
  const url = request.url;
  let label = 'rtspch' + md5hex(url);
  if (config.mode === 'wrong-hash') label = 'rtspch' + md5hex(url + '#another');
  if (config.mode === 'upper-hash') label = 'rtspch' + md5hex(url).toUpperCase();
  const stream = { label, requested: request.label, dc: null, upstream: null, frames: 0, closed: false };
  trace(label, 'request');
  const address = cameraAddress(url);
  if (address === null) {
    process.stderr.write(`agent: no camera address for ${url}\n`);
    return stream;
  }
  const dc = pc.createDataChannel(label, { ordered: true });
  stream.dc = dc;
  // Messages made before the channel opened, sent in order when it does.
  let held = [];
  let heldBytes = 0;
  let firstSent = false;
  // Units over the bound are dropped while held; the CONFIG and the hostile runs never.
  const send = (buffer, always = false) => {
    if (held !== null) {
      if (!always && heldBytes + buffer.length > maxHeldBytes) return;
      held.push(buffer);
      heldBytes += buffer.length;
      return;
    }
    try {
      if (dc.isOpen()) dc.sendMessageBinary(buffer);
    } catch (e) {
      // closed under us
    }
  };
  const sendFrame = (au) => {
    // The fragment modes cut every frame into three fragments at least.
    const each = config.mode === 'dup' || config.mode === 'out-of-range'
      ? Math.max(1, Math.min(smallFragment, Math.ceil(au.length / 3))) : maxMessage - headerBytes;
    const count = Math.max(1, Math.ceil(au.length / each));
    for (let index = 0; index < count; index++) {
      const m = fragmentMessage(count, index, au.length, au.subarray(index * each, Math.min(au.length, (index + 1) * each)));
      send(m);
      // A copy of fragment 0 would start the frame anew, and one of the last would
      // come after the frame: the ones between are the duplicates.
      if (config.mode === 'dup' && index > 0 && index + 1 < count) send(m);
      if (config.mode === 'out-of-range' && index === 0) send(fragmentMessage(count, count, au.length, Buffer.alloc(16, 0x77)));
    }
  };
  const sendHostileRun = () => {
    const data = Buffer.alloc(maxMessage - headerBytes, 0x55);
    for (let i = 0; i < hostileFragments; i++) {
      if (config.mode === 'count65535') send(fragmentMessage(65535, i, 0xffffffff, data), true);
      else send(fragmentMessage(1000, i, 1000, data), true);
    }
  };
  let hevc = false;
  let configSent = false;
  let playing = false;
  let opened = false;
  const sendConfig = (sets) => {
    send(Buffer.concat([Buffer.from([1, hevc ? 4 : 1]), ...sets.flatMap((nal) => [Buffer.from([0, 0, 0, 1]), nal])]), true);
    configSent = true;
    trace(label, 'config-sent');
    if (config.mode === 'count65535' || config.mode === 'total-over') sendHostileRun();
  };
  const noticeOpened = () => {
    if (!playing || !opened || stream.closed) return;
    try {
      control.sendMessage(JSON.stringify({ type: 'streamOpened', label: request.label }));
    } catch (e) {
      // the control channel closed
    }
  };
  const onUnit = (au) => {
    if (stream.closed) return;
    if (!configSent) {
      // No parameter sets in the description: the first unit that carries them all.
      const wanted = parameterSets(hevc);
      const found = new Map();
      for (const [type, bytes] of nalUnits(hevc, au)) if (wanted.includes(type) && !found.has(type)) found.set(type, bytes);
      if (found.size < wanted.length) return;
      sendConfig(wanted.map((type) => found.get(type)));
    }
    // Units before the first key picture reference pictures the client never had.
    if (stream.frames === 0 && !startsDecoding(hevc, au)) return;
    sendFrame(au);
    stream.frames++;
    if (!firstSent && held === null) {
      firstSent = true;
      trace(label, 'first-sent');
    }
    if (config.mode === 'stop-text' && stream.frames === 10) {
      try {
        dc.sendMessage(JSON.stringify({ type: 'stop' }));
      } catch (e) {
        // closed
      }
      stopUpstream(stream);
    }
  };
  stream.upstream = openRelay(address, {
    onStep: (step) => trace(label, `upstream-${step}`),
    onConfig: (isHevc, sets) => {
      hevc = isHevc;
      if (sets.length > 0) sendConfig(sets);
    },
    onUnit,
    onPlaying: () => {
      playing = true;
      noticeOpened();
    },
    onError: (text) => process.stderr.write(`agent: ${address}: ${text}\n`),
  });
  dc.onClosed(() => {
    process.stderr.write(`agent: stream ${label} channel closed after ${stream.frames} frames\n`);
    stopUpstream(stream);
  });
  dc.onOpen(() => {
    trace(label, 'channel-open');
    const waiting = held;
    held = null;
    for (const m of waiting) send(m);
    if (!firstSent && stream.frames > 0) {
      firstSent = true;
      trace(label, 'first-sent');
    }
    opened = true;
    noticeOpened();
  });
  return stream;
}

function stopUpstream(stream) {
  if (stream.upstream) stream.upstream.close();
  stream.upstream = null;
}

function closeStream(stream) {
  stream.closed = true;
  stopUpstream(stream);
  try {
    if (stream.dc) stream.dc.close();
  } catch (e) {
    // already closed
  }
}

// The streams of one session: handle(msg) takes "openStream"/"closeStream" texts
// (true when it took one); closeAll() ends every stream.
export function makeStreamHost(pc, control) {
  const streams = new Map(); // by the label the client asked for
  const held = config.batch > 0 ? [] : null;
  const take = (request) => {
    if (request.type === 'openStream') {
      const old = streams.get(request.label);
      if (old) closeStream(old);
      streams.set(request.label, openStream(pc, control, request));
      return;
    }
    process.stderr.write(`agent: closeStream ${request.label}\n`);
    const stream = streams.get(request.label);
    if (stream) {
      streams.delete(request.label);
      closeStream(stream);
    }
    try {
      control.sendMessage(JSON.stringify({ type: 'streamClosed', label: request.label }));
    } catch (e) {
      // closed
    }
  };
  let holding = held !== null;
  return {
    handle(msg) {
      if (typeof msg !== 'string' || !msg.startsWith('{')) return false;
      let request;
      try {
        request = JSON.parse(msg);
      } catch (e) {
        return false;
      }
      if (!request || (request.type !== 'openStream' && request.type !== 'closeStream')) return false;
      if (typeof request.url !== 'string' || typeof request.label !== 'string') return true;
      if (!holding) {
        take(request);
        return true;
      }
      held.push(request);
      if (held.length >= config.batch) {
        holding = false;
        for (const r of held.splice(0)) take(r);
      }
      return true;
    },
    closeAll() {
      for (const stream of streams.values()) closeStream(stream);
      streams.clear();
    },
  };
}
