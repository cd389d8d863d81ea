// Sends one text and prints the first text frame that comes back.
const WebSocket = require('ws');
const port = Number(process.argv[2]);
const ws = new WebSocket('ws://127.0.0.1:' + port + '/');
ws.on('open', () => ws.send(process.argv[3] || 'hello'));
ws.on('message', (data) => { console.log('text:' + data.toString()); ws.close(1000); });
ws.on('close', (code) => console.log('close:' + code));
ws.on('error', (e) => console.log('error:' + e.message));
setTimeout(() => { console.log('timeout'); process.exit(1); }, 10000).unref();
