# A local HTTP server for the HTTP client object's tests. Arguments: port,
# folder (it writes <folder>/ready with its pid once it listens), then
# optionally a certificate and key file for HTTPS. Ends after a minute.
#   /hello            200 "hello"
#   /agent            answers the request's User-Agent header
#   /headers          answers the request's header lines
#   /echo             echoes the request body and X-Test header
#   /redirect         302 to /hello
#   /cookie/set       sets a cookie; /cookie/echo answers the Cookie header
#   /auth             401 unless Basic maria:s3cr3t
#   /multi            three X-Multi headers
#   /chunked          a chunked body of three chunks
#   /utf8             "olá" in UTF-8 with its charset
#   /cut              announces 100000 bytes, sends 1000 and drops the connection
#   /slow             answers "late" after ten seconds
#   /held...          answers "held" once <folder>/release exists
#   http://... paths   a proxy: 407 unless Basic proxy:pr0xy, then "via proxy <path>"
import base64, http.server, os, ssl, sys, threading, time
port, folder = int(sys.argv[1]), sys.argv[2]

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def log_message(self, *args):
        pass
    def reply(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        p = self.path
        if p.startswith('http://'):
            expected = 'Basic ' + base64.b64encode(b'proxy:pr0xy').decode()
            if self.headers.get('Proxy-Authorization') == expected:
                self.reply(200, b'via proxy ' + p.encode())
            else:
                self.reply(407, b'proxy says no', [('Proxy-Authenticate', 'Basic realm="proxy"')])
        elif p == '/hello':
            self.reply(200, b'hello')
        elif p == '/headers':
            self.reply(200, str(self.headers).encode('latin-1'))
        elif p == '/agent':
            self.reply(200, (self.headers.get('User-Agent') or 'none').encode())
        elif p == '/slow':
            time.sleep(10)
            self.reply(200, b'late')
        elif p.startswith('/held'):
            release = os.path.join(folder, 'release')
            for _ in range(6000):
                if os.path.exists(release):
                    break
                time.sleep(0.01)
            self.reply(200, b'held', [('Cache-Control', 'no-store')])
        elif p == '/redirect':
            self.reply(302, b'', [('Location', '/hello')])
        elif p == '/cookie/set':
            self.reply(200, b'set', [('Set-Cookie', 'session=abc123; Path=/')])
        elif p == '/cookie/echo':
            self.reply(200, (self.headers.get('Cookie') or 'none').encode())
        elif p == '/auth':
            expected = 'Basic ' + base64.b64encode(b'maria:s3cr3t').decode()
            if self.headers.get('Authorization') == expected:
                self.reply(200, b'welcome')
            else:
                self.reply(401, b'no', [('WWW-Authenticate', 'Basic realm="test"')])
        elif p == '/multi':
            self.reply(200, b'multi', [('X-Multi', 'one'), ('X-Multi', 'two'), ('X-Multi', 'three')])
        elif p == '/utf8':
            self.reply(200, 'olá'.encode('utf-8'), [('Content-Type', 'text/plain; charset=UTF-8')])
        elif p == '/chunked':
            self.send_response(200)
            self.send_header('Transfer-Encoding', 'chunked')
            self.end_headers()
            for part in (b'first ', b'second ', b'third'):
                self.wfile.write(b'%x\r\n%s\r\n' % (len(part), part))
            self.wfile.write(b'0\r\n\r\n')
        elif p == '/cut':
            self.send_response(200)
            self.send_header('Content-Length', '100000')
            self.end_headers()
            self.wfile.write(b'x' * 1000)
            self.wfile.flush()
            self.connection.shutdown(2)
            self.close_connection = True
        else:
            self.reply(404, b'missing')
    def do_POST(self):
        length = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(length)
        self.reply(200, b'got:' + body + b'|' + (self.headers.get('X-Test') or '').encode())

server = http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler)
if len(sys.argv) > 4:
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(sys.argv[3], sys.argv[4])
    server.socket = context.wrap_socket(server.socket, server_side=True)
with open(os.path.join(folder, 'ready'), 'w') as f:
    f.write(str(os.getpid()))
threading.Timer(60, server.shutdown).start()
server.serve_forever()
