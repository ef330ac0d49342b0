"""End-to-end fixture: the real client on a private X display and session bus.

Run under Debian's /usr/bin/python3 (python3-dbus and python3-dbusmock import only there).
Environment: VELMO_BINARY (the built client), VELMO_BUILD_DIR (the build folder).

    from harness import ClientTestCase

    class MyTest(ClientTestCase):
        window_manager = True          # openbox runs on the display (default)

        def test_something(self):
            self.server.set_page("/channels/me", solid_page("#2a9d8f"))   # local_server.TestServer
            self.choose_server(self.server.url)       # writes server.json before the start
            client = self.start_client()              # a Client; stopped in tearDown
            main = self.wait_window("main")           # X window id of the window labelled "main"
            x, y, w, h = self.geometry(main)
            self.request_close(main)                  # WM_DELETE_WINDOW, as a close button sends
            self.wait_hidden(main)
            shot = self.screenshot(main)              # an Image of the window's area
            shot.fraction_near((0x2a, 0x9d, 0x8f))
            result = self.second_start("velmo://auth?code=1")   # CompletedProcess
            self.record_default_handler()             # before the start: what the client opens
            self.opened()                             # ["https://...", "mailto:..."] so far
            self.click(main, 100, 50)                 # a real pointer click in the window's content
            self.windows_named("Allow access?")       # X window ids by title, any program
            client.terminate(); client.wait()         # SIGTERM, exit status

Attributes of a ClientTestCase while a test runs:
    self.server     local_server.TestServer, started (pages, reports, requests)
    self.env        the environment every started process gets (DISPLAY, DBUS_SESSION_BUS_ADDRESS,
                    HOME and the XDG folders under a temporary folder, NO_AT_BRIDGE=1, GDK_BACKEND=x11)
    self.home, self.config_dir, self.cache_dir, self.data_dir   pathlib.Path
    self.app_config_dir, self.app_cache_dir   the client's own folders ("chat.velmo.client")
    self.bus_address                          the private session bus

Windows are found by their X window role, which the client sets to the window label
("main", "updater"). Every process the fixture starts (Xvfb, dbus-daemon, openbox, the
client with its web processes as one process group) is ended by its id in tearDown.
Standard error of each client is kept in client.stderr_text() and printed when a test fails.
"""

import json
import os
import pathlib
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import ctypes
import ctypes.util

IDENTIFIER = "chat.velmo.client"
WINDOW_STATE_FILE = ".window-state.json"
SERVER_FILE = "server.json"
SCREEN = (1920, 1080)
DEFAULT_TIMEOUT = 60

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def binary():
    path = os.environ.get("VELMO_BINARY")
    if not path or not os.access(path, os.X_OK):
        raise RuntimeError("VELMO_BINARY must name the built client")
    return path


def wait_until(predicate, timeout=DEFAULT_TIMEOUT, message="condition", interval=0.1):
    """Polls predicate until it returns a true value, which is returned; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {message}")
        time.sleep(interval)


def _end_process(process, group=False, grace=5):
    if process.poll() is None:
        try:
            if group:
                os.killpg(process.pid, signal.SIGTERM)
            else:
                process.terminate()
            process.wait(timeout=grace)
        except (subprocess.TimeoutExpired, ProcessLookupError):
            pass
    if group:
        try:
            os.killpg(process.pid, signal.SIGKILL)  # web processes left behind
        except ProcessLookupError:
            pass
    if process.poll() is None:
        process.kill()
        process.wait(timeout=grace)


class Image:
    """An RGB picture: width, height and pixel(x, y) -> (r, g, b)."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @classmethod
    def from_ppm(cls, blob):
        parts = []
        position = 0
        while len(parts) < 4:  # magic, width, height, maxval
            while blob[position:position + 1].isspace():
                position += 1
            if blob[position:position + 1] == b"#":
                position = blob.index(b"\n", position) + 1
                continue
            end = position
            while not blob[end:end + 1].isspace():
                end += 1
            parts.append(blob[position:end])
            position = end
        if parts[0] != b"P6" or parts[3] != b"255":
            raise ValueError("not an 8-bit PPM")
        width, height = int(parts[1]), int(parts[2])
        return cls(width, height, blob[position + 1:position + 1 + width * height * 3])

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.data[offset:offset + 3])

    def fraction_near(self, colour, tolerance=24, step=4):
        """The share of sampled pixels within tolerance of colour (per channel)."""
        total = near = 0
        for y in range(0, self.height, step):
            for x in range(0, self.width, step):
                total += 1
                if all(abs(a - b) <= tolerance for a, b in zip(self.pixel(x, y), colour)):
                    near += 1
        return near / total if total else 0.0

    def save(self, path):
        header = f"P6\n{self.width} {self.height}\n255\n".encode()
        pathlib.Path(path).write_bytes(header + self.data)


class Client:
    """One started client process (its own process group)."""

    def __init__(self, process, stderr_path):
        self.process = process
        self.pid = process.pid
        self._stderr_path = stderr_path

    def running(self):
        return self.process.poll() is None

    def terminate(self):
        if self.running():
            self.process.send_signal(signal.SIGTERM)

    def interrupt(self):
        if self.running():
            self.process.send_signal(signal.SIGINT)

    def wait(self, timeout=DEFAULT_TIMEOUT):
        """The exit status."""
        return self.process.wait(timeout=timeout)

    def stderr_text(self):
        try:
            return pathlib.Path(self._stderr_path).read_text(errors="replace")
        except FileNotFoundError:
            return ""


class _X11:
    """Just enough Xlib to send a window the close request a window manager sends."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                    ("l", ctypes.c_long * 5)]

    def __init__(self):
        self.lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.lib.XInternAtom.restype = ctypes.c_ulong
        self.lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                        ctypes.c_void_p]
        self.lib.XFlush.argtypes = [ctypes.c_void_p]
        self.lib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    def send_delete(self, display_name, window):
        display = self.lib.XOpenDisplay(display_name.encode())
        if not display:
            raise RuntimeError(f"cannot open display {display_name}")
        try:
            protocols = self.lib.XInternAtom(display, b"WM_PROTOCOLS", 0)
            delete = self.lib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            event = _ClientMessageEvent()
            event.client.type = 33  # ClientMessage
            event.client.window = window
            event.client.message_type = protocols
            event.client.format = 32
            event.client.l[0] = delete
            event.client.l[1] = 0  # CurrentTime
            self.lib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
            self.lib.XFlush(display)
        finally:
            self.lib.XCloseDisplay(display)


class _ClientMessageEvent(ctypes.Union):
    _fields_ = [("client", _X11.ClientMessage), ("pad", ctypes.c_long * 24)]


class ClientTestCase(unittest.TestCase):
    window_manager = True
    maxDiff = None

    # ---- fixture ----

    def setUp(self):
        for tool in ("Xvfb", "dbus-daemon", "xdotool", "xwininfo", "import"):
            if shutil.which(tool) is None:
                raise RuntimeError(f"{tool} is missing; run the project's package script")
        self._problems_before = self._problem_count()
        self._processes = []  # (Popen, is_group)
        self._clients = []
        self._root = pathlib.Path(tempfile.mkdtemp(prefix="velmo-e2e-"))
        self.addCleanup(self._clean_up)
        self.home = self._folder("home")
        self.config_dir = self._folder("config")
        self.cache_dir = self._folder("cache")
        self.data_dir = self._folder("data")
        runtime = self._folder("runtime")
        runtime.chmod(0o700)
        self.app_config_dir = self.config_dir / IDENTIFIER
        self.app_cache_dir = self.cache_dir / IDENTIFIER
        self.display = self._start_display()
        self.bus_address = self._start_bus()
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LANG": "C.UTF-8",
            "DISPLAY": self.display,
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
            "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.config_dir),
            "XDG_CACHE_HOME": str(self.cache_dir),
            "XDG_DATA_HOME": str(self.data_dir),
            "XDG_RUNTIME_DIR": str(runtime),
        }
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        if self.window_manager:
            self._start_window_manager()
        from local_server import TestServer
        self.server = TestServer().start()
        self.addCleanup(self.server.stop)

    def _folder(self, name):
        path = self._root / name
        path.mkdir(parents=True)
        return path

    def _spawn(self, command, group=False, **kwargs):
        process = subprocess.Popen(command, start_new_session=group, **kwargs)
        self._processes.append((process, group))
        return process

    def _start_display(self):
        read_end, write_end = os.pipe()
        try:
            self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                         "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_end)
            write_end = None
            with os.fdopen(read_end, "rb") as pipe:
                read_end = None
                number = pipe.readline().strip()
        finally:
            for fd in (read_end, write_end):
                if fd is not None:
                    os.close(fd)
        if not number:
            raise RuntimeError("Xvfb did not start")
        return ":" + number.decode()

    def _start_bus(self):
        # A session bus that starts no services on demand: the desktop's portals and
        # accessibility bus would otherwise be activated and can stall a start for seconds.
        config = self._root / "session-bus.conf"
        config.write_text(BUS_CONFIG)
        process = self._spawn(["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        address = process.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        return address

    def _start_window_manager(self):
        if shutil.which("openbox") is None:
            raise RuntimeError("openbox is missing; run the project's package script")
        self._spawn(["openbox", "--sm-disable"], env=self.env,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def managed():
            result = self._x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
            return "window id" in result.stdout
        wait_until(managed, 20, "the window manager")

    def _clean_up(self):
        failed = self._outcome_failed()
        for client in self._clients:
            if failed and client.stderr_text():
                print(f"\n--- client {client.pid} stderr ---\n{client.stderr_text()}")
        for process, group in reversed(self._processes):
            _end_process(process, group)
        for process, _ in self._processes:
            for stream in (process.stdout, process.stderr):
                if stream:
                    stream.close()
        shutil.rmtree(self._root, ignore_errors=True)

    def _problem_count(self):
        result = getattr(getattr(self, "_outcome", None), "result", None)
        if result is None:
            return None
        return len(getattr(result, "failures", [])) + len(getattr(result, "errors", []))

    def _outcome_failed(self):
        count = self._problem_count()
        return count is None or count != self._problems_before

    # ---- the client ----

    def choose_server(self, url):
        """Writes server.json so that the next start uses the server at url."""
        self.app_config_dir.mkdir(parents=True, exist_ok=True)
        (self.app_config_dir / SERVER_FILE).write_text(json.dumps({"url": url}))

    def start_client(self, *args, env=None, program=None):
        """Starts the client (or program) with the fixture's environment (plus env); stopped in tearDown."""
        stderr_path = self._root / f"client-{len(self._clients)}.stderr"
        with open(stderr_path, "wb") as stderr:
            process = self._spawn([program or binary(), *args], group=True, env={**self.env, **(env or {})},
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr)
        client = Client(process, stderr_path)
        self._clients.append(client)
        return client

    def second_start(self, *args, timeout=DEFAULT_TIMEOUT, env=None, program=None):
        """Runs the client (or program) once more and waits for it to end; a CompletedProcess."""
        return subprocess.run([program or binary(), *args], env={**self.env, **(env or {})}, capture_output=True,
                              text=True, timeout=timeout, stdin=subprocess.DEVNULL)

    def window_state(self):
        """The geometry file as written by the client (key order kept), or None."""
        path = self.app_config_dir / WINDOW_STATE_FILE
        if not path.exists():
            return None
        return json.loads(path.read_text(), object_pairs_hook=lambda pairs: pairs)

    # ---- windows ----

    def _x(self, command, check=True):
        return subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=30, check=check)

    def windows(self, label, only_visible=False):
        """X window ids of the client's windows with this label (their WM_WINDOW_ROLE)."""
        command = ["xdotool", "search"]
        if only_visible:
            command.append("--onlyvisible")
        command += ["--classname", "^" + IDENTIFIER.replace(".", "\\.") + "$"]
        result = self._x(command, check=False)
        return [int(line) for line in result.stdout.split() if self.role(int(line)) == label]

    def role(self, window):
        result = self._x(["xprop", "-id", str(window), "WM_WINDOW_ROLE"], check=False)
        _, _, value = result.stdout.partition("=")
        return value.strip().strip('"') or None

    def wait_window(self, label, visible=True, timeout=DEFAULT_TIMEOUT):
        """The id of the window labelled label, once it exists (and is mapped, with visible)."""
        def found():
            ids = self.windows(label, only_visible=visible)
            return ids[0] if ids else None
        return wait_until(found, timeout, f"window {label!r}" + (" to be visible" if visible else ""))

    def is_visible(self, window):
        result = self._x(["xwininfo", "-id", str(window)], check=False)
        return "Map State: IsViewable" in result.stdout

    def wait_visible(self, window, timeout=DEFAULT_TIMEOUT):
        wait_until(lambda: self.is_visible(window), timeout, f"window {window} to be visible")

    def wait_hidden(self, window, timeout=DEFAULT_TIMEOUT):
        wait_until(lambda: not self.is_visible(window), timeout, f"window {window} to be hidden")

    def title(self, window):
        return self._x(["xdotool", "getwindowname", str(window)]).stdout.rstrip("\n")

    def geometry(self, window):
        """(x, y, width, height) of the window's content area on the screen."""
        info = self._x(["xwininfo", "-id", str(window)]).stdout
        values = {}
        for line in info.splitlines():
            name, _, value = line.strip().partition(":")
            values[name] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def move_resize(self, window, x, y, width, height):
        self._x(["xdotool", "windowsize", str(window), str(width), str(height)])
        self._x(["xdotool", "windowmove", str(window), str(x), str(y)])

    def request_close(self, window):
        """Asks the window to close, as its close button does (WM_DELETE_WINDOW)."""
        _X11().send_delete(self.display, window)

    def screenshot(self, window=None):
        """An Image of the whole screen, or of the window's area as it shows on screen."""
        blob = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env,
                              capture_output=True, timeout=30, check=True).stdout
        image = Image.from_ppm(blob)
        if window is None:
            return image
        x, y, width, height = self.geometry(window)
        x0, y0 = max(x, 0), max(y, 0)
        x1, y1 = min(x + width, image.width), min(y + height, image.height)
        rows = [image.data[(row * image.width + x0) * 3:(row * image.width + x1) * 3] for row in range(y0, y1)]
        return Image(x1 - x0, y1 - y0, b"".join(rows))

    # ---- input and other windows ----

    def click(self, window, x, y):
        """Moves the pointer to (x, y) of the window's content area and clicks the first button."""
        left, top, _, _ = self.geometry(window)
        self._x(["xdotool", "mousemove", "--sync", str(left + x), str(top + y), "click", "1"])

    def windows_named(self, name, only_visible=True):
        """X window ids whose title is exactly name."""
        command = ["xdotool", "search"] + (["--onlyvisible"] if only_visible else [])
        pattern = "^" + "".join("\\" + c if not c.isalnum() and c != " " else c for c in name) + "$"
        result = self._x(command + ["--name", pattern], check=False)
        return [int(line) for line in result.stdout.split()]

    def press(self, window, keys):
        """Focuses the window and types the key combination (xdotool syntax, e.g. "alt+a")."""
        self._x(["xdotool", "windowactivate", "--sync", str(window)], check=False)
        self._x(["xdotool", "windowfocus", "--sync", str(window), "key", "--clearmodifiers", keys])

    # ---- the desktop's default applications ----

    RECORDED_TYPES = ("x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto")

    def record_default_handler(self, types=RECORDED_TYPES):
        """Makes a recorder the default application for these types (URL schemes as
        x-scheme-handler/NAME, or content types) in the fixture's XDG folders: it appends every
        address it is started with to a file, read back by opened(). Call before start_client."""
        self._opened_file = self._root / "opened.txt"
        recorder = self._root / "record-opened"
        recorder.write_text(f'#!/bin/sh\nfor a in "$@"; do printf "%s\\n" "$a" >> "{self._opened_file}"; done\n')
        recorder.chmod(0o755)
        applications = self.data_dir / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        (applications / "recorder.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Recorder\n"
            f"Exec={recorder} %u\nMimeType={';'.join(types)};\nNoDisplay=true\n")
        defaults = "".join(f"{kind}=recorder.desktop\n" for kind in types)
        (self.config_dir / "mimeapps.list").write_text("[Default Applications]\n" + defaults)

    def opened(self):
        """The addresses the recorder of record_default_handler was started with, in order."""
        try:
            return self._opened_file.read_text().splitlines()
        except FileNotFoundError:
            return []
