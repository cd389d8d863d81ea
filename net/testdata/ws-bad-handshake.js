// Sends refused opening handshakes, one connection each, and prints the
// status line of each answer and whether the server closed the connection.
const net = require('net');
const port = Number(process.argv[2]);
const requests = {
  'missing-key': 'GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n' +
                 'Sec-WebSocket-Version: 13\r\n\r\n',
  'wrong-version': 'GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n' +
                   'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 5\r\n\r\n',
  'over-long': 'GET / HTTP/1.1\r\nX-Filler: ' + 'a'.repeat(20000) + '\r\n\r\n',
};
function one(name) {
  return new Promise((resolve) => {
    let data = '';
    const socket = net.connect(port, '127.0.0.1', () => socket.write(requests[name]));
    socket.on('data', (chunk) => { data += chunk.toString('latin1'); });
    socket.on('error', () => {});
    socket.on('close', () => {
      const lines = data.split('\r\n');
      const version = lines.find((l) => /^sec-websocket-version:/i.test(l));
      console.log(name + ':' + lines[0] + (version ? '|' + version : '') + '|closed');
      resolve();
    });
  });
}
(async () => {
  for (const name of Object.keys(requests)) await one(name);
})();
setTimeout(() => { console.log('timeout'); process.exit(1); }, 10000).unref();
