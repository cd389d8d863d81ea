// Completes the handshake over a raw socket, then sends a text frame
// without mask; prints the close frame's status and the connection's end.
const net = require('net');
const port = Number(process.argv[2]);
const socket = net.connect(port, '127.0.0.1', () => {
  socket.write('GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n' +
               'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n');
});
let data = Buffer.alloc(0);
let upgraded = false;
socket.on('data', (chunk) => {
  data = Buffer.concat([data, chunk]);
  if (!upgraded) {
    const end = data.indexOf('\r\n\r\n');
    if (end < 0) return;
    console.log('status:' + data.subarray(0, data.indexOf('\r\n')).toString());
    data = data.subarray(end + 4);
    upgraded = true;
    socket.write(Buffer.from([0x81, 0x05, 0x48, 0x65, 0x6c, 0x6c, 0x6f]));  // "Hello", no mask
  }
});
socket.on('error', () => {});
socket.on('close', () => {
  // Skip a greeting text frame, then read the close frame.
  let at = 0;
  while (at + 2 <= data.length) {
    const opcode = data[at] & 15, length = data[at + 1] & 127;
    if (opcode === 8) {
      console.log('close:' + (length >= 2 ? data.readUInt16BE(at + 2) : 'none'));
    }
    at += 2 + length;
  }
  console.log('end');
});
setTimeout(() => { console.log('timeout'); process.exit(1); }, 10000).unref();
