// Sends a text message and then a binary message of the given size, and
// checks that each comes back whole and of its own kind; prints
// "text:<same|different>", "binary:<size>:<same|different>" and the close
// status (or the close status alone when the server closes first).
const WebSocket = require('ws');
const port = Number(process.argv[2]);
const size = Number(process.argv[3]);
const ws = new WebSocket('ws://127.0.0.1:' + port + '/', { maxPayload: 64 * 1024 * 1024 });
const text = 'hello, page';
const binary = Buffer.alloc(size);
for (let i = 0; i < binary.length; i++) binary[i] = (i * 131 + 7) & 255;
ws.on('open', () => ws.send(text));
ws.on('message', (data, isBinary) => {
  if (!isBinary) {
    console.log('text:' + (data.toString() === text ? 'same' : 'different'));
    ws.send(binary);
    return;
  }
  console.log('binary:' + data.length + ':' + (Buffer.compare(data, binary) === 0 ? 'same' : 'different'));
  ws.close(1000);
});
ws.on('close', (code) => { console.log('close:' + code); process.exit(0); });
ws.on('error', (e) => console.log('error:' + e.message));
setTimeout(() => { console.log('timeout'); process.exit(1); }, 120000).unref();
