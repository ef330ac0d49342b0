"""A private desktop for the start-up benchmarks: an X display without a window manager (as
the shared measuring tool uses), a session bus, a fresh home for every start, and a local
web server whose pages and delays each benchmark chooses. Every time is time.monotonic()
of this process, so server events and window events share one clock.

    with Session() as session:
        session.serve("/channels/me/", page_html, delay=0)
        start = session.start_client()          # fresh profile, saved server = our server
        mapped = session.wait_map(start.pid, role="main")
        loaded = session.beacon("loaded")       # when the page called /beacon/loaded
"""

import ctypes
import http.server
import os
import select
import shutil
import signal
import socketserver
import subprocess
import tempfile
import threading
import time
from ctypes import POINTER, Structure, Union, byref, c_char_p, c_int, c_long, c_ubyte, c_ulong, c_void_p

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
IDENTIFIER = "chat.velmo.client"
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"


def median(values):
    values = sorted(v for v in values if v is not None)
    if not values:
        return None
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


# ------------------------------------------------------------------ X events through Xlib
SubstructureNotifyMask = 1 << 19
MapNotify = 19
UnmapNotify = 18
DestroyNotify = 17


class _XMapEvent(Structure):
    _fields_ = [("type", c_int), ("serial", c_ulong), ("send_event", c_int), ("display", c_void_p),
                ("event", c_ulong), ("window", c_ulong), ("override_redirect", c_int)]


class _XEvent(Union):
    _fields_ = [("type", c_int), ("xmap", _XMapEvent), ("pad", c_long * 24)]


class XWatch:
    """Map events of top-level windows, read as they arrive (no polling of the tree)."""

    def __init__(self, display):
        x = self.x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = c_void_p
        x.XOpenDisplay.argtypes = [c_char_p]
        x.XDefaultRootWindow.restype = c_ulong
        x.XDefaultRootWindow.argtypes = [c_void_p]
        x.XSelectInput.argtypes = [c_void_p, c_ulong, c_long]
        x.XInternAtom.restype = c_ulong
        x.XInternAtom.argtypes = [c_void_p, c_char_p, c_int]
        x.XGetWindowProperty.argtypes = [c_void_p, c_ulong, c_ulong, c_long, c_long, c_int, c_ulong,
                                         POINTER(c_ulong), POINTER(c_int), POINTER(c_ulong), POINTER(c_ulong),
                                         POINTER(POINTER(c_ubyte))]
        x.XPending.argtypes = [c_void_p]
        x.XNextEvent.argtypes = [c_void_p, POINTER(_XEvent)]
        x.XConnectionNumber.argtypes = [c_void_p]
        x.XSync.argtypes = [c_void_p, c_int]
        x.XFree.argtypes = [c_void_p]
        self._handler = ctypes.CFUNCTYPE(c_int, c_void_p, c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler(self._handler)
        self.dpy = x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + display)
        x.XSelectInput(self.dpy, x.XDefaultRootWindow(self.dpy), SubstructureNotifyMask)
        x.XSync(self.dpy, 0)
        self.role_atom = x.XInternAtom(self.dpy, b"WM_WINDOW_ROLE", 0)
        self.maps = []  # (time, window, role)
        self.unmaps = []  # (time, window) of windows unmapped or destroyed

    def role(self, window):
        kind, form, count, after = c_ulong(), c_int(), c_ulong(), c_ulong()
        data = POINTER(c_ubyte)()
        if self.x.XGetWindowProperty(self.dpy, window, self.role_atom, 0, 256, 0, 0, byref(kind), byref(form),
                                     byref(count), byref(after), byref(data)) != 0 or not data:
            return None
        try:
            return ctypes.string_at(data, count.value).decode(errors="replace")
        finally:
            self.x.XFree(data)

    def pump(self, timeout):
        if not self.x.XPending(self.dpy):
            select.select([self.x.XConnectionNumber(self.dpy)], [], [], timeout)
        event = _XEvent()
        while self.x.XPending(self.dpy):
            self.x.XNextEvent(self.dpy, byref(event))
            if event.type == MapNotify and not event.xmap.override_redirect:
                self.maps.append((time.monotonic(), event.xmap.window, self.role(event.xmap.window)))
            elif event.type in (UnmapNotify, DestroyNotify):
                # both events carry the window where a map event does
                self.unmaps.append((time.monotonic(), event.xmap.window))

    def wait_map(self, role=None, after=0.0, timeout=30.0):
        """Time of the first map of a window with that role (any role: None) after `after`."""
        end = time.monotonic() + timeout
        while True:
            for when, _, window_role in self.maps:
                if when >= after and (role is None or window_role == role):
                    return when
            if time.monotonic() > end:
                return None
            self.pump(0.05)


# ------------------------------------------------------------------ the local web server
class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class Site:
    """Pages by path, each with a delay before its answer; /beacon/NAME records when it came."""

    def __init__(self):
        self.pages = {}
        self.beacons = {}
        self.gates = {}
        self.lock = threading.Lock()
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_POST(self):
                self.do_GET()

            def do_GET(self):
                path = self.path.split("?")[0]
                if path.startswith("/beacon/"):
                    with site.lock:
                        site.beacons.setdefault(path[len("/beacon/"):], []).append(time.monotonic())
                    length = int(self.headers.get("Content-Length") or 0)
                    if length:
                        self.rfile.read(length)
                    self.send_response(204)
                    self.end_headers()
                    return
                if path.startswith("/hold/"):
                    # Answered when the benchmark opens the gate (or after 5 minutes: the page asks again).
                    opened = site.gate(path[len("/hold/"):]).wait(300)
                    self.send_response(200 if opened else 504)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                page = site.pages.get(path)
                if page is None:
                    self.send_error(404)
                    return
                body, kind, delay = page
                if delay:
                    time.sleep(delay)
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                try:
                    self.wfile.write(body)
                except (BrokenPipeError, ConnectionResetError):
                    pass  # the program went away while the page was on its way

        self.server = _Server(("127.0.0.1", 0), Handler)
        self.origin = "http://127.0.0.1:%d" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def serve(self, path, body, kind="text/html; charset=utf-8", delay=0.0):
        self.pages[path] = (body.encode() if isinstance(body, str) else body, kind, delay)

    def gate(self, name):
        with self.lock:
            return self.gates.setdefault(name, threading.Event())

    def open_gate(self, name):
        self.gate(name).set()

    def beacon(self, name, after=0.0, timeout=30.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            with self.lock:
                times = [t for t in self.beacons.get(name, []) if t >= after]
            if times:
                return times[0]
            time.sleep(0.005)
        return None

    def close(self):
        self.server.shutdown()
        self.server.server_close()


# ------------------------------------------------------------------ processes
def tree(pid):
    """pid and all its descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def label(pid):
    try:
        return os.path.basename(os.readlink("/proc/%d/exe" % pid))
    except OSError:
        return "?"


def memory(pid):
    """[(pid, label, pss_kib, rss_kib)] over the process tree."""
    rows = []
    for member in tree(pid):
        try:
            with open("/proc/%d/smaps_rollup" % member) as f:
                fields = dict((line.split()[0].rstrip(":"), line.split()[1]) for line in f if line[0].isupper())
            rows.append((member, label(member), int(fields.get("Pss", 0)), int(fields.get("Rss", 0))))
        except (OSError, ValueError, IndexError):
            pass
    return rows


def wakeups(pid):
    """{pid: (label, {thread id: context switches}, cpu ticks)} over the process tree."""
    counts = {}
    for member in tree(pid):
        threads = {}
        try:
            for task in os.listdir("/proc/%d/task" % member):
                switches = 0
                with open("/proc/%d/task/%s/status" % (member, task)) as f:
                    for line in f:
                        if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                            switches += int(line.split()[1])
                threads[int(task)] = switches
            with open("/proc/%d/stat" % member) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            counts[member] = (label(member), threads, int(fields[11]) + int(fields[12]))
        except (OSError, ValueError, IndexError):
            pass
    return counts


def wakeups_between(before, after):
    """{pid: (label, wake-ups, cpu ticks)}: context switches of the threads alive at the end
    (a thread that ended in between is not counted)."""
    result = {}
    for pid, (name, threads, cpu) in after.items():
        old = before.get(pid, (name, {}, 0))
        result[pid] = (name, sum(n - old[1].get(tid, 0) for tid, n in threads.items()), cpu - old[2])
    return result


class Session:
    def __init__(self, keep=None):
        self.work = tempfile.mkdtemp(prefix="velmo-bench-")
        self.keep = keep
        self.processes = []
        self.site = None

    def __enter__(self):
        # A benchmark ended with SIGTERM still ends what it started.
        signal.signal(signal.SIGTERM, self._interrupted)
        number = next(n for n in range(140, 240) if not os.path.exists("/tmp/.X11-unix/X%d" % n)
                      and not os.path.exists("/tmp/.X%d-lock" % n))
        self.display = ":%d" % number
        self._spawn(["Xvfb", self.display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"])
        end = time.monotonic() + 30
        while not os.path.exists("/tmp/.X11-unix/X%d" % number) and time.monotonic() < end:
            time.sleep(0.05)
        time.sleep(0.2)
        runtime = os.path.join(self.work, "runtime")
        os.makedirs(runtime, mode=0o700)
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             capture_output=True, text=True, check=True,
                             env=dict(os.environ, XDG_RUNTIME_DIR=runtime))
        address, bus_pid = bus.stdout.split("\n")[:2]
        self.bus_pid = int(bus_pid)
        self.env = dict(os.environ, DISPLAY=self.display, DBUS_SESSION_BUS_ADDRESS=address,
                        XDG_RUNTIME_DIR=runtime, NO_AT_BRIDGE="1")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.x = XWatch(self.display)
        self.site = Site()
        return self

    @staticmethod
    def _interrupted(number, frame):
        raise KeyboardInterrupt

    def _spawn(self, command, **kwargs):
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def fresh_profile(self):
        home = tempfile.mkdtemp(prefix="home-", dir=self.work)
        env = dict(self.env, HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
                   XDG_CACHE_HOME=home + "/cache", XDG_STATE_HOME=home + "/state", TMPDIR=home)
        folder = env["XDG_CONFIG_HOME"] + "/" + IDENTIFIER
        os.makedirs(folder)
        # The saved server is this session's site, written here so that the measured command
        # is the client itself, as it is for the programs it is compared with.
        with open(folder + "/server.json", "w") as f:
            f.write('{"url":"%s/"}' % self.site.origin)
        return env

    def profile_with_servers(self, origins):
        """A fresh profile whose saved servers are origins (each "scheme://host:port"), the
        first shown; with one, the client's files are as a one-server user's."""
        env = self.fresh_profile()
        folder = os.path.join(env["XDG_CONFIG_HOME"], IDENTIFIER)
        with open(os.path.join(folder, "server.json"), "w") as f:
            f.write('{"url":"%s/"}' % origins[0])
        if len(origins) > 1:
            with open(os.path.join(folder, "servers.json"), "w") as f:
                f.write('{"servers":[%s]}' % ",".join('"%s/"' % origin for origin in origins))
        return env

    def client_command(self, binary=None):
        return [binary or os.environ.get("VELMO_BINARY") or os.path.join(ROOT, "build", "src", "velmo")]

    def start(self, command, env=None, log=None):
        """Starts a program in a fresh profile; returns (process, exec time)."""
        env = env or self.fresh_profile()
        out = open(log, "w") if log else subprocess.DEVNULL
        started = time.monotonic()
        process = subprocess.Popen(command, env=env, stdout=out, stderr=out, start_new_session=True)
        return process, started

    def stop(self, process, grace=10):
        """Ends a program and everything it started (its process group and its descendants)."""
        members = tree(process.pid)
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(grace)
            except subprocess.TimeoutExpired:
                pass
        for member in members:
            try:
                os.kill(member, signal.SIGKILL)
            except OSError:
                pass
        if process.poll() is None:
            process.wait(5)

    def __exit__(self, *exc):
        if self.site:
            self.site.close()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
        try:
            os.kill(self.bus_pid, signal.SIGTERM)
        except (OSError, AttributeError):
            pass
        shutil.rmtree(self.work, ignore_errors=True)
        return False
