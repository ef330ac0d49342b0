"""End-to-end fixture: the real client on a private X display and session bus.

Run under Debian's /usr/bin/python3 (python3-dbus and python3-dbusmock import only there).
Environment: VELMO_BINARY (the built client), VELMO_BUILD_DIR (the build folder).

    from harness import ClientTestCase

    class MyTest(ClientTestCase):
        window_manager = True          # openbox runs on the display (default)
        tray_host = True               # a stand-in tray host is on the bus (default); False: none,
                                       # as on a desktop that shows no tray (closing the window quits)
        bus_services = False           # True: the bus activates services in XDG_DATA_HOME/dbus-1/services

        def test_something(self):
            self.server.set_page("/channels/me", solid_page("#2a9d8f"))   # local_server.TestServer
            self.choose_server(self.server.url)       # writes server.json before the start
            client = self.start_client()              # a Client; stopped in tearDown
            main = self.wait_window("main")           # X window id of the window labelled "main"
            x, y, w, h = self.geometry(main)
            self.wait_active(main)                    # the window manager's _NET_ACTIVE_WINDOW
            self.request_close(main)                  # WM_DELETE_WINDOW, as a close button sends
            self.wait_hidden(main)
            shot = self.screenshot(main)              # an xdisplay.Image of the window's area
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
    self.tray_host_lines                      with tray_host, what the stand-in host reports (see desktop_host)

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

import xdisplay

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


# Prints the clipboard's text; run as a program of its own on the test's display.
CLIPBOARD_READER = """
import gi
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk
print(Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text() or "", end="")
"""


class ClientTestCase(unittest.TestCase):
    window_manager = True
    bus_services = False
    tray_host = True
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
        self.tray_host_lines = None
        if self.tray_host:
            from desktop_host import start_watcher_process
            self.tray_host_lines = start_watcher_process(self, "watcher")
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
        # With bus_services, it starts those put in the test's XDG_DATA_HOME/dbus-1/services.
        config_text = BUS_CONFIG
        if self.bus_services:
            services = self.data_dir / "dbus-1" / "services"
            services.mkdir(parents=True, exist_ok=True)
            config_text = config_text.replace("</busconfig>", f"  <servicedir>{services}</servicedir>\n</busconfig>")
        config = self._root / "session-bus.conf"
        config.write_text(config_text)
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

        wait_until(lambda: xdisplay.has_window_manager(self.display), 20, "the window manager")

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

    def start_process(self, command, **kwargs):
        """Starts a helper process with the fixture's environment; ended in cleanup."""
        process = subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL, **kwargs)

        def end():
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
            if process.stdout:
                process.stdout.close()
        self.addCleanup(end)
        return process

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

    # ---- windows, input and screenshots (see xdisplay) ----

    def _x(self, command, check=True):
        return xdisplay.run(self.display, command, check)

    def windows(self, label, only_visible=False):
        """X window ids of the client's windows with this label (their WM_WINDOW_ROLE)."""
        return xdisplay.windows_with_role(self.display, IDENTIFIER, label, only_visible)

    def role(self, window):
        return xdisplay.role(self.display, window)

    def wait_window(self, label, visible=True, timeout=DEFAULT_TIMEOUT):
        """The id of the window labelled label, once it exists (and is mapped, with visible)."""
        def found():
            ids = self.windows(label, only_visible=visible)
            return ids[0] if ids else None
        return wait_until(found, timeout, f"window {label!r}" + (" to be visible" if visible else ""))

    def is_visible(self, window):
        return xdisplay.is_visible(self.display, window)

    def wait_visible(self, window, timeout=DEFAULT_TIMEOUT):
        wait_until(lambda: self.is_visible(window), timeout, f"window {window} to be visible")

    def wait_hidden(self, window, timeout=DEFAULT_TIMEOUT):
        wait_until(lambda: not self.is_visible(window), timeout, f"window {window} to be hidden")

    def title(self, window):
        return xdisplay.title(self.display, window)

    def active_window(self):
        """The window manager's active window (_NET_ACTIVE_WINDOW), or None."""
        return xdisplay.active_window(self.display)

    def wait_active(self, window, timeout=DEFAULT_TIMEOUT):
        wait_until(lambda: self.active_window() == window, timeout,
                   f"window {window} to be the active window (now {self.active_window()})")

    def geometry(self, window):
        """(x, y, width, height) of the window's content area on the screen."""
        return xdisplay.geometry(self.display, window)

    def move_resize(self, window, x, y, width, height):
        xdisplay.move_resize(self.display, window, x, y, width, height)

    def request_close(self, window):
        """Asks the window to close, as its close button does (WM_DELETE_WINDOW)."""
        xdisplay.request_close(self.display, window)

    def screenshot(self, window=None):
        """An xdisplay.Image of the whole screen, or of the window's area as it shows on screen."""
        return xdisplay.screenshot(self.display, window)

    def click(self, window, x, y):
        """Moves the pointer to (x, y) of the window's content area and clicks the first button."""
        xdisplay.click(self.display, window, x, y)

    def windows_named(self, name, only_visible=True):
        """X window ids whose title is exactly name."""
        return xdisplay.windows_named(self.display, name, only_visible)

    def client_windows(self):
        """X window ids of the client's visible windows, its menus and dialogs included."""
        found = self._x(["xdotool", "search", "--onlyvisible", "--class", IDENTIFIER], check=False)
        return set(found.stdout.split())

    def wait_new_window(self, before, timeout=10):
        """A visible window of the client's that is not among before (a menu that opened, mostly)."""
        return wait_until(lambda: next(iter(self.client_windows() - before), None), timeout, "a new window")

    def page_text(self, window):
        """The page's text as the user can select and copy it."""
        _, _, _, height = self.geometry(window)
        self.click(window, 12, height - 12)  # the page background
        self.press(window, "ctrl+a")
        self.press(window, "ctrl+c")
        time.sleep(0.3)
        result = subprocess.run(["/usr/bin/python3", "-c", CLIPBOARD_READER], env=self.env, capture_output=True,
                                text=True, timeout=30)
        return result.stdout

    def press(self, window, keys):
        """Focuses the window and types the key combination (xdotool syntax, e.g. "alt+a")."""
        xdisplay.press(self.display, window, keys)

    # ---- the desktop's default applications ----

    RECORDED_TYPES = ("x-scheme-handler/http", "x-scheme-handler/https", "x-scheme-handler/mailto")

    def install_recording_application(self, entry, arguments="", types=()):
        """A desktop entry named entry in the fixture's XDG folders (for these content types,
        if any) whose program appends the arguments of each start, as one line, to a file.
        Returns that file."""
        record = self._root / (entry + ".started")
        program = self._root / (entry + ".sh")
        program.write_text(f'#!/bin/sh\nprintf "%s\\n" "$*" >> "{record}"\n')
        program.chmod(0o755)
        applications = self.data_dir / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        kinds = f"MimeType={';'.join(types)};\n" if types else ""
        (applications / entry).write_text(
            f"[Desktop Entry]\nType=Application\nName=Recorder\nExec={program} {arguments}\n{kinds}NoDisplay=true\n")
        return record

    def record_default_handler(self, types=RECORDED_TYPES):
        """Makes a recorder the default application for these types (URL schemes as
        x-scheme-handler/NAME, or content types) in the fixture's XDG folders: it records every
        address it is started with, read back by opened(). Call before start_client."""
        self._opened_file = self.install_recording_application("recorder.desktop", "%u", types)
        defaults = "".join(f"{kind}=recorder.desktop\n" for kind in types)
        (self.config_dir / "mimeapps.list").write_text("[Default Applications]\n" + defaults)

    def opened(self):
        """The addresses the recorder of record_default_handler was started with, in order."""
        try:
            return self._opened_file.read_text().splitlines()
        except FileNotFoundError:
            return []
