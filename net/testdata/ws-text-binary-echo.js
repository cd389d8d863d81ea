// Receives the server's greeting, sends a text and a binary message and
// prints what comes back; then closes normally.
const WebSocket = require('ws');
const port = Number(process.argv[2]);
const ws = new WebSocket('ws://127.0.0.1:' + port + '/');
const expected = 3;
let received = 0;
ws.on('open', () => {
  ws.send('olá mundo');
  ws.send(Buffer.from([0, 1, 2, 255]));
});
ws.on('message', (data, isBinary) => {
  console.log(isBinary ? 'binary:' + Buffer.from(data).toString('hex') : 'text:' + data.toString());
  if (++received === expected) ws.close(1000, 'done');
});
ws.on('close', (code) => console.log('close:' + code));
ws.on('error', (e) => console.log('error:' + e.message));
setTimeout(() => { console.log('timeout'); process.exit(1); }, 10000).unref();
