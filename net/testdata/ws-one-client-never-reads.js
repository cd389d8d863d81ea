// One client asks to be flooded and then stops reading; once it has, the
// other clients each send a few messages and time their echoes. Prints the
// slowest echo in milliseconds and how many clients got all their echoes.
const WebSocket = require('ws');
const port = Number(process.argv[2]);
const others = Number(process.argv[3]);
const rounds = 5;
const url = 'ws://127.0.0.1:' + port + '/';
const stalled = new WebSocket(url);
stalled.on('open', () => {
  stalled.send('stall-me');
  stalled._socket.pause();  // never reads again
  setTimeout(startOthers, 300);
});
stalled.on('error', () => {});
let done = 0, slowest = 0;
function startOthers() {
  for (let i = 0; i < others; i++) {
    const ws = new WebSocket(url);
    let round = 0, sentAt = 0;
    const next = () => { sentAt = Date.now(); ws.send('client ' + i + ' round ' + round); };
    ws.on('open', next);
    ws.on('message', (data) => {
      const text = data.toString();
      if (text !== 'echo:client ' + i + ' round ' + round) return;
      slowest = Math.max(slowest, Date.now() - sentAt);
      if (++round < rounds) return next();
      ws.close(1000);
      if (++done === others) {
        console.log('slowest:' + slowest);
        console.log('all:' + done);
        process.exit(0);
      }
    });
    ws.on('error', (e) => console.log('error:' + e.message));
  }
}
setTimeout(() => { console.log('timeout done:' + done); process.exit(1); }, 20000).unref();
