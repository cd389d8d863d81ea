// Sends one raw HTTP request (given in Base64) over a fresh connection for
// every place it can be cut: the bytes before the cut, a pause, then the
// rest, so that the server reads them apart. With "trickle" it instead sends
// the request once, one byte per write. The server answers with the body it
// read; each answer's body is compared with the expected text (Base64).
// Prints "cut <n>:<same|different: body>" for every cut that differs and
// then "same:<count> of <total>".
const net = require('net');
const port = Number(process.argv[2]);
const request = Buffer.from(process.argv[3], 'base64');
const expected = Buffer.from(process.argv[4], 'base64').toString('latin1');
const mode = process.argv[5] || 'cuts';
const from = Number(process.argv[6] || 1);

function bodyOf(answer) {
  const at = answer.indexOf('\r\n\r\n');
  return at < 0 ? '(no answer: ' + JSON.stringify(answer) + ')' : answer.slice(at + 4);
}

function exchange(pieces, pause) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.setNoDelay(true);
    let answer = '';
    socket.on('data', (d) => { answer += d.toString('latin1'); });
    socket.on('end', () => { socket.destroy(); resolve(bodyOf(answer)); });
    socket.on('error', (e) => resolve('(error: ' + e.message + ')'));
    socket.on('connect', async () => {
      for (let i = 0; i < pieces.length; i++) {
        if (i > 0) await new Promise((r) => setTimeout(r, pause));
        socket.write(pieces[i]);
      }
    });
  });
}

(async () => {
  let same = 0, total = 0;
  const runs = [];
  if (mode === 'trickle') {
    const bytes = [];
    for (let i = 0; i < request.length; i++) bytes.push(request.subarray(i, i + 1));
    runs.push(['trickle', bytes, 2]);
  } else {
    for (let cut = from; cut < request.length; cut++) {
      runs.push([String(cut), [request.subarray(0, cut), request.subarray(cut)], 25]);
    }
  }
  for (const [name, pieces, pause] of runs) {
    const body = await exchange(pieces, pause);
    total++;
    if (body === expected) same++;
    else console.log('cut ' + name + ':different: ' + JSON.stringify(body));
  }
  console.log('same:' + same + ' of ' + total);
})();
setTimeout(() => { console.log('timeout'); process.exit(1); }, 120000).unref();
