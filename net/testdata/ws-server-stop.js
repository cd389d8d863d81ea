// Connects clients that stay connected until the server stops; prints each
// close status and when every connection has ended.
const WebSocket = require('ws');
const port = Number(process.argv[2]);
const count = Number(process.argv[3]);
let closed = 0;
for (let i = 0; i < count; i++) {
  const ws = new WebSocket('ws://127.0.0.1:' + port + '/');
  ws.on('close', (code) => {
    console.log('close:' + code);
    if (++closed === count) console.log('ended:' + closed);
  });
  ws.on('error', (e) => console.log('error:' + e.message));
}
setTimeout(() => { console.log('timeout'); process.exit(1); }, 10000).unref();
