"""The client's presence outside its windows, on a real private session bus: the tray item
as a desktop's tray host sees it (StatusNotifierItem + dbusmenu), desktop notifications
as a notification service receives them, and the launcher badge signal."""

import json
import pathlib
import shutil
import time
import unittest

from desktop_host import APP_URI, ITEM_INTERFACE, DesktopHost
from harness import ClientTestCase, wait_until
from local_server import solid_page

ICONS = pathlib.Path(__file__).resolve().parents[2] / "icons"
ICON_FILE = ICONS / "32x32.rgba"

# Sets the unread-mentions count that the test serves at /badge, each time it changes.
BADGE_SCRIPT = """
<script>
(async () => {
  let shown = null;
  for (;;) {
    const wanted = await fetch("/badge", {cache: "no-store"}).then((r) => r.json()).catch(() => null);
    if (wanted && wanted.count !== shown) {
      await window.__velmo.invoke("set_badge", {count: wanted.count});
      shown = wanted.count;
      report({context: "badge", count: shown});
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
})();
</script>
"""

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


class PresenceTest(DesktopHost, ClientTestCase):
    # Each test starts the tray host when it needs it.
    tray_host = False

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
        # The icon is not installed here: the host draws the pixels.
        self.assertEqual(self.item_property(service, "IconName"), "")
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
        self.choose_menu_item(service, menu_path, items[-1][0])
        self.assertEqual(client.wait(timeout=30), 0)

    def test_tray_icon_marks_unread_mentions_and_names_the_installed_icon(self):
        apps = self.data_dir / "icons" / "hicolor" / "32x32" / "apps"
        apps.mkdir(parents=True)
        shutil.copy(ICONS / "32x32.png", apps / "chat.velmo.client.png")
        lines = self.start_watcher()
        self.server.set_response("/badge", json.dumps({"count": 0}), content_type="application/json")
        self.server.set_page("/channels/me", solid_page("#264653", script=BADGE_SCRIPT))
        self.choose_server(self.server.url)
        self.start_client()
        service = self.next_event(lines, "registered")["service"]
        self.assertEqual(self.server.wait_report(timeout=60), {"context": "badge", "count": 0})

        def shown():
            return {name: self.item_property(service, name)
                    for name in ("Status", "IconName", "IconPixmap", "AttentionIconPixmap")}

        plain = shown()
        self.assertEqual(plain["Status"], "Active")
        self.assertEqual(plain["IconName"], "chat.velmo.client")
        self.assertEqual(bytes(plain["IconPixmap"][0][2]), argb_network_order(ICON_FILE.read_bytes()))

        self.server.set_response("/badge", json.dumps({"count": 3}), content_type="application/json")
        self.assertEqual(self.server.wait_report(timeout=60), {"context": "badge", "count": 3})
        status = self.events(lines, "signal", member="NewStatus")[0]
        self.assertEqual(status["args"], ["NeedsAttention"])
        marked = shown()
        self.assertEqual(marked["Status"], "NeedsAttention")
        # A themed name would hide the mark, so the host is given the marked pixels alone.
        self.assertEqual(marked["IconName"], "")
        (width, height, pixels), = marked["IconPixmap"]
        self.assertEqual((width, height), (32, 32))
        self.assertNotEqual(bytes(pixels), bytes(plain["IconPixmap"][0][2]))
        self.assertEqual(marked["AttentionIconPixmap"], marked["IconPixmap"])

        self.server.set_response("/badge", json.dumps({"count": 0}), content_type="application/json")
        self.assertEqual(self.server.wait_report(timeout=60), {"context": "badge", "count": 0})
        self.assertEqual(self.events(lines, "signal", member="NewStatus")[0]["args"], ["Active"])
        self.assertEqual(shown(), plain)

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
