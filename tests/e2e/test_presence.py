"""The client's presence outside its windows, on a real private session bus: the tray item
as a desktop's tray host sees it (StatusNotifierItem + dbusmenu), desktop notifications
as a notification service receives them, and the launcher badge signal."""

import json
import pathlib
import queue
import re
import subprocess
import sys
import threading
import time
import unittest

from gi.repository import Gio, GLib

from harness import ClientTestCase, wait_until
from local_server import solid_page

ICON_FILE = pathlib.Path(__file__).resolve().parents[2] / "icons" / "32x32.rgba"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
NOTIFICATIONS_NAME = "org.freedesktop.Notifications"
NOTIFICATIONS_PATH = "/org/freedesktop/Notifications"
APP_URI = "application://chat.velmo.client.desktop"

# A stand-in tray host: owns the watcher name, answers registrations and prints, one JSON
# line each, every registration and every tray-item and launcher-entry signal on the bus.
WATCHER_SCRIPT = r'''
import json, sys
from gi.repository import Gio, GLib

XML = """<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
</interface></node>"""

def out(value):
    print(json.dumps(value), flush=True)

bus = Gio.DBusConnection.new_for_address_sync(
    sys.argv[1], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
items = []

def method_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "RegisterStatusNotifierItem":
        service = parameters.unpack()[0]
        items.append(service)
        out({"event": "registered", "service": service, "sender": sender})
        connection.emit_signal(None, path, interface, "StatusNotifierItemRegistered", GLib.Variant("(s)", (service,)))
    invocation.return_value(None)

def get_property(connection, sender, path, interface, name):
    return {"RegisteredStatusNotifierItems": GLib.Variant("as", items),
            "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
            "ProtocolVersion": GLib.Variant("i", 0)}[name]

def on_signal(connection, sender, path, interface, member, parameters):
    out({"event": "signal", "interface": interface, "member": member, "path": path,
         "args": parameters.unpack()})

if sys.argv[2] == "watcher":
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    bus.register_object("/StatusNotifierWatcher", node.interfaces[0], method_call, get_property, None)
for interface in ("com.canonical.Unity.LauncherEntry", "org.kde.StatusNotifierItem"):
    bus.signal_subscribe(None, interface, None, None, None, Gio.DBusSignalFlags.NONE, on_signal)
if sys.argv[2] == "watcher":
    Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE,
                                   lambda *a: out({"event": "ready"}), lambda *a: out({"event": "lost"}))
else:
    GLib.idle_add(lambda: out({"event": "ready"}))
GLib.MainLoop().run()
'''

# Drives the two commands through the page bridge once the server's page has loaded.
PRESENCE_SCRIPT = """
<script>
const PICTURE = [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3, 4];
(async () => {
  const bridge = window.__velmo;
  const results = [];
  for (const count of [0, 1, 2, 4294967295]) results.push(await bridge.invoke("set_badge", {count}));
  results.push(await bridge.invoke("notify", {title: "With picture", body: "hello", image: PICTURE}));
  results.push(await bridge.invoke("notify", {title: "x".repeat(121), body: "\\u00e9".repeat(301)}));
  results.push(await bridge.invoke("notify", {title: "Jpeg", body: "none", image: [0xFF, 0xD8, 0xFF, 0xE0, 0, 16]}));
  report({context: "presence", results});
})().catch((error) => report({context: "presence", error: String(error)}));
</script>
"""


def argb_network_order(rgba):
    argb = bytearray()
    for i in range(0, len(rgba), 4):
        r, g, b, a = rgba[i:i + 4]
        argb += bytes((a, r, g, b))
    return bytes(argb)


class PresenceTest(ClientTestCase):
    def setUp(self):
        super().setUp()
        self.bus = Gio.DBusConnection.new_for_address_sync(
            self.bus_address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.addCleanup(self.bus.close_sync)

    # ---- helpers ----

    def start_process(self, command, **kwargs):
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

    def start_watcher(self, mode="watcher"):
        """The stand-in tray host; returns a queue of the JSON lines it prints."""
        process = self.start_process([sys.executable, "-c", WATCHER_SCRIPT, self.bus_address, mode],
                                     stdout=subprocess.PIPE)
        lines = queue.Queue()

        def read():
            for line in process.stdout:
                lines.put(json.loads(line))
        threading.Thread(target=read, daemon=True).start()
        self.next_event(lines, "ready")
        return lines

    def next_event(self, lines, kind, timeout=60):
        while True:
            event = lines.get(timeout=timeout)
            if event["event"] == kind:
                return event

    def events(self, lines, kind, member=None, count=1, timeout=60):
        found = []
        while len(found) < count:
            event = self.next_event(lines, kind, timeout)
            if member is None or event.get("member") == member:
                found.append(event)
        return found

    def start_notification_daemon(self):
        self.start_process([sys.executable, "-m", "dbusmock", "--template", "notification_daemon"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "NameHasOwner", GLib.Variant("(s)", (NOTIFICATIONS_NAME,)))[0],
                   30, "the notification service")

    def call(self, name, path, interface, method, parameters=None):
        return self.bus.call_sync(name, path, interface, method, parameters, None, Gio.DBusCallFlags.NONE,
                                  30000, None).unpack()

    def item_property(self, service, name):
        return self.call(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", (ITEM_INTERFACE, name)))[0]

    def item_call(self, service, method):
        self.call(service, "/StatusNotifierItem", ITEM_INTERFACE, method, GLib.Variant("(ii)", (0, 0)))

    def menu_items(self, service):
        """[(id, properties)] of the top-level menu items, in display order."""
        menu_path = self.item_property(service, "Menu")
        _, layout = self.call(service, menu_path, MENU_INTERFACE, "GetLayout",
                              GLib.Variant("(iias)", (0, -1, [])))
        return menu_path, [(child[0], child[1]) for child in layout[2]]

    def notifications(self):
        calls = self.call(NOTIFICATIONS_NAME, NOTIFICATIONS_PATH, "org.freedesktop.DBus.Mock", "GetMethodCalls",
                          GLib.Variant("(s)", ("Notify",)))[0]
        return [args for _, args in calls]

    # ---- tests ----

    def test_tray_item_registers_when_a_host_appears_and_carries_its_menu(self):
        self.server.set_page("/channels/me", solid_page("#264653"))
        self.choose_server(self.server.url)
        client = self.start_client()
        main = self.wait_window("main")

        # No tray host so far: the client runs; a host that appears later gets the item.
        lines = self.start_watcher()
        service = self.next_event(lines, "registered")["service"]
        self.assertRegex(service, r"^org\.kde\.StatusNotifierItem-\d+-1$")

        self.assertEqual(self.item_property(service, "Id"), "chat.velmo.client")
        self.assertEqual(self.item_property(service, "Title"), "Velmo")
        self.assertEqual(self.item_property(service, "Status"), "Active")
        self.assertEqual(self.item_property(service, "Category"), "ApplicationStatus")
        self.assertFalse(self.item_property(service, "ItemIsMenu"))
        self.assertEqual(self.item_property(service, "ToolTip"), ("", [], "Velmo", ""))
        pixmaps = self.item_property(service, "IconPixmap")
        self.assertEqual(len(pixmaps), 1)
        width, height, pixels = pixmaps[0]
        self.assertEqual((width, height), (32, 32))
        self.assertEqual(bytes(pixels), argb_network_order(ICON_FILE.read_bytes()))

        menu_path, items = self.menu_items(service)
        shown = [("separator",) if props.get("type") == "separator"
                 else (props.get("label"), props.get("enabled", True)) for _, props in items]
        self.assertEqual(shown, [("Open Velmo", True), ("Change server\u2026", True), ("separator",),
                                 ("Check for updates\u2026", True), ("No update waiting", False), ("separator",),
                                 ("Quit Velmo", True)])

        # A right click leaves the closed window alone (the host shows the menu); a left
        # click brings it back.
        self.request_close(main)
        self.wait_hidden(main)
        self.item_call(service, "ContextMenu")
        time.sleep(1)
        self.assertFalse(self.is_visible(main))
        self.item_call(service, "Activate")
        self.wait_visible(main)

        # "Quit Velmo" ends the process with status 0.
        quit_id = items[-1][0]
        self.call(service, menu_path, MENU_INTERFACE, "Event",
                  GLib.Variant("(isvu)", (quit_id, "clicked", GLib.Variant("s", ""), 0)))
        self.assertEqual(client.wait(timeout=30), 0)

    def test_page_drives_notifications_badge_and_tooltip(self):
        self.start_notification_daemon()
        lines = self.start_watcher()
        self.server.set_page("/channels/me", solid_page("#264653", script=PRESENCE_SCRIPT))
        self.choose_server(self.server.url)
        self.start_client()
        service = self.next_event(lines, "registered")["service"]

        report = self.server.wait_report(timeout=60)
        self.assertEqual(report, {"context": "presence", "results": [None] * 7})

        updates = self.events(lines, "signal", member="Update", count=4)
        self.assertEqual([event["args"] for event in updates], [
            [APP_URI, {"count": 0, "count-visible": False}],
            [APP_URI, {"count": 1, "count-visible": True}],
            [APP_URI, {"count": 2, "count-visible": True}],
            [APP_URI, {"count": 4294967295, "count-visible": True}],
        ])
        self.assertEqual(updates[0]["path"], "/chat/velmo/client/LauncherEntry")
        self.events(lines, "signal", member="NewToolTip")
        self.assertEqual(self.item_property(service, "ToolTip"),
                         ("", [], "Velmo: 4294967295 unread mentions", ""))

        # Shown from threads of their own, so in any order.
        shown = {args[3]: args for args in wait_until(lambda: len(self.notifications()) >= 3 and self.notifications(),
                                                      30, "three notifications")}
        self.assertEqual(set(shown), {"With picture", "x" * 120 + "\u2026", "Jpeg"})
        self.assertEqual(shown["x" * 120 + "\u2026"][4], "\u00e9" * 300 + "\u2026")
        for summary in shown:
            with self.subTest(summary=summary):
                self.assertEqual(shown[summary][0], "Velmo")
                self.assertEqual(shown[summary][6].get("desktop-entry"), "chat.velmo.client")
        self.assertNotIn("image-path", shown["Jpeg"][6])

        picture = pathlib.Path(shown["With picture"][6]["image-path"])
        self.assertEqual(picture.parent, self.app_cache_dir / "notification-pictures")
        self.assertRegex(picture.name, r"^[0-9a-f]{16}\.png$")
        self.assertEqual(picture.read_bytes(), bytes([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3, 4]))
        self.assertEqual([p.name for p in picture.parent.iterdir()], [picture.name])


if __name__ == "__main__":
    unittest.main()
