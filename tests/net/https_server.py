"""A local HTTPS server for the updater's tests and benchmark, on 127.0.0.1 only.

Paths:
  /echo?status=&reason=&body=&length=&chunked=1&cut=&delay=   an answer shaped by the query
  /redirect?to=PATH                                           302 to PATH (or an absolute URL; itself without one)
  /bytes?size=N                                               N bytes with Content-Length
  /downloads/desktop/latest.json                              a manifest announcing 0.3.7
  /last-request                                               JSON of the request before it
"""

import json
import os
import ssl
import subprocess
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

BLOCK = bytes(range(256)) * 4096  # 1 MiB


def make_certificates(folder):
    """A test authority, a server certificate it signed and a self-signed one nobody trusts."""
    def openssl(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True)

    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"]
    openssl("req", "-x509", *curve, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Velmo updater test authority",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign")
    openssl("req", *curve, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(folder, "server.ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "server.pem", "-days", "2", "-extfile", "server.ext")
    openssl("req", "-x509", *curve, "-keyout", "untrusted.key", "-out", "untrusted.pem", "-days", "2",
            "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1")


def trust_bundle(folder, system_bundle="/etc/ssl/certs/ca-certificates.crt"):
    """The system's authorities plus the test authority, as one file."""
    path = os.path.join(folder, "ca-certificates.crt")
    with open(path, "w") as out:
        if os.path.exists(system_bundle):
            with open(system_bundle) as system:
                out.write(system.read())
        with open(os.path.join(folder, "ca.pem")) as authority:
            out.write(authority.read())
    return path


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    last_request = {}

    def log_message(self, *args):
        pass

    def do_GET(self):
        url = urlsplit(self.path)
        query = {k: v[-1] for k, v in parse_qs(url.query, keep_blank_values=True).items()}
        if url.path != "/last-request":
            Handler.last_request = {"path": self.path, "headers": [[k, v] for k, v in self.headers.items()]}
        try:
            route = {
                "/echo": self.echo,
                "/redirect": self.redirect,
                "/bytes": self.bytes,
                "/downloads/desktop/latest.json": self.manifest,
                "/last-request": self.last,
            }.get(url.path)
            if route:
                route(query)
            else:
                self.echo({"status": "404"})
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    def echo(self, query):
        time.sleep(float(query.get("delay", "0")))
        body = query.get("body", "").encode("latin-1")
        status = int(query.get("status", "200"))
        self.send_response(status, query.get("reason"))
        if query.get("chunked"):
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for start in range(0, len(body), 7):
                piece = body[start:start + 7]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
            self.wfile.write(b"0\r\n\r\n")
            return
        if status != 204:
            self.send_header("Content-Length", query.get("length", str(len(body))))
        if "cut" in query:
            self.send_header("Connection", "close")
            body = body[:int(query["cut"])]
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, query):
        self.send_response(302)
        self.send_header("Location", query.get("to", self.path))
        self.send_header("Content-Length", "0")
        self.end_headers()

    def bytes(self, query):
        size = int(query["size"])
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        while size > 0:
            block = BLOCK[:min(size, len(BLOCK))]
            self.wfile.write(block)
            size -= len(block)

    def manifest(self, query):
        port = self.server.server_address[1]
        body = json.dumps({"version": "0.3.7", "platforms": {"linux-x86_64": {
            "url": f"https://127.0.0.1:{port}/bytes?size=10", "signature": "c2ln"}}}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def last(self, query):
        body = json.dumps(Handler.last_request).encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def start_server(certificate, key):
    """Serves on a free port of 127.0.0.1 from a daemon thread; returns the server."""
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def run_trusting(bundle, command, env):
    """Runs command in a private mount namespace in which the system's authority bundle is
    `bundle`, so the test authority is trusted by that process alone."""
    script = 'mount --bind "$0" /etc/ssl/certs/ca-certificates.crt && exec "$@"'
    return subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c", script, bundle, *command],
                          env=env).returncode
