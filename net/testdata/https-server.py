# Serves a folder over HTTPS with the given certificate (tests of the URL
# probe). Arguments: port, folder, certificate file, key file. Writes its
# pid to <folder>/ready once it listens; ends by itself after a minute.
import http.server, os, ssl, sys, threading
port, folder, cert, key = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
class Quiet(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=folder, **kwargs)
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', port), Quiet)
context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(os.path.join(folder, 'ready'), 'w') as f:
    f.write(str(os.getpid()))
threading.Timer(60, server.shutdown).start()
server.serve_forever()
