// Clients that go away in the middle of what they send: count/3 of them
// in the middle of the opening handshake, count/3 after it in the middle of a
// frame's header, the rest in the middle of a frame's payload; every other
// one resets its connection, the others close it. Prints "gone:<n>" once
// every one of them has gone.
const net = require('net');
const port = Number(process.argv[2]);
const count = Number(process.argv[3] || 30);
const handshake = 'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n' +
  'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n';
const mask = Buffer.from([1, 2, 3, 4]);
// A masked text frame announcing 200 bytes of payload.
const frame = Buffer.concat([Buffer.from([0x81, 0x80 | 126, 0, 200]), mask, Buffer.alloc(200, 0x61)]);

function vanish(socket, reset) {
  if (reset) socket.resetAndDestroy(); else socket.end();
}

function client(index) {
  return new Promise((resolve) => {
    const kind = index % 3;  // 0 handshake, 1 header, 2 payload
    const reset = index % 2 === 0;
    const socket = net.connect(port, '127.0.0.1');
    socket.setNoDelay(true);
    let answer = '';
    socket.on('close', () => resolve());
    socket.on('error', () => {});
    socket.on('connect', () => {
      if (kind === 0) {
        socket.write(handshake.slice(0, 40), () => setTimeout(() => vanish(socket, reset), 20));
        return;
      }
      socket.write(handshake);
    });
    socket.on('data', (d) => {
      if (answer.includes('\r\n\r\n')) return;
      answer += d.toString('latin1');
      if (!answer.includes('\r\n\r\n')) return;
      const part = kind === 1 ? frame.subarray(0, 3) : frame.subarray(0, 100);
      socket.write(part, () => setTimeout(() => vanish(socket, reset), 20));
    });
  });
}

const clients = [];
for (let i = 0; i < count; i++) clients.push(client(i));
Promise.all(clients).then(() => console.log('gone:' + count));
setTimeout(() => { console.log('timeout'); process.exit(1); }, 60000).unref();
