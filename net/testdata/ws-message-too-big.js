// Sends a message of 2000 bytes to a server that takes at most 1024 and
// prints the close status it answers with.
const WebSocket = require('ws');
const port = Number(process.argv[2]);
const ws = new WebSocket('ws://127.0.0.1:' + port + '/');
ws.on('open', () => {
  ws.send('small');
  ws.send('x'.repeat(2000));
});
ws.on('message', (data) => { if (data.toString() !== 'welcome') console.log('text:' + data.toString()); });
ws.on('close', (code) => console.log('close:' + code));
ws.on('error', (e) => console.log('error:' + e.message));
setTimeout(() => { console.log('timeout'); process.exit(1); }, 10000).unref();
