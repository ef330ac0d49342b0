"""What users of a desktop chat client expect of it: starting in the background, zooming the
main window's page, spell checking in text fields and the desktop's light or dark preference."""

import json
import queue
import subprocess
import sys
import time
import unittest

from desktop_host import DesktopHost
from harness import WINDOW_STATE_FILE, ClientTestCase, wait_until
from local_server import REPORT_SCRIPT, solid_page

ZOOM_FILE = "zoom.json"

# Reports what the page measures whenever it changes.
MEASURE_SCRIPT = """
<script>
let last = "";
function measure() {
  const now = JSON.stringify({context: "measure", width: innerWidth, ratio: devicePixelRatio});
  if (now !== last) { last = now; report(JSON.parse(now)); }
}
setInterval(measure, 100);
</script>
"""

LOADED_SCRIPT = """
<script>report({context: "loaded"});</script>
"""

TEXT_FIELD_PAGE = """<!doctype html><html><head><meta charset='utf-8'><title>Velmo test page</title>
<style>html,body{margin:0;background:#fff;}
textarea{display:block;box-sizing:border-box;width:1000px;height:300px;margin:40px;padding:20px;
font:40px sans-serif;color:#000;background:#fff;border:2px solid #000;outline:none;caret-color:transparent}
</style>%s</head><body><textarea id="field" spellcheck="true" autofocus></textarea>
<script>
const field = document.getElementById("field");
field.addEventListener("input", () => report({context: "typed", value: field.value}));
report({context: "loaded"});
</script></body></html>"""
FIELD_BOX = (40, 40, 1000, 300)  # the text field's place in the window's content

SCHEME_SCRIPT = """
<script>
const dark = matchMedia("(prefers-color-scheme: dark)");
report({context: "scheme", dark: dark.matches});
dark.addEventListener("change", () => report({context: "scheme", dark: dark.matches}));
</script>
"""

ACCESS_SCRIPT = """
<p id="text">Text at the default size</p>
<script>
report({context: "access", size: getComputedStyle(document.getElementById("text")).fontSize,
        still: matchMedia("(prefers-reduced-motion: reduce)").matches,
        contrast: matchMedia("(prefers-contrast: more)").matches});
</script>
"""

# No animations and the high-contrast theme, as GTK reads them from the user's settings.
ACCESS_SETTINGS = """[Settings]
gtk-enable-animations=false
gtk-theme-name=HighContrast
"""
# Text scaled by 1.5: on X the desktop hands GTK its text resolution through Xft.dpi.
SCALED_TEXT_RESOURCES = "Xft.dpi:\t144\n"

# A stand-in for the desktop's Settings portal: answers Read and ReadOne for the colour
# scheme, and on every line read from standard input (a number) changes it and says so.
PORTAL_SCRIPT = r'''
import sys
from gi.repository import Gio, GLib

XML = """<node><interface name="org.freedesktop.portal.Settings">
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="v" direction="out"/></method>
  <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="v" direction="out"/></method>
  <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  <property name="version" type="u" access="read"/>
</interface></node>"""
PATH = "/org/freedesktop/portal/desktop"
INTERFACE = "org.freedesktop.portal.Settings"
bus = Gio.DBusConnection.new_for_address_sync(
    sys.argv[1], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
scheme = [int(sys.argv[2])]

def method_call(connection, sender, path, interface, method, parameters, invocation):
    name_space, key = parameters.unpack()
    if (name_space, key) != ("org.freedesktop.appearance", "color-scheme"):
        invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "Requested setting not found")
        return
    value = GLib.Variant("u", scheme[0])
    if method == "Read":
        value = GLib.Variant("v", value)
    invocation.return_value(GLib.Variant("(v)", (value,)))

def get_property(connection, sender, path, interface, name):
    return GLib.Variant("u", 2)

def on_line(channel, condition):
    line = sys.stdin.readline()
    if not line:
        return False
    scheme[0] = int(line)
    bus.emit_signal(None, PATH, INTERFACE, "SettingChanged",
                    GLib.Variant("(ssv)", ("org.freedesktop.appearance", "color-scheme", GLib.Variant("u", scheme[0]))))
    return True

node = Gio.DBusNodeInfo.new_for_xml(XML)
bus.register_object(PATH, node.interfaces[0], method_call, get_property, None)
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_line)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE,
                               lambda *a: print("ready", flush=True), None)
GLib.MainLoop().run()
'''


def is_marker_red(pixel):
    r, g, b = pixel
    return r > 150 and g < 100 and b < 100


class DesktopPreferencesTest(DesktopHost, ClientTestCase):
    def setUp(self):
        super().setUp()
        self.choose_server(self.server.url)

    def next_report(self, context, accept=lambda report: True, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise AssertionError(f"no fitting {context!r} report within {timeout} s")
            try:
                report = self.server.wait_report(timeout=remaining)
            except queue.Empty:
                continue
            if report.get("context") == context and accept(report):
                return report

    def settled_width(self):
        """The page's width once it has not changed for a second."""
        width = self.next_report("measure")["width"]
        while True:
            try:
                report = self.server.wait_report(timeout=1)
            except queue.Empty:
                return width
            if report.get("context") == "measure":
                width = report["width"]

    def type_text(self, window, text):
        """Types into the focused field of the window; returns once the page has it all."""
        self._x(["xdotool", "windowactivate", "--sync", str(window)], check=False)
        self._x(["xdotool", "windowfocus", "--sync", str(window), "type", "--delay", "40", text])
        self.next_report("typed", lambda r: r["value"].endswith(text), timeout=30)

    # ---- tests ----

    def test_a_start_in_the_background_shows_nothing_until_a_second_start(self):
        self.server.set_page("/channels/me", solid_page("#264653", script=LOADED_SCRIPT))
        # What an earlier run left: the window is to come up at this size when first shown.
        (self.app_config_dir / WINDOW_STATE_FILE).write_text(json.dumps({"main": {
            "width": 1000, "height": 700, "x": 200, "y": 150, "prev_x": 200, "prev_y": 150,
            "maximized": False, "visible": True, "decorated": True, "fullscreen": False}}))
        lines = self.start_watcher()
        client = self.start_client("--background")

        self.next_event(lines, "registered")
        self.next_report("loaded")
        # The start-up check ran (a plain-http test server never offers an update) and the
        # start-up task has handed over by now.
        wait_until(lambda: "startup update failed" in client.stderr_text(), 30, "the start-up check")
        time.sleep(1)
        self.assertEqual(self.windows("main", only_visible=True), [])
        self.assertEqual(self.windows("updater"), [], "no launch window")

        self.assertEqual(self.second_start().returncode, 0)
        main = self.wait_window("main")
        self.assertEqual(self.windows("updater"), [])
        wait_until(lambda: self.geometry(main)[2:] == (1000, 700), 20,
                   f"the remembered size (now {self.geometry(main)[2:]})")

    def test_the_keys_and_the_wheel_zoom_the_page_and_the_level_outlives_a_restart(self):
        self.server.set_page("/channels/me", solid_page("#2a9d8f", script=MEASURE_SCRIPT))
        client = self.start_client()
        main = self.wait_window("main")
        width = self.settled_width()

        self.press(main, "ctrl+plus")
        zoomed = self.next_report("measure", lambda r: r["width"] < width * 0.95)["width"]
        self.assertAlmostEqual(zoomed, width / 1.1, delta=2)
        self.press(main, "ctrl+0")
        self.next_report("measure", lambda r: r["width"] == width)
        self.press(main, "ctrl+minus")
        self.assertAlmostEqual(self.next_report("measure", lambda r: r["width"] > width)["width"], width / 0.9,
                               delta=2)
        self.press(main, "ctrl+0")
        self.next_report("measure", lambda r: r["width"] == width)

        # Two notches of the wheel with Ctrl held over the page: 110 %, then 125 %.
        left, top, w, h = self.geometry(main)
        self._x(["xdotool", "mousemove", "--sync", str(left + w // 2), str(top + h // 2),
                 "keydown", "ctrl", "click", "4", "click", "4", "keyup", "ctrl"])
        self.next_report("measure", lambda r: abs(r["width"] - width / 1.25) <= 2)
        wait_until(lambda: (self.app_config_dir / ZOOM_FILE).exists()
                   and json.loads((self.app_config_dir / ZOOM_FILE).read_text()) == {"level": 1.25},
                   10, "the zoom file")

        client.terminate()
        self.assertEqual(client.wait(), 0)
        self.start_client()
        self.wait_window("main")
        self.assertAlmostEqual(self.settled_width(), width / 1.25, delta=2)

    def test_a_misspelled_word_in_a_text_field_is_marked(self):
        self.server.set_page("/channels/me", TEXT_FIELD_PAGE % REPORT_SCRIPT)
        # The first language of the locale has no dictionary here; the second one has.
        self.start_client(env={"LANGUAGE": "xx_XX:en_US"})
        main = self.wait_window("main")
        self.next_report("loaded")
        x, y, w, h = FIELD_BOX
        self.click(main, x + w // 2, y + h // 2)

        def red_pixels():
            field = self.screenshot(main).crop(x, y, w, h)
            return sum(1 for py in range(field.height) for px in range(field.width)
                       if is_marker_red(field.pixel(px, py)))

        self.type_text(main, "good morning friends ")
        time.sleep(1.5)
        self.assertEqual(red_pixels(), 0, "correct words carry no marker")
        self.type_text(main, "thsi wrod ")
        wait_until(lambda: red_pixels() > 20, 15, "the misspelled words to be marked")

    def test_pages_follow_the_desktops_colour_scheme(self):
        portal = subprocess.Popen([sys.executable, "-c", PORTAL_SCRIPT, self.bus_address, "1"], env=self.env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

        def end_portal():
            portal.kill()
            portal.wait()
            portal.stdin.close()
            portal.stdout.close()
        self.addCleanup(end_portal)
        self.assertEqual(portal.stdout.readline().strip(), "ready")
        self.server.set_page("/channels/me", solid_page("#264653", script=SCHEME_SCRIPT))
        self.start_client()
        self.wait_window("main")
        self.next_report("scheme", lambda r: r["dark"])

        # "No preference" leaves GTK's own, which is light on the test display.
        portal.stdin.write("0\n")
        portal.stdin.flush()
        self.next_report("scheme", lambda r: not r["dark"])
        portal.stdin.write("1\n")
        portal.stdin.flush()
        self.next_report("scheme", lambda r: r["dark"])

    def test_pages_follow_the_desktops_text_scaling_motion_and_contrast(self):
        self.server.set_page("/channels/me", solid_page("#264653", script=ACCESS_SCRIPT))
        client = self.start_client()
        self.assertEqual(self.next_report("access"), {"context": "access", "size": "16px", "still": False,
                                                      "contrast": False})
        client.terminate()
        self.assertEqual(client.wait(), 0)

        (self.config_dir / "gtk-3.0").mkdir(exist_ok=True)
        (self.config_dir / "gtk-3.0" / "settings.ini").write_text(ACCESS_SETTINGS)
        self._x(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER", SCALED_TEXT_RESOURCES])
        self.start_client()
        self.assertEqual(self.next_report("access"), {"context": "access", "size": "24px", "still": True,
                                                      "contrast": True})


if __name__ == "__main__":
    unittest.main()
