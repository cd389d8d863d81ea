// Sends the sample opening handshake of RFC 6455 over a raw socket and
// prints the status line and the Sec-WebSocket-Accept value of the answer.
const net = require('net');
const port = Number(process.argv[2]);
const socket = net.connect(port, '127.0.0.1', () => {
  socket.write('GET /chat HTTP/1.1\r\nHost: server.example.com\r\nUpgrade: websocket\r\n' +
               'Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n' +
               'Origin: http://example.com\r\nSec-WebSocket-Version: 13\r\n\r\n');
});
let data = '';
socket.on('data', (chunk) => {
  data += chunk.toString('latin1');
  const end = data.indexOf('\r\n\r\n');
  if (end < 0) return;
  const lines = data.slice(0, end).split('\r\n');
  console.log('status:' + lines[0]);
  for (const line of lines) {
    const m = /^sec-websocket-accept:\s*(.*)$/i.exec(line);
    if (m) console.log('accept:' + m[1]);
  }
  socket.end();
});
socket.on('error', (e) => console.log('error:' + e.message));
setTimeout(() => { console.log('timeout'); process.exit(1); }, 10000).unref();
