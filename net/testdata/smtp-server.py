# A local SMTP server for the mail client's tests (aiosmtpd, Debian's
# python3-aiosmtpd). Arguments: port, output folder, then options:
#   auth=USER:PASS    offer AUTH PLAIN and LOGIN and accept only these
#   tls=CERT,KEY      offer STARTTLS with this certificate
#   nosize            do not offer SIZE
#   reject-data       refuse every message after DATA with 554
#   greeting=TEXT     greet with this line (underscores for blanks)
#   data=TEXT         answer DATA with this line (underscores for blanks)
#   cram=USER:PASS    also offer AUTH CRAM-MD5 with a challenge that holds a
#                     zero byte; the digest counts the bytes before it
# Writes ready (its pid) to the folder once it listens; for each session the
# EHLO name, the AUTH mechanism and login, whether TLS was on, MAIL FROM with
# its options, RCPT TO and the message as received, and every MAIL and RCPT
# argument (in commands). Ends by itself after a minute.
import base64, hashlib, hmac, os, ssl, sys, threading, warnings
warnings.simplefilter("ignore")
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword, SMTP

port = int(sys.argv[1])
folder = sys.argv[2]
options = dict(a.split('=', 1) if '=' in a else (a, '') for a in sys.argv[3:])
credentials = options.get('auth')
count = 0

def write(name, text):
    with open(os.path.join(folder, name), 'w', encoding='utf-8', errors='surrogateescape') as f:
        f.write(text)

def append(name, text):
    with open(os.path.join(folder, name), 'a', encoding='utf-8', errors='surrogateescape') as f:
        f.write(text)

def option_line(name):
    return options[name].replace('_', ' ') if name in options else None

CRAM_CHALLENGE = b'<1896.697170952@mail.test>'

class Handler:
    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        write('ehlo', hostname)
        if 'nosize' in options:
            responses = [r for r in responses if 'SIZE' not in r]
        return responses

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return '250 OK'

    async def handle_DATA(self, server, session, envelope):
        global count
        if 'reject-data' in options:
            return '554 Message refused'
        count += 1
        data = envelope.original_content.decode('latin-1')
        write('message-%d' % count,
              'tls:%s\nlogin:%s\nfrom:%s\noptions:%s\nto:%s\n\n%s' %
              (bool(session.ssl), getattr(session, 'auth_data', None) or '', envelope.mail_from,
               ' '.join(envelope.mail_options), ','.join(envelope.rcpt_tos), data))
        return '250 Accepted'

    if 'cram' in options:
        async def auth_CRAM__MD5(self, server, args):
            append('auth', 'CRAM-MD5\n')
            user, password = options['cram'].split(':', 1)
            answer = await server.challenge_auth(CRAM_CHALLENGE + b'\0after the zero')
            expected = hmac.new(password.encode(), CRAM_CHALLENGE, hashlib.md5).hexdigest()
            ok = isinstance(answer, bytes) and answer.decode('latin-1') == user + ' ' + expected
            return AuthResult(success=ok, handled=False, auth_data=user if ok else None)

def authenticator(server, session, envelope, mechanism, auth_data):
    with open(os.path.join(folder, 'auth'), 'a') as f:
        f.write(mechanism + '\n')
    if not credentials or not isinstance(auth_data, LoginPassword):
        return AuthResult(success=False, handled=False)
    user, password = credentials.split(':', 1)
    ok = auth_data.login.decode() == user and auth_data.password.decode() == password
    return AuthResult(success=ok, handled=False, auth_data=user if ok else None)

context = None
if 'tls' in options:
    cert, key = options['tls'].split(',', 1)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)

class Session(SMTP):
    greeted = False

    async def push(self, status):
        if not self.greeted and option_line('greeting'):
            self.greeted = True
            status = option_line('greeting')
        elif isinstance(status, str) and status.startswith('354') and option_line('data'):
            status = option_line('data')
        self.greeted = True
        return await super().push(status)

    async def smtp_MAIL(self, arg):
        append('commands', 'MAIL %s\n' % arg)
        return await super().smtp_MAIL(arg)

    async def smtp_RCPT(self, arg):
        append('commands', 'RCPT %s\n' % arg)
        return await super().smtp_RCPT(arg)

class Server(Controller):
    def factory(self):
        return Session(self.handler, hostname='mail.test', tls_context=context,
                    require_starttls=False, authenticator=authenticator if credentials else None,
                    auth_require_tls=False, auth_required=False,
                    data_size_limit=10 * 1024 * 1024, ident='test')

controller = Server(Handler(), hostname='127.0.0.1', port=port)
controller.start()
write('ready', str(os.getpid()))
threading.Event().wait(60)
controller.stop()
