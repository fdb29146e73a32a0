// The remote agent stand-in, the offering side of a WebRTC session. Each client that
// connects gets a fresh peer connection and its whole offer (the candidates gathered,
// no trickle); the answer must carry the agent's verification code. The agent opens
// the control channel "onvifch" (ordered, reliable) and answers "PING" with "PONG".
//
// Hand-over without signalling: the agent listens on a free loopback TCP port and
// prints it as its first line. One JSON object a line each way:
//   agent -> client  {"type":"offer","sdp":"..."}
//   client -> agent  {"type":"answer","sdp":"...","v_code":"..."}
//   agent -> client  {"status":"ok"} or {"status":"error","message":"Invalid verify code"}
//   agent -> client  {"type":"event","event":"open"|"ping"|"closed"|"state","value":...}
//
// Through a signalling server (signal.mjs): --signal ws://HOST:PORT/ --id ID; the agent
// announces itself under ID and publishes a fresh offer on each "requestOffer".
//
// Options: --code CODE (the verification code; default "123456"), --loopback (ICE on
// 127.0.0.1 only), --extra-channels LABEL,... (further channels opened after
// "onvifch"; each one's close is written to stderr), --pong TEXT (the answer to
// "PING" instead of "PONG"), --close-control-after SECONDS (each session's "onvifch"
// is closed that long after it opened, while ICE and DTLS stay up),
// --answer-max-message-size N (the client's answer is applied with N as its
// a=max-message-size, as an agent that does not honour the client's limit sends
// messages past it), --rtsp-base URL and --stream-mode MODE (streams, see
// agent_streams.mjs); the cameras' options are in agent_devices.mjs. The bulk
// messages of the throughput benchmark are described at sendBulk.
import net from 'node:net';
import nodeDataChannel from 'node-datachannel';
import { handleDeviceMessage, takeDeviceOption } from './agent_devices.mjs';
import { makeStreamHost, takeStreamOption } from './agent_streams.mjs';

// VX_AGENT_LIBRARY_LOG=Verbose|Debug|Info|Warning|Error writes the WebRTC library's own
// log to stderr, for a failure that lies inside it.
if (process.env.VX_AGENT_LIBRARY_LOG) {
  nodeDataChannel.initLogger(process.env.VX_AGENT_LIBRARY_LOG,
    (level, message) => process.stderr.write(`[agent ${process.pid} ${level}] ${message}\n`));
}

const args = process.argv.slice(2);
let code = '123456';
let loopback = false;
let signalUrl = null;
let agentId = 'AGENT1';
let extraChannels = [];
let pongText = 'PONG';
let closeControlAfterS = 0;
let answerMaxMessageSize = 0;
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--code' && i + 1 < args.length) code = args[++i];
  else if (args[i] === '--signal' && i + 1 < args.length) signalUrl = args[++i];
  else if (args[i] === '--id' && i + 1 < args.length) agentId = args[++i];
  else if (args[i] === '--loopback') loopback = true;
  else if (args[i] === '--extra-channels' && i + 1 < args.length) extraChannels = args[++i].split(',').filter((l) => l.length > 0);
  else if (args[i] === '--pong' && i + 1 < args.length) pongText = args[++i];
  else if (args[i] === '--answer-max-message-size' && i + 1 < args.length) answerMaxMessageSize = Number.parseInt(args[++i], 10);
  else if (args[i] === '--close-control-after' && i + 1 < args.length) {
    closeControlAfterS = Number.parseFloat(args[++i]);
    if (!Number.isFinite(closeControlAfterS) || closeControlAfterS <= 0) {
      process.stderr.write('agent: --close-control-after takes seconds above 0\n');
      process.exit(2);
    }
  }
  else if (takeDeviceOption(args, i) > 0) i += takeDeviceOption(args, i) - 1;
  else {
    const taken = takeStreamOption(args, i);
    if (taken > 0) {
      i += taken - 1;
      continue;
    }
    process.stderr.write(`agent: unknown option ${args[i]}\n`);
    process.exit(2);
  }
}

// Bulk transfers for the throughput benchmark: "BULK-SEND N" on "onvifch" makes the
// agent send N binary bytes in chunks, keeping at most a few chunks buffered; "BULK?"
// is answered with "BULK <binary bytes received>".
const bulkChunk = 64 * 1024;
const bulkBuffered = 1024 * 1024;
const bulkLimit = 1024 * 1024 * 1024;

function sendBulk(dc, total) {
  const chunk = Buffer.alloc(bulkChunk, 0x5a);
  let left = total;
  const pump = () => {
    try {
      while (left > 0 && dc.isOpen() && dc.bufferedAmount() < bulkBuffered) {
        const n = Math.min(left, bulkChunk);
        dc.sendMessageBinary(n === bulkChunk ? chunk : chunk.subarray(0, n));
        left -= n;
      }
    } catch (e) {
      return;
    }
  };
  dc.setBufferedAmountLowThreshold(bulkBuffered / 2);
  dc.onBufferedAmountLow(pump);
  pump();
}

function send(socket, object) {
  if (!socket.destroyed) socket.write(JSON.stringify(object) + '\n');
}

// One fresh peer connection with its control channel. onOffer gets the whole offer
// once gathering completes; onEvent(name, value) tells the channel's life.
function makeSession(onOffer, onEvent) {
  const config = { iceServers: [], enableIceTcp: false };
  if (loopback) config.bindAddress = '127.0.0.1';
  if (answerMaxMessageSize > 0) config.maxMessageSize = answerMaxMessageSize;
  const pc = new nodeDataChannel.PeerConnection('agent', config);
  let offered = false;
  let answered = false;
  pc.onGatheringStateChange((state) => {
    if (state !== 'complete' || offered) return;
    const d = pc.localDescription();
    if (!d || !d.sdp) return;
    offered = true;
    onOffer(d.sdp);
  });
  pc.onStateChange((state) => onEvent('state', state));

  const dc = pc.createDataChannel('onvifch', { ordered: true });
  dc.onOpen(() => {
    onEvent('open');
    if (closeControlAfterS > 0) {
      setTimeout(() => {
        try {
          dc.close();
          onEvent('control-closed');
        } catch (e) {
          // already closed
        }
      }, closeControlAfterS * 1000);
    }
  });
  dc.onClosed(() => onEvent('closed'));
  const extras = extraChannels.map((label) => {
    const extra = pc.createDataChannel(label, { ordered: true });
    extra.onClosed(() => onEvent('extra-closed', label));
    return extra;
  });
  const streams = makeStreamHost(pc, dc);
  let received = 0;
  let bulkReceived = 0;
  dc.onMessage((msg) => {
    if (streams.handle(msg)) return;
    if (msg === 'PING') {
      onEvent('ping');
      try {
        dc.sendMessage(pongText);
      } catch (e) {
        // the channel closed under us: nothing to answer
      }
    } else if (msg === 'BULK?') {
      // Binary bytes taken so far; ordered, so every earlier message is counted.
      try {
        dc.sendMessage(`BULK ${bulkReceived}`);
      } catch (e) {
        // closed
      }
    } else if (handleDeviceMessage(dc, msg)) {
      // a device list or a SOAP request
    } else if (typeof msg === 'string' && msg.startsWith('BULK-SEND ')) {
      const total = Number.parseInt(msg.slice('BULK-SEND '.length), 10);
      if (Number.isFinite(total) && total > 0 && total <= bulkLimit) sendBulk(dc, total);
    } else {
      received += typeof msg === 'string' ? Buffer.byteLength(msg) : msg.byteLength;
      if (typeof msg !== 'string') bulkReceived += msg.byteLength;
    }
  });

  const signalingStable = () => {
    try {
      return pc.signalingState() === 'stable';
    } catch (e) {
      return false;
    }
  };

  return {
    // The answer object ({sdp, v_code, ...}); the reply for the client.
    applyAnswer(answer) {
      if (answered) {
        if (process.env.VX_AGENT_LIBRARY_LOG) process.stderr.write('agent: answer refused: already answered\n');
        return { status: 'error', message: 'Already answered' };
      }
      if (!answer || answer.v_code !== code) return { status: 'error', message: 'Invalid verify code' };
      if (typeof answer.sdp !== 'string') return { status: 'error', message: 'No answer' };
      try {
        let sdp = answer.sdp;
        if (answerMaxMessageSize > 0) sdp = sdp.replace(/a=max-message-size:\d+/, `a=max-message-size:${answerMaxMessageSize}`);
        if (process.env.VX_AGENT_LIBRARY_LOG) {
          const line = (re) => (sdp.match(re) || ['', '?'])[1];
          const offered = (pc.localDescription() || {}).sdp || '';
          process.stderr.write(`agent: answer ice-ufrag=${line(/a=ice-ufrag:(\S+)/)} fingerprint=${line(/a=fingerprint:\S+ (\S+)/)} to offer ice-ufrag=${(offered.match(/a=ice-ufrag:(\S+)/) || ['', '?'])[1]}\n`);
        }
        pc.setRemoteDescription(sdp, 'answer');
        answered = true;
        return { status: 'ok' };
      } catch (e) {
        const message = String(e.message || e);
        // The library hands the answer to ICE before it stores it, and adds the answer's
        // candidates last. When ICE connects at once (on the pair the client's early checks
        // made) and DTLS checks the client's certificate in between, the check finds no
        // fingerprint yet, the connection fails inside this call and the candidates throw;
        // the answer was taken all the same (the signalling state is stable). That is the
        // connection's failure, told by its state, not a refused answer.
        if (signalingStable()) {
          answered = true;
          process.stderr.write(`agent: answer taken; the connection failed while it was applied (${message})\n`);
          return { status: 'ok' };
        }
        return { status: 'error', message };
      }
    },
    received: () => received,
    close() {
      try {
        streams.closeAll();
        for (const extra of extras) extra.close();
        dc.close();
        pc.close();
      } catch (e) {
        // already closed
      }
    },
  };
}

// The direct hand-over: one session per TCP client.
function session(socket) {
  const s = makeSession(
    (sdp) => send(socket, { type: 'offer', sdp }),
    (event, value) => send(socket, value === undefined ? { type: 'event', event } : { type: 'event', event, value }),
  );
  let pending = '';
  socket.setEncoding('utf8');
  socket.on('data', (chunk) => {
    pending += chunk;
    if (pending.length > 4 * 1024 * 1024) {
      socket.destroy();
      return;
    }
    let at;
    while ((at = pending.indexOf('\n')) >= 0) {
      const line = pending.slice(0, at);
      pending = pending.slice(at + 1);
      let request;
      try {
        request = JSON.parse(line);
      } catch (e) {
        send(socket, { status: 'error', message: 'Bad request' });
        continue;
      }
      if (request.type === 'answer') send(socket, s.applyAnswer(request));
      else if (request.type === 'received') send(socket, { type: 'event', event: 'received', value: s.received() });
    }
  });
  socket.on('close', () => s.close());
  socket.on('error', () => s.close());
}

// Through the signalling server: a fresh offer on each "requestOffer", published
// as the JSON text {"type":"offer","sdp":...}; answers come back by request id.
function serveSignal(url, id, onRegistered) {
  let current = null;
  const ws = new nodeDataChannel.WebSocket();
  ws.onOpen(() => ws.sendMessage(JSON.stringify({ action: 'agent', id })));
  ws.onError((err) => process.stderr.write(`agent: signalling: ${err}\n`));
  ws.onClosed(() => process.stderr.write('agent: signalling closed\n'));
  ws.onMessage((msg) => {
    let m;
    try {
      m = JSON.parse(typeof msg === 'string' ? msg : msg.toString('utf8'));
    } catch (e) {
      return;
    }
    if (!m || typeof m !== 'object') return;
    if (m.event === 'registered') {
      onRegistered();
    } else if (m.event === 'requestOffer') {
      if (current) current.close();
      const s = makeSession(
        (sdp) => {
          if (current === s) ws.sendMessage(JSON.stringify({ action: 'publishOffer', id, offer: JSON.stringify({ type: 'offer', sdp }) }));
        },
        (event, value) => process.stderr.write(`agent: ${event}${value === undefined ? '' : ' ' + value}\n`),
      );
      current = s;
    } else if (m.event === 'answer') {
      let answer = null;
      try {
        answer = JSON.parse(m.data);
      } catch (e) {
        // refused below
      }
      const result = current ? current.applyAnswer(answer) : { status: 'error', message: 'No offer found' };
      ws.sendMessage(JSON.stringify({ action: 'answerResult', rid: m.rid, ...result }));
    }
  });
  ws.open(url);
}

const server = net.createServer(session);
// The port is printed once the agent can be reached: with a signalling server, when
// the server has taken its registration, so no client asks for it before.
server.listen(0, '127.0.0.1', () => {
  let told = false;
  const ready = () => {
    if (!told) process.stdout.write(`${server.address().port}\n`);
    told = true;
  };
  if (signalUrl === null) ready();
  else serveSignal(signalUrl, agentId, ready);
});
// The library's cleanup waits for its sockets to time out; a stand-in that is told
// to stop just goes.
process.on('SIGTERM', () => process.exit(0));
