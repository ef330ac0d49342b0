"""A small local HTTP server that plays the Velmo server in end-to-end tests.

(Not named test_*.py: CTest runs every such file as a test.)

    server = TestServer()             # listens on 127.0.0.1, a free port
    server = TestServer(tls=(certificate, key))   # the same over https
    server.start()
    server.set_page("/channels/me", "<html>...</html>")
    server.set_response("/downloads/desktop/latest.json", body, content_type="application/json")
    server.set_handler("/slow", lambda request: Response(200, b"..."))
    server.set_handler("/big", lambda request: Response(200, data, pace=(64 * 1024, 0.1)))  # trickled
    server.url                        # "http://127.0.0.1:PORT/" (or https://)
    report = server.wait_report(timeout=30)   # the next JSON body POSTed to /report
    server.requests                   # [(method, path)] in arrival order
    server.stop()

Pages report back by POSTing JSON to "/report" (REPORT_SCRIPT below does it for a page).
Unknown paths answer 404. Everything is served with "Cache-Control: no-store".
"""

import json
import queue
import socket
import ssl
import struct
import threading
import time
import zlib
from dataclasses import dataclass, field
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit

REPORT_PATH = "/report"

# Include in a page to report a JSON value: report({...}).
REPORT_SCRIPT = """
<script>
function report(value) {
  return fetch("/report", {method: "POST", headers: {"Content-Type": "application/json"},
                           body: JSON.stringify(value)});
}
</script>
"""


@dataclass
class Request:
    method: str
    path: str  # without the query
    query: str
    headers: dict
    body: bytes


@dataclass
class Response:
    status: int = 200
    body: bytes = b""
    content_type: str = "text/html; charset=utf-8"
    headers: dict = field(default_factory=dict)
    pace: tuple = None  # (piece size, pause in seconds): the body is sent piece by piece
    sent: object = None  # called once the whole body has gone out


def png(width, height, rgb):
    """A PNG picture of one colour."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def solid_page(colour, title="Velmo test page", script=""):
    """A page that fills the window with one colour; script is inserted as-is."""
    return (f"<!doctype html><html><head><meta charset='utf-8'><title>{title}</title>"
            f"<style>html,body{{margin:0;height:100%;background:{colour};}}</style>"
            f"{REPORT_SCRIPT}</head><body>{script}</body></html>")


class TestServer:
    def __init__(self, tls=None):
        self._tls = tls  # (certificate file, key file)
        self._routes = {}
        self._lock = threading.Lock()
        self._reports = queue.Queue()
        self.requests = []
        self._server = None
        self._thread = None

    @property
    def port(self):
        return self._server.server_address[1]

    @property
    def url(self):
        """The server URL text, ending in "/"."""
        return self.origin + "/"

    @property
    def origin(self):
        return f"{'https' if self._tls else 'http'}://127.0.0.1:{self.port}"

    def start(self, port=0):
        """Listens on the port (0: a free one); a stopped server can start again on its old port."""
        handler = _make_handler(self)
        if self._tls:
            self._server = _TlsServer(("127.0.0.1", port), handler)
            self._server.context.load_cert_chain(*self._tls)
        else:
            self._server = ThreadingHTTPServer(("127.0.0.1", port), handler)
        self._server.daemon_threads = True
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()
        return self

    def stop(self):
        if self._server is not None:
            self._server.shutdown()
            self._server.server_close()
            self._thread.join(timeout=5)
            self._server = None

    def set_page(self, path, html):
        self.set_response(path, html.encode("utf-8"))

    def set_response(self, path, body, status=200, content_type="text/html; charset=utf-8", headers=None):
        if isinstance(body, str):
            body = body.encode("utf-8")
        response = Response(status, body, content_type, dict(headers or {}))
        self.set_handler(path, lambda request: response)

    def set_handler(self, path, handler):
        """handler(Request) -> Response, called on a server thread."""
        with self._lock:
            self._routes[path] = handler

    def remove(self, path):
        with self._lock:
            self._routes.pop(path, None)

    def wait_report(self, timeout=30):
        """The next value a page reported; raises queue.Empty after timeout seconds."""
        return self._reports.get(timeout=timeout)

    def requested(self, path):
        with self._lock:
            return any(p == path for _, p in self.requests)

    def _route(self, request):
        with self._lock:
            self.requests.append((request.method, request.path))
            handler = self._routes.get(request.path)
        if request.method == "POST" and request.path == REPORT_PATH:
            try:
                self._reports.put(json.loads(request.body.decode("utf-8")))
            except ValueError:
                self._reports.put({"unparsable": request.body.decode("utf-8", "replace")})
            return Response(204)
        if handler is None:
            return Response(404, b"not found", "text/plain")
        return handler(request)


class _TlsServer(ThreadingHTTPServer):
    """Each connection's handshake runs on that connection's own thread, so a client that
    opens a connection and waits cannot hold up the others."""

    def __init__(self, address, handler):
        super().__init__(address, handler)
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)

    def finish_request(self, request, client_address):
        with self.context.wrap_socket(request, server_side=True) as secure:
            super().finish_request(secure, client_address)

    def handle_error(self, request, client_address):
        pass  # failed handshakes and dropped connections are the client's business


def _make_handler(server):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def _serve(self):
            parts = urlsplit(self.path)
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            request = Request(self.command, parts.path, parts.query, dict(self.headers), body)
            try:
                response = server._route(request)
            except Exception as error:  # a broken test handler answers 500
                response = Response(500, str(error).encode("utf-8"), "text/plain")
            self.send_response(response.status)
            self.send_header("Content-Type", response.content_type)
            self.send_header("Content-Length", str(len(response.body)))
            self.send_header("Cache-Control", "no-store")
            for name, value in response.headers.items():
                self.send_header(name, value)
            self.end_headers()
            if self.command == "HEAD":
                return
            try:
                size, pause = response.pace or (max(1, len(response.body)), 0)
                for start in range(0, len(response.body), size):
                    self.wfile.write(response.body[start:start + size])
                    self.wfile.flush()
                    time.sleep(pause)
                if response.sent:
                    response.sent()
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                self.close_connection = True  # the client went away

        do_GET = do_POST = do_HEAD = _serve

        def log_message(self, *args):
            pass

    return Handler


class SilentServer:
    """Accepts connections on 127.0.0.1 and never answers: a server that hangs.

    silent = SilentServer().start(); silent.url; silent.connections (accepted so far)."""

    def __init__(self):
        self._socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._socket.bind(("127.0.0.1", 0))
        self._held = []
        self._running = False
        self._thread = None

    @property
    def url(self):
        return f"http://127.0.0.1:{self._socket.getsockname()[1]}/"

    @property
    def connections(self):
        return len(self._held)

    def start(self):
        self._socket.listen(32)
        self._socket.settimeout(0.2)
        self._running = True
        self._thread = threading.Thread(target=self._accept, daemon=True)
        self._thread.start()
        return self

    def _accept(self):
        while self._running:
            try:
                connection, _ = self._socket.accept()
            except OSError:
                continue
            self._held.append(connection)  # kept open, never read or written

    def stop(self):
        self._running = False
        if self._thread is not None:
            self._thread.join(timeout=5)
        for connection in self._held:
            connection.close()
        self._socket.close()
