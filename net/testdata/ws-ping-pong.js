// Pings the server with a payload and prints the pong's payload.
const WebSocket = require('ws');
const port = Number(process.argv[2]);
const ws = new WebSocket('ws://127.0.0.1:' + port + '/');
ws.on('open', () => ws.ping('abc'));
ws.on('pong', (data) => {
  console.log('pong:' + data.toString());
  ws.close(1000);
});
ws.on('close', (code) => console.log('close:' + code));
ws.on('error', (e) => console.log('error:' + e.message));
setTimeout(() => { console.log('timeout'); process.exit(1); }, 10000).unref();
