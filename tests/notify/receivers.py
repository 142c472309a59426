"""Local stand-ins for the services notifications go to, on loopback only: an HTTP server
that records every request (in place of ntfy, Gotify and a webhook), a server that accepts
connections and never answers, and e-mail servers of aiosmtpd (Debian's python3-aiosmtpd),
plain or offering STARTTLS with a certificate made for the test."""

import os
import socket
import subprocess
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from aiosmtpd.controller import Controller


class HttpReceiver:
    """Records (method, path, headers, body) of each request. A path listed in answers
    gets that (status, body); every other path 200 with a small JSON body."""

    def __init__(self, answers=None):
        self.requests = []
        self.answers = answers or {}
        receiver = self

        class Handler(BaseHTTPRequestHandler):
            def do_POST(self):
                length = int(self.headers.get("Content-Length", 0))
                body = self.rfile.read(length)
                receiver.requests.append(("POST", self.path, dict(self.headers), body))
                status, answer = receiver.answers.get(self.path, (200, b'{"id": 1}'))
                self.send_response(status)
                self.send_header("Content-Length", str(len(answer)))
                self.end_headers()
                self.wfile.write(answer)

            def log_message(self, *arguments):
                pass

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class SilentServer:
    """Accepts connections and never answers, as a hung service does."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(16)
        self.port = self.socket.getsockname()[1]
        self.held = []
        threading.Thread(target=self._hold, daemon=True).start()

    def _hold(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            self.held.append(connection)

    def close(self):
        self.socket.close()
        for connection in self.held:
            connection.close()


def closed_port():
    """A loopback port that nothing listens on."""
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


class MailReceiver:
    """An SMTP server that keeps each message it gets as (mail_from, rcpt_tos, content);
    with tls, it offers STARTTLS with a self-signed certificate made in folder."""

    def __init__(self, folder=None, tls=False):
        self.messages = []
        receiver = self

        class Handler:
            async def handle_DATA(self, server, session, envelope):
                receiver.messages.append((envelope.mail_from, envelope.rcpt_tos, envelope.content))
                return "250 OK"

        parameters = {}
        if tls:
            import ssl
            key, certificate = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                            "-subj", "/CN=localhost", "-keyout", key, "-out", certificate],
                           check=True, capture_output=True)
            context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            context.load_cert_chain(certificate, key)
            parameters = {"tls_context": context, "require_starttls": False}
        self.port = closed_port()
        self.controller = Controller(Handler(), hostname="127.0.0.1", port=self.port, **parameters)
        self.controller.start()

    def close(self):
        self.controller.stop()
