// The signalling server stand-in, on the WebRTC library's own WebSocket server. It
// binds a free loopback port and prints it as its first line.
//
// Clients send one JSON object per text message: {"action":"listen"|"requestOffer"|
// "getOffer"|"answer","id":ID[,"data":TEXT]} and get an object with "status" back
// ("listen" gets nothing). Agents (agent.mjs --signal) announce themselves with
// {"action":"agent","id":ID}, are told {"event":"registered","id":ID}, {"event":"requestOffer"} and
// {"event":"answer","rid":N,"data":TEXT}, and send {"action":"publishOffer","offer":TEXT}
// and {"action":"answerResult","rid":N,"status":...,"message":...}.
//
// Options:
//   --codes ID=CODE,...  refuse an answer whose v_code differs ("Invalid verify code")
//                        before it reaches the agent
//   --mode ok            plain replies (default)
//          no-offer:N    the first N getOffer replies are "No offer found"
//          no-offer-then-hold:N the first N getOffer replies are "No offer found";
//                        a later one that finds no offer is answered when the
//                        agent publishes one
//          hold-offer:MS a getOffer that finds no offer is answered when the agent
//                        publishes one, or with "No offer found" after MS milliseconds
//          late:MS       every reply leaves MS milliseconds late
//          event-first   an {"event":...} object goes before every reply
//          close-after:N the client's socket is closed after its N-th request
//          silent        accept TCP connections and never answer (no handshake)
//          huge-frame    every reply is padded past 1 MiB
//          odd-status    every reply's "status" is the number 1 (its "message" says "ok")
//          flood         every client is sent 50 {"event":"noise"} objects every millisecond
//          refuse-answer:N the first N answers are refused ("Device busy") before
//                        they reach the agent
//          drop-answer:N the first N answers get no reply at all
//   --port N             listen on port N of 127.0.0.1 (default: a free one)
//   --log FILE           one JSON line per client request: action, id, whether a
//                        v_code came, and an answer's ice-ufrag ("ice_ufrag")
import fs from 'node:fs';
import net from 'node:net';
import nodeDataChannel from 'node-datachannel';

const args = process.argv.slice(2);
const codes = new Map();
let mode = 'ok';
let modeArg = 0;
let logFile = null;
let listenPort = 0;
for (let i = 0; i < args.length; i++) {
  const a = args[i];
  const value = () => {
    if (i + 1 >= args.length) usage(`${a} needs a value`);
    return args[++i];
  };
  if (a === '--codes') {
    for (const pair of value().split(',')) {
      const at = pair.indexOf('=');
      if (at <= 0) usage(`bad --codes entry ${pair}`);
      codes.set(pair.slice(0, at), pair.slice(at + 1));
    }
  } else if (a === '--mode') {
    const m = value();
    const [name, n] = m.split(':');
    if (!['ok', 'no-offer', 'no-offer-then-hold', 'hold-offer', 'late', 'event-first', 'close-after', 'silent', 'huge-frame', 'odd-status', 'flood', 'refuse-answer', 'drop-answer'].includes(name)) usage(`bad mode ${m}`);
    if (['no-offer', 'no-offer-then-hold', 'hold-offer', 'late', 'close-after', 'refuse-answer', 'drop-answer'].includes(name)) {
      modeArg = Number.parseInt(n, 10);
      if (!Number.isFinite(modeArg) || modeArg < 0) usage(`bad mode ${m}`);
    }
    mode = name;
  } else if (a === '--port') {
    listenPort = Number.parseInt(value(), 10);
    if (!Number.isInteger(listenPort) || listenPort < 1 || listenPort > 65535) usage('--port takes 1..65535');
  } else if (a === '--log') {
    logFile = value();
  } else {
    usage(`unknown option ${a}`);
  }
}

function usage(text) {
  process.stderr.write(`signal: ${text}\n`);
  process.exit(2);
}

function logRequest(request, vCodeCame, iceUfrag) {
  if (!logFile) return;
  const entry = { action: String(request.action), id: String(request.id), v_code: vCodeCame };
  if (iceUfrag !== null) entry.ice_ufrag = iceUfrag;
  const line = JSON.stringify(entry);
  fs.appendFileSync(logFile, line + '\n');
}

// The library's cleanup waits for its sockets to time out; a stand-in that is told
// to stop just goes.
process.on('SIGTERM', () => process.exit(0));

if (mode === 'silent') {
  // Accepts and stays silent: the client's connect must end by its own bound.
  const held = [];
  const server = net.createServer((socket) => {
    held.push(socket);
    socket.on('error', () => {});
  });
  server.listen(listenPort, '127.0.0.1', () => process.stdout.write(`${server.address().port}\n`));
} else {
  const agents = new Map(); // id -> agent socket
  const offers = new Map(); // id -> offer text
  const pendingAnswers = new Map(); // rid -> client socket
  const heldGets = new Map(); // id -> [{ws, timer}] (hold-offer)
  let nextRid = 1;
  let getOfferCount = 0;
  let answerCount = 0;

  const server = new nodeDataChannel.WebSocketServer({ bindAddress: '127.0.0.1', port: listenPort, maxMessageSize: 4 * 1024 * 1024 });

  const reply = (ws, object) => {
    const out = () => {
      if (!ws.isOpen()) return;
      if (mode === 'event-first') ws.sendMessage(JSON.stringify({ event: 'notice', text: 'before the reply' }));
      if (mode === 'huge-frame') object = { ...object, pad: 'x'.repeat(1024 * 1024 + 16) };
      if (mode === 'odd-status') object = { ...object, status: 1, message: 'ok' };
      ws.sendMessage(JSON.stringify(object));
    };
    if (mode === 'late') setTimeout(out, modeArg);
    else out();
  };

  server.onClient((ws) => {
    let requests = 0;
    let agentId = null;
    let noise = null;
    if (mode === 'flood') {
      noise = setInterval(() => {
        for (let i = 0; i < 50 && ws.isOpen(); i++) ws.sendMessage(JSON.stringify({ event: 'noise' }));
      }, 1);
    }
    ws.onClosed(() => {
      if (noise !== null) clearInterval(noise);
      if (agentId !== null && agents.get(agentId) === ws) agents.delete(agentId);
    });
    ws.onError(() => {});
    ws.onMessage((msg) => {
      let request;
      try {
        request = JSON.parse(typeof msg === 'string' ? msg : msg.toString('utf8'));
      } catch (e) {
        return;
      }
      if (request === null || typeof request !== 'object') return;
      const id = typeof request.id === 'string' ? request.id : '';

      // The agent's side.
      if (request.action === 'agent') {
        agentId = id;
        agents.set(id, ws);
        ws.sendMessage(JSON.stringify({ event: 'registered', id }));
        return;
      }
      if (request.action === 'publishOffer' && agentId !== null) {
        if (typeof request.offer === 'string') {
          offers.set(agentId, request.offer);
          for (const held of heldGets.get(agentId) || []) {
            clearTimeout(held.timer);
            reply(held.ws, { status: 'ok', offer: request.offer });
          }
          heldGets.delete(agentId);
        }
        return;
      }
      if (request.action === 'answerResult') {
        const client = pendingAnswers.get(request.rid);
        pendingAnswers.delete(request.rid);
        if (client) {
          const out = { status: String(request.status) };
          if (request.message !== undefined) out.message = String(request.message);
          reply(client, out);
        }
        return;
      }

      // The client's side.
      let vCode = null;
      let iceUfrag = null;
      if (request.action === 'answer' && typeof request.data === 'string') {
        try {
          const answer = JSON.parse(request.data);
          if (answer && typeof answer.v_code === 'string') vCode = answer.v_code;
          if (answer && typeof answer.sdp === 'string') iceUfrag = (answer.sdp.match(/a=ice-ufrag:(\S+)/) || [null, null])[1];
        } catch (e) {
          // no usable answer text
        }
      }
      logRequest(request, vCode !== null, iceUfrag);
      requests += 1;
      if (mode === 'close-after' && requests > modeArg) {
        ws.close();
        return;
      }
      const agent = agents.get(id);
      if (request.action === 'listen') {
        // nothing comes back
      } else if (request.action === 'requestOffer') {
        offers.delete(id);
        if (agent) {
          agent.sendMessage(JSON.stringify({ event: 'requestOffer' }));
          reply(ws, { status: 'ok' });
        } else {
          reply(ws, { status: 'error', message: 'Device not online' });
        }
      } else if (request.action === 'getOffer') {
        getOfferCount += 1;
        const offer = offers.get(id);
        const refused = (mode === 'no-offer' || mode === 'no-offer-then-hold') && getOfferCount <= modeArg;
        const holding = mode === 'hold-offer' || (mode === 'no-offer-then-hold' && !refused);
        if (offer === undefined && holding) {
          const held = { ws };
          held.timer = setTimeout(() => {
            const left = (heldGets.get(id) || []).filter((h) => h !== held);
            if (left.length > 0) heldGets.set(id, left);
            else heldGets.delete(id);
            reply(ws, { status: 'error', message: 'No offer found' });
          }, mode === 'hold-offer' ? modeArg : 60000);
          heldGets.set(id, [...(heldGets.get(id) || []), held]);
        } else if (offer === undefined || refused) {
          reply(ws, { status: 'error', message: 'No offer found' });
        } else {
          reply(ws, { status: 'ok', offer });
        }
      } else if (request.action === 'answer') {
        answerCount += 1;
        if (mode === 'drop-answer' && answerCount <= modeArg) {
          // no reply: the client's wait for it runs out
        } else if (mode === 'refuse-answer' && answerCount <= modeArg) {
          reply(ws, { status: 'error', message: 'Device busy' });
        } else if (codes.has(id) && vCode !== codes.get(id)) {
          reply(ws, { status: 'error', message: 'Invalid verify code' });
        } else if (!agent) {
          reply(ws, { status: 'error', message: 'Device not online' });
        } else {
          const rid = nextRid++;
          pendingAnswers.set(rid, ws);
          agent.sendMessage(JSON.stringify({ event: 'answer', rid, data: request.data }));
        }
      } else {
        reply(ws, { status: 'error', message: 'Unknown action' });
      }
    });
  });
  process.stdout.write(`${server.port()}\n`);
}
