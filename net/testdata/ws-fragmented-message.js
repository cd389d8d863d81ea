// Sends a text message in three fragments, then a binary one of 100000
// bytes in two fragments, and prints the echoes.
const WebSocket = require('ws');
const port = Number(process.argv[2]);
const ws = new WebSocket('ws://127.0.0.1:' + port + '/');
const big = Buffer.alloc(100000);
for (let i = 0; i < big.length; i++) big[i] = (i * 7) & 255;
let received = 0;
ws.on('open', () => {
  ws.send('frag', { fin: false });
  ws.send('ment', { fin: false });
  ws.send('ed', { fin: true });
  ws.send(big.subarray(0, 60000), { binary: true, fin: false });
  ws.send(big.subarray(60000), { binary: true, fin: true });
});
ws.on('message', (data, isBinary) => {
  if (isBinary) console.log('binary:' + data.length + ':' + (Buffer.compare(data, big) === 0 ? 'same' : 'different'));
  else if (data.toString() !== 'welcome') console.log('text:' + data.toString());
  if (++received === 3) ws.close(1000);
});
ws.on('close', (code) => console.log('close:' + code));
ws.on('error', (e) => console.log('error:' + e.message));
setTimeout(() => { console.log('timeout'); process.exit(1); }, 10000).unref();
