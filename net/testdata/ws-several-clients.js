// Opens several clients at once; each sends its number and waits for its
// echo and for the broadcast the server sends once all are connected.
const WebSocket = require('ws');
const port = Number(process.argv[2]);
const count = Number(process.argv[3]);
let done = 0;
for (let i = 0; i < count; i++) {
  const ws = new WebSocket('ws://127.0.0.1:' + port + '/');
  let echo = false, all = false;
  ws.on('open', () => ws.send('client ' + i));
  ws.on('message', (data) => {
    const text = data.toString();
    if (text === 'echo:client ' + i) echo = true;
    if (text === 'all here') all = true;
    if (echo && all) ws.close(1000);
  });
  ws.on('close', (code) => {
    if (echo && all && code === 1000) done++;
    else console.log('client ' + i + ' failed: ' + code + ' ' + echo + ' ' + all);
    if (done === count) console.log('all:' + done);
  });
  ws.on('error', (e) => console.log('error:' + e.message));
}
setTimeout(() => { console.log('timeout'); process.exit(1); }, 15000).unref();
