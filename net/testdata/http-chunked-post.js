// Posts a body written in parts (write() for each argument, then end()), so
// that node sends it in chunks; prints the answer's status and body.
const http = require('http');
const port = Number(process.argv[2]);
const parts = process.argv.slice(3);
const request = http.request({ host: '127.0.0.1', port: port, method: 'POST', path: '/upload' }, (answer) => {
  let body = '';
  answer.setEncoding('latin1');
  answer.on('data', (data) => { body += data; });
  answer.on('end', () => {
    console.log('status:' + answer.statusCode);
    console.log('body:' + body);
  });
});
request.on('error', (e) => console.log('error:' + e.message));
for (const part of parts) request.write(part);
request.end();
setTimeout(() => { console.log('timeout'); process.exit(1); }, 30000).unref();
