// Posts a body with node's http client in parts: write() for each argument,
// then end() (with --end-last the last part goes to end() itself; with
// --trailer a trailer line follows the last chunk). Node sends each part as
// a chunk of its own. Prints the answer's status and body.
const http = require('http');
const port = Number(process.argv[2]);
let parts = process.argv.slice(3);
const endLast = parts.includes('--end-last');
const trailer = parts.includes('--trailer');
parts = parts.filter((p) => p !== '--end-last' && p !== '--trailer');
const headers = trailer ? { Trailer: 'X-Checksum' } : {};
const request = http.request({ host: '127.0.0.1', port: port, method: 'POST', path: '/upload', headers: headers },
  (answer) => {
    let body = '';
    answer.setEncoding('latin1');
    answer.on('data', (data) => { body += data; });
    answer.on('end', () => {
      console.log('status:' + answer.statusCode);
      console.log('body:' + body);
    });
  });
request.on('error', (e) => console.log('error:' + e.message));
const last = endLast ? parts.pop() : undefined;
for (const part of parts) request.write(part);
if (trailer) request.addTrailers({ 'X-Checksum': 'abc' });
if (last !== undefined) request.end(last); else request.end();
setTimeout(() => { console.log('timeout'); process.exit(1); }, 30000).unref();
