// One client asks to be flooded and stops reading. The others connect and
// wait for "go", which the server sends once it holds a deep queue for the
// stalled client; each then sends a few messages, one at a time, and waits
// for their echoes. The last to finish tells the server ("others-done") and
// stays until the server has begun to close the stalled client
// ("stalled-closed"): the stalled client is there, unread, all along.
// Prints how many clients got all their echoes and the slowest echo in
// milliseconds (a figure to look at, not a bound).
const WebSocket = require('ws');
const port = Number(process.argv[2]);
const others = Number(process.argv[3]);
const rounds = 5;
const url = 'ws://127.0.0.1:' + port + '/';
const stalled = new WebSocket(url);
stalled.on('open', () => {
  stalled.send('stall-me');
  stalled._socket.pause();  // never reads again
  startOthers();
});
stalled.on('error', () => {});
let done = 0, slowest = 0;
function startOthers() {
  for (let i = 0; i < others; i++) {
    const ws = new WebSocket(url);
    let round = -1, sentAt = 0;
    const next = () => { sentAt = Date.now(); ws.send('client ' + i + ' round ' + round); };
    ws.on('message', (data) => {
      const text = data.toString();
      if (round < 0) {
        if (text === 'go') { round = 0; next(); }
        return;
      }
      if (round >= rounds) {
        if (text !== 'stalled-closed') return;
        console.log('stalled-closed');
        process.exit(0);
      }
      if (text !== 'echo:client ' + i + ' round ' + round) return;
      slowest = Math.max(slowest, Date.now() - sentAt);
      if (++round < rounds) return next();
      if (++done < others) return ws.close(1000);
      console.log('all:' + done);
      console.log('slowest:' + slowest);
      ws.send('others-done');
    });
    ws.on('error', (e) => console.log('error:' + e.message));
  }
}
// Only bounds a hang; the test machine may be loaded.
setTimeout(() => { console.log('timeout done:' + done); process.exit(1); }, 50000).unref();
