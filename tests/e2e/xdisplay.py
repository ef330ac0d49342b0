"""The X display side of the end-to-end fixture: finding windows, reading and changing their
geometry, closing them, input, and screenshots. Every function takes the display's name (":N")
and runs the X tools (xdotool, xprop, xwininfo, ImageMagick's import) against that display only.
"""

import ctypes
import ctypes.util
import os
import pathlib
import subprocess

TOOL_TIMEOUT = 30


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

    def crop(self, x, y, width, height):
        """The part of the picture inside the rectangle, clipped to the picture's edges."""
        x0, y0 = max(x, 0), max(y, 0)
        x1, y1 = min(x + width, self.width), min(y + height, self.height)
        rows = [self.data[(row * self.width + x0) * 3:(row * self.width + x1) * 3] for row in range(y0, y1)]
        return Image(x1 - x0, y1 - y0, b"".join(rows))

    def save(self, path):
        header = f"P6\n{self.width} {self.height}\n255\n".encode()
        pathlib.Path(path).write_bytes(header + self.data)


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


def _environment(display):
    # LANG keeps xprop and xdotool printing titles as UTF-8.
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8", "DISPLAY": display}


def run(display, command, check=True):
    """Runs an X tool against the display; a CompletedProcess with text output."""
    return subprocess.run(command, env=_environment(display), capture_output=True, text=True,
                          timeout=TOOL_TIMEOUT, check=check)


def has_window_manager(display):
    result = run(display, ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
    return "window id" in result.stdout


def role(display, window):
    """The window's WM_WINDOW_ROLE, or None."""
    result = run(display, ["xprop", "-id", str(window), "WM_WINDOW_ROLE"], check=False)
    _, _, value = result.stdout.partition("=")
    return value.strip().strip('"') or None


def windows_with_role(display, class_name, window_role, only_visible=False):
    """X window ids of the windows of class_name (their WM_CLASS instance) with this role."""
    command = ["xdotool", "search"]
    if only_visible:
        command.append("--onlyvisible")
    command += ["--classname", "^" + class_name.replace(".", "\\.") + "$"]
    result = run(display, command, check=False)
    return [int(line) for line in result.stdout.split() if role(display, int(line)) == window_role]


def windows_named(display, name, only_visible=True):
    """X window ids whose title is exactly name."""
    command = ["xdotool", "search"] + (["--onlyvisible"] if only_visible else [])
    pattern = "^" + "".join("\\" + c if not c.isalnum() and c != " " else c for c in name) + "$"
    result = run(display, command + ["--name", pattern], check=False)
    return [int(line) for line in result.stdout.split()]


def is_visible(display, window):
    result = run(display, ["xwininfo", "-id", str(window)], check=False)
    return "Map State: IsViewable" in result.stdout


def active_window(display):
    """The window the window manager names active on the root window (_NET_ACTIVE_WINDOW), or None."""
    result = run(display, ["xprop", "-root", "_NET_ACTIVE_WINDOW"], check=False)
    _, _, value = result.stdout.partition("# ")
    try:
        window = int(value.split(",")[0].strip(), 16)
    except ValueError:
        return None
    return window or None


def title(display, window):
    return run(display, ["xdotool", "getwindowname", str(window)]).stdout.rstrip("\n")


def geometry(display, window):
    """(x, y, width, height) of the window's content area on the screen."""
    info = run(display, ["xwininfo", "-id", str(window)]).stdout
    values = {}
    for line in info.splitlines():
        name, _, value = line.strip().partition(":")
        values[name] = value.strip()
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
            int(values["Width"]), int(values["Height"]))


def move_resize(display, window, x, y, width, height):
    run(display, ["xdotool", "windowsize", str(window), str(width), str(height)])
    run(display, ["xdotool", "windowmove", str(window), str(x), str(y)])


def request_close(display, window):
    """Asks the window to close, as its close button does (WM_DELETE_WINDOW)."""
    _X11().send_delete(display, window)


def screenshot(display, window=None):
    """An Image of the whole screen, or of the window's area as it shows on screen."""
    blob = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=_environment(display),
                          capture_output=True, timeout=TOOL_TIMEOUT, check=True).stdout
    image = Image.from_ppm(blob)
    if window is None:
        return image
    return image.crop(*geometry(display, window))


def click(display, window, x, y):
    """Moves the pointer to (x, y) of the window's content area and clicks the first button."""
    left, top, _, _ = geometry(display, window)
    run(display, ["xdotool", "mousemove", "--sync", str(left + x), str(top + y), "click", "1"])


def press(display, window, keys):
    """Focuses the window and types the key combination (xdotool syntax, e.g. "alt+a")."""
    run(display, ["xdotool", "windowactivate", "--sync", str(window)], check=False)
    run(display, ["xdotool", "windowfocus", "--sync", str(window), "key", "--clearmodifiers", keys])
