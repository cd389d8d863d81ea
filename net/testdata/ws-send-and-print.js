// Sends the messages given after the port one at a time, each once the
// answer to the one before has come: "t:<text>" as a text message,
// "b:<hex>" as a binary message. Prints each answer as "text:<text>" or
// "binary:<hex>", then the close status.
const WebSocket = require('ws');
const port = Number(process.argv[2]);
const messages = process.argv.slice(3);
const ws = new WebSocket('ws://127.0.0.1:' + port + '/');
let index = 0;
function next() {
  if (index === messages.length) return ws.close(1000);
  const m = messages[index++];
  if (m.startsWith('b:')) ws.send(Buffer.from(m.slice(2), 'hex'));
  else ws.send(m.slice(2));
}
ws.on('open', next);
ws.on('message', (data, isBinary) => {
  console.log(isBinary ? 'binary:' + data.toString('hex') : 'text:' + data.toString());
  next();
});
ws.on('close', (code) => console.log('close:' + code));
ws.on('error', (e) => console.log('error:' + e.message));
setTimeout(() => { console.log('timeout'); process.exit(1); }, 10000).unref();
