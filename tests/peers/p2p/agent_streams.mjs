// Streams of the agent stand-in. "openStream" on the control channel opens the data
// channel "rtspch" + MD5(url) (ordered, reliable) and runs ffmpeg on the camera's
// RTSP address; its Annex B output is cut into access units at the AUD NAL units.
// The first SPS/PPS (and VPS) go out as CONFIG (type 1, codec 1 H.264 or 4 H.265),
// then every access unit as fragments (type 2) of at most 64 KiB per message,
// header included. "closeStream" ends ffmpeg, closes the channel and answers
// "streamClosed".
//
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
import { spawn, execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import net from 'node:net';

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

// The video codec of an RTSP address from its session description (one DESCRIBE,
// a few milliseconds); ffprobe when that gives no answer (a login, another scheme).
function describeCodec(address) {
  return new Promise((resolve) => {
    const m = /^rtsp:\/\/([^/:]+)(?::(\d+))?/.exec(address);
    if (!m) {
      resolve(null);
      return;
    }
    let reply = '';
    const socket = net.connect(Number(m[2] || 554), m[1], () => {
      socket.write(`DESCRIBE ${address} RTSP/1.0\r\nCSeq: 1\r\nAccept: application/sdp\r\n\r\n`);
    });
    const done = (codec) => {
      socket.destroy();
      resolve(codec);
    };
    socket.setTimeout(5000, () => done(null));
    socket.on('error', () => done(null));
    socket.on('data', (chunk) => {
      reply += chunk.toString('latin1');
      if (!reply.startsWith('RTSP/1.0 200')) {
        if (reply.includes('\r\n')) done(null);
        return;
      }
      const headerEnd = reply.indexOf('\r\n\r\n');
      const length = /\r\ncontent-length:\s*(\d+)/i.exec(reply);
      if (headerEnd < 0 || !length || reply.length < headerEnd + 4 + Number(length[1])) return;
      const sdp = reply.slice(headerEnd + 4);
      const video = sdp.split(/\r?\n/).find((l) => /^a=rtpmap:\d+ (H264|H265)\//i.test(l));
      done(video ? (/H265/i.test(video) ? 'hevc' : 'h264') : null);
    });
  });
}

function probeCodec(address) {
  return new Promise((resolve) => {
    execFile('ffprobe', ['-v', 'error', '-rtsp_transport', 'tcp', '-select_streams', 'v:0', '-show_entries',
      'stream=codec_name', '-of', 'csv=p=0', address], { timeout: 20000 }, (err, stdout) => {
      resolve(err ? null : String(stdout).trim().split('\n')[0]);
    });
  });
}

async function videoCodec(address) {
  return (await describeCodec(address)) || probeCodec(address);
}

// NAL unit type at a NAL header byte.
const nalType = (hevc, b) => (hevc ? (b >> 1) & 0x3f : b & 0x1f);
const isAud = (hevc, b) => nalType(hevc, b) === (hevc ? 35 : 9);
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

// Cuts an Annex B byte stream at its AUD NAL units; onUnit(buffer) per access unit.
function accessUnitCutter(hevc, onUnit) {
  let pending = Buffer.alloc(0);
  let scanFrom = 0;
  let unitStart = -1;
  return (chunk) => {
    pending = pending.length ? Buffer.concat([pending, chunk]) : chunk;
    let i = scanFrom;
    for (; i + 4 <= pending.length; i++) {
      if (pending[i] !== 0 || pending[i + 1] !== 0 || pending[i + 2] !== 1) continue;
      if (isAud(hevc, pending[i + 3])) {
        const start = i > 0 && pending[i - 1] === 0 ? i - 1 : i;
        if (unitStart >= 0 && start > unitStart) onUnit(pending.subarray(unitStart, start));
        unitStart = start;
      }
      i += 2;
    }
    scanFrom = i;
    if (unitStart > 0) {
      pending = pending.subarray(unitStart);
      scanFrom -= unitStart;
      unitStart = 0;
    }
  };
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

// One stream: its channel, its ffmpeg and what it sent.
function openStream(pc, control, request) {
  const url = request.url;
  let label = 'rtspch' + md5hex(url);
  if (config.mode === 'wrong-hash') label = 'rtspch' + md5hex(url + '#another');
  if (config.mode === 'upper-hash') label = 'rtspch' + md5hex(url).toUpperCase();
  const stream = { label, requested: request.label, dc: null, ffmpeg: null, frames: 0, closed: false };
  const address = cameraAddress(url);
  if (address === null) {
    process.stderr.write(`agent: no camera address for ${url}\n`);
    return stream;
  }
  const dc = pc.createDataChannel(label, { ordered: true });
  stream.dc = dc;
  const send = (buffer) => {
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
      if (config.mode === 'count65535') send(fragmentMessage(65535, i, 0xffffffff, data));
      else send(fragmentMessage(1000, i, 1000, data));
    }
  };
  dc.onClosed(() => {
    process.stderr.write(`agent: stream ${label} channel closed after ${stream.frames} frames\n`);
    stopFfmpeg(stream);
  });
  dc.onOpen(async () => {
    const codecName = await videoCodec(address);
    if (stream.closed || !dc.isOpen()) return;
    const hevc = codecName === 'hevc';
    if (!hevc && codecName !== 'h264') {
      process.stderr.write(`agent: ${address}: no H.264 or H.265 video (${codecName})\n`);
      return;
    }
    const args = ['-nostdin', '-loglevel', 'error', '-rtsp_transport', 'tcp', '-probesize', '32', '-analyzeduration', '0',
      '-fflags', 'nobuffer', '-i', address, '-map', '0:v:0', '-c', 'copy', '-bsf:v',
      hevc ? 'hevc_mp4toannexb,hevc_metadata=aud=insert' : 'h264_mp4toannexb,h264_metadata=aud=insert',
      '-f', hevc ? 'hevc' : 'h264', 'pipe:1'];
    const ffmpeg = spawn('ffmpeg', args, { stdio: ['ignore', 'pipe', 'inherit'] });
    stream.ffmpeg = ffmpeg;
    ffmpeg.on('error', (e) => process.stderr.write(`agent: ffmpeg: ${e.message}\n`));
    let configSent = false;
    const cut = accessUnitCutter(hevc, (au) => {
      if (stream.closed) return;
      if (!configSent) {
        const wanted = parameterSets(hevc);
        const found = new Map();
        for (const [type, bytes] of nalUnits(hevc, au)) if (wanted.includes(type) && !found.has(type)) found.set(type, bytes);
        if (found.size < wanted.length) return; // no picture is decodable before them
        const parts = [Buffer.from([1, hevc ? 4 : 1])];
        for (const type of wanted) parts.push(Buffer.from([0, 0, 0, 1]), found.get(type));
        send(Buffer.concat(parts));
        configSent = true;
        if (config.mode === 'count65535' || config.mode === 'total-over') sendHostileRun();
      }
      sendFrame(au);
      stream.frames++;
      if (config.mode === 'stop-text' && stream.frames === 10) {
        try {
          dc.sendMessage(JSON.stringify({ type: 'stop' }));
        } catch (e) {
          // closed
        }
        stopFfmpeg(stream);
      }
    });
    ffmpeg.stdout.on('data', cut);
    try {
      control.sendMessage(JSON.stringify({ type: 'streamOpened', label: request.label }));
    } catch (e) {
      // the control channel closed
    }
  });
  return stream;
}

function stopFfmpeg(stream) {
  if (stream.ffmpeg && stream.ffmpeg.exitCode === null) stream.ffmpeg.kill('SIGTERM');
  stream.ffmpeg = null;
}

function closeStream(stream) {
  stream.closed = true;
  stopFfmpeg(stream);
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
