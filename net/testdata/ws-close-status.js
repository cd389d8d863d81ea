// Closes with an application status code and prints the code the server's
// close frame carries back.
const WebSocket = require('ws');
const port = Number(process.argv[2]);
const ws = new WebSocket('ws://127.0.0.1:' + port + '/');
ws.on('open', () => ws.close(4001, 'leaving'));
ws.on('close', (code) => console.log('close:' + code));
ws.on('error', (e) => console.log('error:' + e.message));
setTimeout(() => { console.log('timeout'); process.exit(1); }, 10000).unref();
