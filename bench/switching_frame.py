#!/usr/bin/python3
"""Switching between two servers already loaded: the time from the key press (Ctrl+1 or
Ctrl+2, sent through XTest) to the first frame on screen that shows the other server's page,
read by polling one pixel in the middle of the window (XGetImage) every fraction of a
millisecond. Each server's page is a solid colour of its own, on its own origin. Run by
hand; the goal is that the other page shows in the next frame, within 16 ms.

    /usr/bin/python3 bench/switching_frame.py [--switches 40] [--settle 3]
"""

import argparse
import ctypes
import time
from ctypes import c_char_p, c_int, c_uint, c_ulong, c_void_p

from bench_session import Session, Site, median

COLOURS = ("#2a9d8f", "#e76f51")
PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>switch</title></head>
<body style="margin:0;background:COLOUR"><script>
addEventListener("load", () => navigator.sendBeacon("/beacon/loaded-" + location.hostname));
</script></body></html>"""
ZPixmap = 2
AllPlanes = 0xFFFFFFFF
CONTROL_KEYSYM = 0xFFE3
DIGIT_KEYSYMS = (0x31, 0x32)  # "1", "2"


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


class Sampler:
    """One pixel of the screen, and keys sent as the X server's own (XTest)."""

    def __init__(self, display):
        x = self.x = ctypes.CDLL("libX11.so.6")
        self.xtest = ctypes.CDLL("libXtst.so.6")
        x.XOpenDisplay.restype = c_void_p
        x.XOpenDisplay.argtypes = [c_char_p]
        x.XDefaultRootWindow.restype = c_ulong
        x.XDefaultRootWindow.argtypes = [c_void_p]
        x.XGetImage.restype = c_void_p
        x.XGetImage.argtypes = [c_void_p, c_ulong, c_int, c_int, c_uint, c_uint, c_ulong, c_int]
        x.XGetPixel.restype = c_ulong
        x.XGetPixel.argtypes = [c_void_p, c_int, c_int]
        x.XDestroyImage.argtypes = [c_void_p]
        x.XFlush.argtypes = [c_void_p]
        x.XSync.argtypes = [c_void_p, c_int]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [c_void_p, c_ulong]
        self.xtest.XTestFakeKeyEvent.argtypes = [c_void_p, c_uint, c_int, c_ulong]
        self.dpy = x.XOpenDisplay(display.encode())
        self.root = x.XDefaultRootWindow(self.dpy)

    def pixel(self, px, py):
        image = self.x.XGetImage(self.dpy, self.root, px, py, 1, 1, AllPlanes, ZPixmap)
        value = self.x.XGetPixel(image, 0, 0)
        self.x.XDestroyImage(image)
        return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF

    def key(self, keysym, press):
        code = self.x.XKeysymToKeycode(self.dpy, keysym)
        self.xtest.XTestFakeKeyEvent(self.dpy, code, 1 if press else 0, 0)
        self.x.XFlush(self.dpy)

    def chord(self, keysym):
        """Ctrl+key; the time the key went down."""
        self.key(CONTROL_KEYSYM, True)
        self.x.XSync(self.dpy, 0)
        self.key(keysym, True)
        pressed = time.monotonic()
        self.key(keysym, False)
        self.key(CONTROL_KEYSYM, False)
        return pressed


def near(pixel, colour, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))


def wait_colour(sampler, where, colour, timeout=5.0):
    """The time the pixel first shows the colour, or None."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if near(sampler.pixel(*where), colour):
            return time.monotonic()
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--switches", type=int, default=40)
    parser.add_argument("--settle", type=float, default=3.0)
    options = parser.parse_args()

    with Session() as session:
        sites = [session.site, Site()]
        for site, colour in zip(sites, COLOURS):
            site.serve("/channels/me", PAGE.replace("COLOUR", colour))
        process, started = session.start(session.client_command(),
                                         env=session.profile_with_servers([site.origin for site in sites]))
        try:
            for site in sites:
                site.beacon("loaded-127.0.0.1", after=started, timeout=60)
            session.x.wait_map(role="main", after=started, timeout=60)
            time.sleep(options.settle)
            sampler = Sampler(session.display)
            # Without a window manager the main window sits at the screen's top left; the
            # pixel is in the page, right of the strip.
            where = (640, 400)
            times = []
            for number in range(options.switches + 2):
                target = number % 2
                pressed = sampler.chord(DIGIT_KEYSYMS[target])
                shown = wait_colour(sampler, where, rgb(COLOURS[target]))
                if number >= 2 and shown is not None:  # the first two only bring each page up
                    times.append((shown - pressed) * 1000)
                time.sleep(0.2)
        finally:
            session.stop(process)
            sites[1].close()

    times.sort()
    print(f"switches measured: {len(times)} of {options.switches}")
    if times:
        print(f"key press -> other page on screen: median {median(times):.1f} ms, "
              f"90th {times[int(len(times) * 0.9) - 1]:.1f} ms, slowest {times[-1]:.1f} ms")
        print("goal met" if times[int(len(times) * 0.9) - 1] <= 16 else "goal missed")


if __name__ == "__main__":
    main()
