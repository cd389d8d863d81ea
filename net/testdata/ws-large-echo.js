// Sends binary messages of the given sizes one after another and checks that
// each comes back whole; prints "echo:<size>:same" for each.
const WebSocket = require('ws');
const port = Number(process.argv[2]);
const sizes = process.argv.slice(3).map(Number);
const ws = new WebSocket('ws://127.0.0.1:' + port + '/', { maxPayload: 64 * 1024 * 1024 });
let index = 0, sent = null;
function next() {
  if (index === sizes.length) return ws.close(1000);
  sent = Buffer.alloc(sizes[index]);
  for (let i = 0; i < sent.length; i++) sent[i] = (i * 7 + index) & 255;
  ws.send(sent);
}
ws.on('open', next);
ws.on('message', (data, isBinary) => {
  if (!isBinary) return;
  console.log('echo:' + data.length + ':' + (Buffer.compare(data, sent) === 0 ? 'same' : 'different'));
  index++;
  next();
});
ws.on('close', (code) => console.log('close:' + code));
ws.on('error', (e) => console.log('error:' + e.message));
setTimeout(() => { console.log('timeout'); process.exit(1); }, 20000).unref();
