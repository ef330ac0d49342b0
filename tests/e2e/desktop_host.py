"""A stand-in desktop on the fixture's session bus: a tray host (StatusNotifierWatcher) that
reports the tray item's registration and signals, and a mock notification service.

The fixture's default tray host (ClientTestCase.tray_host) is this watcher; start_watcher
hands out its lines instead of starting a second one.

    class MyTest(DesktopHost, ClientTestCase):
        def test_x(self):
            lines = self.start_watcher()                 # before or after the client starts
            lines = self.start_watcher("watcher-without-host")   # a watcher no host has joined yet
            host = self.register_host()                  # a tray host joins; host.close_sync() leaves
            service = self.next_event(lines, "registered")["service"]
            menu_path, items = self.menu_items(service)  # [(id, properties)]
            self.choose_menu_item(service, menu_path, item_id)
            self.start_notification_daemon()             # buttons=True: it shows action buttons
            self.notifications()                         # the Notify calls' arguments so far
            self.invoke_notification_action(1, "default")   # a click on notification 1
            self.start_file_manager(); self.shown_items()   # org.freedesktop.FileManager1
"""

import json
import queue
import subprocess
import sys
import threading

from gi.repository import Gio, GLib

from harness import wait_until

ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
NOTIFICATIONS_NAME = "org.freedesktop.Notifications"
NOTIFICATIONS_PATH = "/org/freedesktop/Notifications"
APP_URI = "application://chat.velmo.client.desktop"
# The stand-in service's default capabilities, and "actions": buttons are shown.
BUTTON_CAPABILITIES = ("body", "body-markup", "icon-static", "actions")
FILE_MANAGER_NAME = "org.freedesktop.FileManager1"
FILE_MANAGER_PATH = "/org/freedesktop/FileManager1"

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
  <signal name="StatusNotifierHostRegistered"/>
  <signal name="StatusNotifierHostUnregistered"/>
</interface></node>"""

def out(value):
    print(json.dumps(value), flush=True)

bus = Gio.DBusConnection.new_for_address_sync(
    sys.argv[1], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
items = []
# The "watcher" mode stands in for a desktop whose panel is the host; hosts that register
# count until their bus name goes away.
built_in_host = sys.argv[2] == "watcher"
hosts = {}

def host_gone(connection, name):
    Gio.bus_unwatch_name(hosts.pop(name))
    out({"event": "host-unregistered", "service": name})
    connection.emit_signal(None, "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                           "StatusNotifierHostUnregistered", None)

def method_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "RegisterStatusNotifierItem":
        service = parameters.unpack()[0]
        items.append(service)
        out({"event": "registered", "service": service, "sender": sender})
        connection.emit_signal(None, path, interface, "StatusNotifierItemRegistered", GLib.Variant("(s)", (service,)))
    elif method == "RegisterStatusNotifierHost" and sender not in hosts:
        hosts[sender] = Gio.bus_watch_name_on_connection(connection, sender, Gio.BusNameWatcherFlags.NONE,
                                                         None, host_gone)
        out({"event": "host-registered", "service": sender})
        connection.emit_signal(None, path, interface, "StatusNotifierHostRegistered", None)
    invocation.return_value(None)

def get_property(connection, sender, path, interface, name):
    if name == "IsStatusNotifierHostRegistered":
        out({"event": "asked", "sender": sender})
    return {"RegisteredStatusNotifierItems": GLib.Variant("as", items),
            "IsStatusNotifierHostRegistered": GLib.Variant("b", built_in_host or bool(hosts)),
            "ProtocolVersion": GLib.Variant("i", 0)}[name]

def on_signal(connection, sender, path, interface, member, parameters):
    out({"event": "signal", "interface": interface, "member": member, "path": path,
         "args": parameters.unpack()})

if sys.argv[2].startswith("watcher"):
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    bus.register_object("/StatusNotifierWatcher", node.interfaces[0], method_call, get_property, None)
for interface in ("com.canonical.Unity.LauncherEntry", "org.kde.StatusNotifierItem"):
    bus.signal_subscribe(None, interface, None, None, None, Gio.DBusSignalFlags.NONE, on_signal)
if sys.argv[2].startswith("watcher"):
    Gio.bus_own_name_on_connection(bus, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE,
                                   lambda *a: out({"event": "ready"}), lambda *a: out({"event": "lost"}))
else:
    GLib.idle_add(lambda: out({"event": "ready"}))
GLib.MainLoop().run()
'''


def start_watcher_process(test, mode):
    """Starts the stand-in watcher for a ClientTestCase; a queue of the JSON lines it prints."""
    process = test.start_process([sys.executable, "-c", WATCHER_SCRIPT, test.bus_address, mode],
                                 stdout=subprocess.PIPE)
    lines = queue.Queue()

    def read():
        for line in process.stdout:
            lines.put(json.loads(line))
    threading.Thread(target=read, daemon=True).start()
    next_event(lines, "ready")
    return lines


def next_event(lines, kind, timeout=60):
    while True:
        event = lines.get(timeout=timeout)
        if event["event"] == kind:
            return event


class DesktopHost:
    """Mix in before ClientTestCase."""

    def setUp(self):
        super().setUp()
        self.bus = Gio.DBusConnection.new_for_address_sync(
            self.bus_address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.addCleanup(self.bus.close_sync)

    def start_watcher(self, mode="watcher"):
        """The stand-in tray host; returns a queue of the JSON lines it prints."""
        if mode == "watcher" and self.tray_host_lines is not None:
            return self.tray_host_lines
        return start_watcher_process(self, mode)

    def register_host(self):
        """A tray host joins the watcher on a connection of its own; closing it leaves."""
        host = Gio.DBusConnection.new_for_address_sync(
            self.bus_address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.addCleanup(lambda: host.is_closed() or host.close_sync())
        host.call_sync("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
                       "RegisterStatusNotifierHost", GLib.Variant("(s)", (host.get_unique_name(),)), None,
                       Gio.DBusCallFlags.NONE, 30000, None)
        return host

    def next_event(self, lines, kind, timeout=60):
        return next_event(lines, kind, timeout)

    def events(self, lines, kind, member=None, count=1, timeout=60):
        found = []
        while len(found) < count:
            event = self.next_event(lines, kind, timeout)
            if member is None or event.get("member") == member:
                found.append(event)
        return found

    def start_notification_daemon(self, buttons=False):
        """The stand-in notification service; with buttons, it shows the actions of a
        notification besides its default one (the "actions" capability)."""
        options = ["--parameters", json.dumps({"capabilities": " ".join(BUTTON_CAPABILITIES)})] if buttons else []
        self.start_process([sys.executable, "-m", "dbusmock", "--template", "notification_daemon", *options],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait_bus_name(NOTIFICATIONS_NAME)

    def wait_bus_name(self, name):
        wait_until(lambda: self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "NameHasOwner", GLib.Variant("(s)", (name,)))[0],
                   30, name)

    def invoke_notification_action(self, notification_id, action):
        """What the service sends when the user clicks the notification ("default") or a button of it."""
        self.call(NOTIFICATIONS_NAME, NOTIFICATIONS_PATH, "org.freedesktop.DBus.Mock", "EmitSignal",
                  GLib.Variant("(sssav)", (NOTIFICATIONS_NAME, "ActionInvoked", "us",
                                           [GLib.Variant("u", notification_id), GLib.Variant("s", action)])))

    def start_file_manager(self):
        """A stand-in for the desktop's file manager (org.freedesktop.FileManager1); shown_items()
        reads back what it was asked to show."""
        self.start_process([sys.executable, "-m", "dbusmock", FILE_MANAGER_NAME, FILE_MANAGER_PATH,
                            FILE_MANAGER_NAME], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait_bus_name(FILE_MANAGER_NAME)
        self.call(FILE_MANAGER_NAME, FILE_MANAGER_PATH, "org.freedesktop.DBus.Mock", "AddMethod",
                  GLib.Variant("(sssss)", (FILE_MANAGER_NAME, "ShowItems", "ass", "", "")))

    def shown_items(self):
        """The ShowItems calls' arguments (uris, startup id) so far."""
        calls = self.call(FILE_MANAGER_NAME, FILE_MANAGER_PATH, "org.freedesktop.DBus.Mock", "GetMethodCalls",
                          GLib.Variant("(s)", ("ShowItems",)))[0]
        return [args for _, args in calls]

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

    def choose_menu_item(self, service, menu_path, item_id):
        """What a tray host sends when the user clicks the item."""
        self.call(service, menu_path, MENU_INTERFACE, "Event",
                  GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("s", ""), 0)))
