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
// Options: --code CODE (the verification code; default "123456"), --loopback (ICE on
// 127.0.0.1 only).
import net from 'node:net';
import nodeDataChannel from 'node-datachannel';

const args = process.argv.slice(2);
let code = '123456';
let loopback = false;
for (let i = 0; i < args.length; i++) {
  if (args[i] === '--code' && i + 1 < args.length) code = args[++i];
  else if (args[i] === '--loopback') loopback = true;
  else {
    process.stderr.write(`agent: unknown option ${args[i]}\n`);
    process.exit(2);
  }
}

function send(socket, object) {
  if (!socket.destroyed) socket.write(JSON.stringify(object) + '\n');
}

function session(socket) {
  const config = { iceServers: [], enableIceTcp: false };
  if (loopback) config.bindAddress = '127.0.0.1';
  const pc = new nodeDataChannel.PeerConnection('agent', config);
  let offered = false;
  let answered = false;
  const offer = () => {
    if (offered) return;
    const d = pc.localDescription();
    if (!d || !d.sdp) return;
    offered = true;
    send(socket, { type: 'offer', sdp: d.sdp });
  };
  pc.onGatheringStateChange((state) => {
    if (state === 'complete') offer();
  });
  pc.onStateChange((state) => send(socket, { type: 'event', event: 'state', value: state }));

  const dc = pc.createDataChannel('onvifch', { ordered: true });
  dc.onOpen(() => send(socket, { type: 'event', event: 'open' }));
  dc.onClosed(() => send(socket, { type: 'event', event: 'closed' }));
  let received = 0;
  dc.onMessage((msg) => {
    if (msg === 'PING') {
      send(socket, { type: 'event', event: 'ping' });
      try {
        dc.sendMessage('PONG');
      } catch (e) {
        // the channel closed under us: nothing to answer
      }
    } else {
      received += typeof msg === 'string' ? Buffer.byteLength(msg) : msg.byteLength;
    }
  });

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
      if (request.type === 'answer') {
        if (answered) {
          send(socket, { status: 'error', message: 'Already answered' });
        } else if (request.v_code !== code) {
          send(socket, { status: 'error', message: 'Invalid verify code' });
        } else if (typeof request.sdp !== 'string') {
          send(socket, { status: 'error', message: 'No answer' });
        } else {
          try {
            pc.setRemoteDescription(request.sdp, 'answer');
            answered = true;
            send(socket, { status: 'ok' });
          } catch (e) {
            send(socket, { status: 'error', message: String(e.message || e) });
          }
        }
      } else if (request.type === 'received') {
        send(socket, { type: 'event', event: 'received', value: received });
      }
    }
  });
  const end = () => {
    try {
      dc.close();
      pc.close();
    } catch (e) {
      // already closed
    }
  };
  socket.on('close', end);
  socket.on('error', end);
}

const server = net.createServer(session);
server.listen(0, '127.0.0.1', () => {
  process.stdout.write(`${server.address().port}\n`);
});
process.on('SIGTERM', () => {
  nodeDataChannel.cleanup();
  process.exit(0);
});
