// A bare node-datachannel answerer, the reference of the throughput benchmark. It
// takes the agent's offer over the agent's direct hand-over (agent.mjs), answers it
// with the verification code, and once "onvifch" is open moves --bytes N each way:
// N binary bytes up, then "BULK?" until the agent counted them all; then
// "BULK-SEND N" and N binary bytes down. It prints one JSON line with the times,
// measured here: {"open_ms":...,"up_ms":...,"down_ms":...}, and exits (1 on failure).
//
// Options: --port PORT (the agent's hand-over port), --code CODE, --bytes N,
// --loopback (ICE on 127.0.0.1 only).
import net from 'node:net';
import nodeDataChannel from 'node-datachannel';

const args = process.argv.slice(2);
let port = 0;
let code = '123456';
let bytes = 10 * 1000 * 1000;
let loopback = false;
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--port' && i + 1 < args.length) port = Number.parseInt(args[++i], 10);
  else if (args[i] === '--code' && i + 1 < args.length) code = args[++i];
  else if (args[i] === '--bytes' && i + 1 < args.length) bytes = Number.parseInt(args[++i], 10);
  else if (args[i] === '--loopback') loopback = true;
  else {
    process.stderr.write(`answerer: unknown option ${args[i]}\n`);
    process.exit(2);
  }
}
if (!(port > 0) || !(bytes > 0)) {
  process.stderr.write('answerer: --port and --bytes are needed\n');
  process.exit(2);
}

// The same chunk and buffer bounds as the agent's bulk sender and the benchmark's client.
const chunkSize = 64 * 1024;
const buffered = 1024 * 1024;

const began = performance.now();
let pc = null;
const fail = (text) => {
  process.stderr.write(`answerer: ${text}\n`);
  process.exit(1);
};
setTimeout(() => fail('timed out'), 60000).unref();

const socket = net.connect(port, '127.0.0.1');
socket.setEncoding('utf8');
let pending = '';
socket.on('error', (e) => fail(`hand-over: ${e.message}`));
socket.on('data', (chunk) => {
  pending += chunk;
  let at;
  while ((at = pending.indexOf('\n')) >= 0) {
    const line = pending.slice(0, at);
    pending = pending.slice(at + 1);
    let m;
    try {
      m = JSON.parse(line);
    } catch (e) {
      continue;
    }
    if (m.type === 'offer') answer(m.sdp);
    else if (m.status !== undefined && m.status !== 'ok') fail(`answer refused: ${m.message}`);
  }
});

function answer(sdp) {
  const config = { iceServers: [], enableIceTcp: false };
  if (loopback) config.bindAddress = '127.0.0.1';
  pc = new nodeDataChannel.PeerConnection('answerer', config);
  let sent = false;
  pc.onGatheringStateChange((state) => {
    if (state !== 'complete' || sent) return;
    const d = pc.localDescription();
    if (!d || !d.sdp) return;
    sent = true;
    socket.write(JSON.stringify({ type: 'answer', sdp: d.sdp, v_code: code }) + '\n');
  });
  pc.onDataChannel((dc) => {
    if (dc.getLabel() !== 'onvifch') return;
    let started = false;
    const go = () => {
      if (started) return;
      started = true;
      transfer(dc);
    };
    dc.onOpen(go);
    if (dc.isOpen()) go();
  });
  pc.setRemoteDescription(sdp, 'offer');
}

function transfer(dc) {
  const openMs = performance.now() - began;
  const chunk = Buffer.alloc(chunkSize, 0x33);
  let upBegan = 0;
  let upMs = -1;
  let downBegan = 0;
  let downGot = 0;
  dc.onMessage((msg) => {
    if (typeof msg === 'string') {
      if (msg.startsWith('BULK ') && upMs < 0) {
        if (Number.parseInt(msg.slice(5), 10) >= bytes) {
          upMs = performance.now() - upBegan;
          downBegan = performance.now();
          dc.sendMessage(`BULK-SEND ${bytes}`);
        } else {
          dc.sendMessage('BULK?');
        }
      }
      return;
    }
    downGot += msg.byteLength;
    if (downGot >= bytes) {
      const downMs = performance.now() - downBegan;
      process.stdout.write(JSON.stringify({ open_ms: openMs, up_ms: upMs, down_ms: downMs }) + '\n');
      dc.close();
      pc.close();
      socket.destroy();
      process.exit(0);
    }
  });
  let left = bytes;
  const pump = () => {
    while (left > 0 && dc.isOpen() && dc.bufferedAmount() < buffered) {
      const n = Math.min(left, chunkSize);
      dc.sendMessageBinary(n === chunkSize ? chunk : chunk.subarray(0, n));
      left -= n;
    }
    if (left === 0) {
      left = -1;
      dc.sendMessage('BULK?');
    }
  };
  dc.setBufferedAmountLowThreshold(buffered / 2);
  dc.onBufferedAmountLow(pump);
  upBegan = performance.now();
  pump();
}
