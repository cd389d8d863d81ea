// Sends a text and a binary message of the given size (zero bytes among their
// characters) and checks that each comes back whole and of its kind (the answer may carry an "echo:" prefix);
// then a message one byte over the size, of the kind named last ("text" or
// "binary"), which the server must refuse with a close frame ("over-only"
// after the kind sends only that one). Prints
// "text:<size>:<same|different>", "binary:<size>:<same|different>" and
// "close:<status>".
const WebSocket = require('ws');
const port = Number(process.argv[2]);
const size = Number(process.argv[3]);
const overKind = process.argv[4] || 'text';
const ws = new WebSocket('ws://127.0.0.1:' + port + '/', { maxPayload: 64 * 1024 * 1024, perMessageDeflate: false });
function bytes(n, seed) {
  const b = Buffer.alloc(n);
  // ASCII with a zero byte now and then (still valid text), one of them first.
  for (let i = 0; i < n; i++) b[i] = i % 4096 === 0 ? 0 : 0x20 + ((i * 7 + seed) % 95);
  return b;
}
const overOnly = process.argv[5] === 'over-only';
const steps = [['text', bytes(size, 1)], ['binary', bytes(size, 2)], [overKind, bytes(size + 1, 3)]];
let step = overOnly ? 2 : 0;
function next() {
  if (step === steps.length) return;
  const [kind, data] = steps[step];
  ws.send(kind === 'text' ? data.toString('latin1') : data, { binary: kind === 'binary' });
}
ws.on('open', next);
ws.on('message', (data, isBinary) => {
  if (!isBinary && data.length === 7 && data.toString() === 'welcome') return;  // a server's greeting
  if (step >= 2) { console.log('answered over the limit'); return; }
  const [kind, sent] = steps[step];
  let got = Buffer.from(data);
  if (got.length === sent.length + 5 && got.subarray(0, 5).toString() === 'echo:') got = got.subarray(5);
  const same = (isBinary === (kind === 'binary')) && Buffer.compare(got, sent) === 0;
  console.log(kind + ':' + got.length + ':' + (same ? 'same' : 'different'));
  step++;
  next();
});
ws.on('close', (code) => { console.log('close:' + code); process.exit(0); });
ws.on('error', (e) => console.log('error:' + e.message));
setTimeout(() => { console.log('timeout'); process.exit(1); }, 120000).unref();
