"""Several servers in one client, with two stand-in servers: adding the second through the
connect page, switching with the keys and the strip, the counts adding up on the launcher,
each server's rights kept to its own view, the list kept across a restart, and removing a
server with its cookies. A client with one server keeps its files as they were."""

import json
import subprocess
import time

from desktop_host import DesktopHost
from harness import CLIPBOARD_READER, ClientTestCase, wait_until
from local_server import REPORT_SCRIPT, TestServer, png, solid_page

FIRST_COLOUR = (0x2A, 0x9D, 0x8F)
SECOND_COLOUR = (0xE7, 0x6F, 0x51)
SURFACE = (0x1A, 0x1B, 0x1F)
ICON_COLOUR = (0xFF, 0xD1, 0x66)
STRIP = (0x11, 0x12, 0x14)
NOT_OVER_HTTPS = "It does not answer over https"
ADD_SERVER = "Add server\u2026"
CHANGE_SERVER = "Change server\u2026"
# The middle of the strip's first button, and the distance to the next one.
STRIP_X, STRIP_Y, STRIP_STEP = 26, 28, 50

# Tells what the page found (the cookie it left last time), sets its own count, and frames
# the page named FRAMED, if any.
PAGE_SCRIPT = """
<script>
(async () => {
  const cookie = document.cookie;
  document.cookie = "who=NAME; max-age=86400; path=/";
  await report({context: "loaded", server: "NAME", cookie});
  await window.__velmo.invoke("set_badge", {count: COUNT});
  const framed = FRAMED;
  if (framed) {
    const frame = document.createElement("iframe");
    frame.src = framed;
    document.body.appendChild(frame);
  }
})().catch((error) => report({context: "failed", error: String(error)}));
</script>
"""

# The first server's page that the second's frames: were it loaded there, it would call a
# command in the second server's view.
PROBE_PAGE = REPORT_SCRIPT + """<script>
window.__velmo.invoke("set_badge", {count: 99}).then(() => "allowed", (error) => String(error))
  .then((outcome) => report({context: "probe", outcome}));
</script>"""

# Notifies once the test serves /go, from whichever view it is in.
NOTIFY_LATER = """
<script>
(async () => {
  while (!(await fetch("/go", {cache: "no-store"})).ok) await new Promise((r) => setTimeout(r, 100));
  await window.__velmo.invoke("notify", {title: "Mention", body: "from the first server"});
  report({context: "notified"});
})().catch((error) => report({context: "failed", error: String(error)}));
</script>
"""


def page(colour, name, count, framed=None):
    script = (PAGE_SCRIPT.replace("NAME", name).replace("COUNT", str(count))
              .replace("FRAMED", json.dumps(framed)))
    return solid_page(colour, script=script)


class SeveralServersTest(DesktopHost, ClientTestCase):
    def setUp(self):
        super().setUp()
        self.second = TestServer()
        self.second.start()
        self.addCleanup(self.second.stop)
        # Another host name, so that the engine keeps the two servers' cookies apart.
        self.second_url = f"http://localhost:{self.second.port}/"
        self.server.set_page("/channels/me", page("#2a9d8f", "first", 2))
        self.server.set_page("/probe", PROBE_PAGE)
        self.second.set_page("/channels/me", page("#e76f51", "second", 3, self.server.url + "probe"))
        # Only the second has an icon: the first's button keeps its initial.
        self.second.set_response("/favicon.ico", png(32, 32, ICON_COLOUR), content_type="image/png")
        self.list_file = self.app_config_dir / "servers.json"
        self.server_file = self.app_config_dir / "server.json"
        self.zoom_file = self.app_config_dir / "zoom.json"

    # ---- what the user does and sees ----

    def key(self, *keys):
        self._x(["xdotool", "key", "--clearmodifiers", *keys])

    def shows(self, window, colour):
        wait_until(lambda: self.screenshot(window).fraction_near(colour) > 0.8, 30, f"the page in {colour}")

    def loaded(self, server):
        report = server.wait_report(timeout=60)
        self.assertEqual(report["context"], "loaded", report)
        return report

    def launcher_count(self, lines, count):
        while True:
            event = self.next_event(lines, "signal")
            if event.get("member") == "Update" and event["args"][1].get("count") == count:
                return event["args"][1]

    def open_adding_page(self, main):
        # The window's own menu: "Change server…", then "Add server…".
        self.press(main, "F10")
        time.sleep(0.5)
        self.key("Down", "Return")
        wait_until(lambda: self.screenshot(main).fraction_near(SURFACE, 6) > 0.5, 30, "the connect page")
        time.sleep(0.5)

    def add_server(self, main, url):
        self.open_adding_page(main)
        self._x(["xdotool", "type", "--clearmodifiers", "--delay", "30", url])
        self.key("Return")

    def tray_labels(self, service):
        _, items = self.menu_items(service)
        return [props.get("label") for _, props in items if props.get("type") != "separator"]

    @staticmethod
    def near(pixel, colour, tolerance=24):
        return all(abs(a - b) <= tolerance for a, b in zip(pixel, colour))

    def strip_pixel(self, main, position):
        return self.screenshot(main).pixel(STRIP_X, STRIP_Y + position * STRIP_STEP)

    def strip_click(self, main, position, button=1):
        left, top, _, _ = self.geometry(main)
        x, y = left + STRIP_X, top + STRIP_Y + position * STRIP_STEP
        self._x(["xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button)])

    def connect_page_text(self, main):
        """The connect page's text as the user can select and copy it (clicked right of the card,
        away from the strip)."""
        _, _, width, height = self.geometry(main)
        self.click(main, width - 12, height - 12)
        self.key("ctrl+a", "ctrl+c")
        time.sleep(0.3)
        self.click(main, width - 12, height - 12)
        return self.copied_text()

    def copied_text(self):
        return subprocess.run(["/usr/bin/python3", "-c", CLIPBOARD_READER], env=self.env, capture_output=True,
                              text=True, timeout=30).stdout

    def wait_connect_page_text(self, main, part):
        return wait_until(lambda: (text := self.connect_page_text(main)) and part in text and text, 30,
                          f"the connect page to say {part!r}")

    def files(self):
        return [path.read_bytes() if path.exists() else None for path in (self.server_file, self.list_file)]

    def button_face(self, main, position):
        """The inside of a strip button, without its border (which marks the one shown)."""
        shot = self.screenshot(main)
        return [shot.pixel(x, y) for y in range(STRIP_Y + position * STRIP_STEP - 12,
                                                STRIP_Y + position * STRIP_STEP + 12, 2)
                for x in range(STRIP_X - 12, STRIP_X + 12, 2)]

    # ---- tests ----

    def test_two_servers_side_by_side(self):
        self.choose_server(self.server.url)
        lines = self.start_watcher()
        client = self.start_client()
        main = self.wait_window("main")
        self.assertEqual(self.loaded(self.server)["cookie"], "")
        service = self.next_event(lines, "registered")["service"]
        self.assertNotIn(ADD_SERVER, self.tray_labels(service))

        # The second joins through the connect page while the first keeps running.
        self.add_server(main, self.second_url)
        self.assertEqual(self.loaded(self.second)["cookie"], "")
        self.shows(main, SECOND_COLOUR)
        # Each page set its own count: the launcher shows the sum.
        self.assertEqual(self.launcher_count(lines, 5), {"count": 5, "count-visible": True})
        # With two servers the tray offers adding too, after "Change server…".
        labels = self.tray_labels(service)
        self.assertEqual(labels.index(ADD_SERVER), labels.index(CHANGE_SERVER) + 1)
        # The second's button shows its page's icon; the first's, without one, its initial.
        wait_until(lambda: self.near(self.strip_pixel(main, 1), ICON_COLOUR), 30, "the second server's icon")
        self.assertFalse(self.near(self.strip_pixel(main, 0), ICON_COLOUR))

        # Each server keeps its own zoom.
        self.press(main, "ctrl+plus")
        wait_until(lambda: self.zoom_file.exists(), 10, "the zoom file")
        self.assertEqual(json.loads(self.zoom_file.read_text()),
                         {"level": 1.0, "servers": {self.second_url.rstrip("/"): 1.1}})

        # Ctrl+1, Ctrl+2 and the strip switch; nothing reloads.
        self.press(main, "ctrl+1")
        self.shows(main, FIRST_COLOUR)
        self.press(main, "ctrl+2")
        self.shows(main, SECOND_COLOUR)
        self.strip_click(main, 0)
        self.shows(main, FIRST_COLOUR)
        self.press(main, "ctrl+Tab")
        self.shows(main, SECOND_COLOUR)

        # The list survives a restart; server.json names the server shown last.
        client.terminate()
        self.assertEqual(client.wait(), 0)
        self.assertEqual(json.loads(self.list_file.read_text()),
                         {"servers": [self.server.url, self.second_url]})
        self.assertEqual(json.loads(self.server_file.read_text()), {"url": self.second_url})
        lines = self.start_watcher()
        client = self.start_client()
        main = self.wait_window("main")
        # Both load at start; the second's cookie is still there.
        self.assertEqual(self.loaded(self.second)["cookie"], "who=second")
        self.assertEqual(self.loaded(self.server)["cookie"], "who=first")
        self.shows(main, SECOND_COLOUR)
        self.assertEqual(self.launcher_count(lines, 5)["count"], 5)

        # Removing the second (after the question) forgets its cookies.
        self.strip_click(main, 1, button=3)
        time.sleep(0.5)
        self.key("Up", "Return")
        dialog = self.wait_window("confirm-remove-server")
        self.press(dialog, "Tab")
        self.key("Return")
        wait_until(lambda: not self.list_file.exists(), 30, "the list file to go")
        self.shows(main, FIRST_COLOUR)
        self.assertEqual(json.loads(self.server_file.read_text()), {"url": self.server.url})
        self.add_server(main, self.second_url)
        self.assertEqual(self.loaded(self.second)["cookie"], "")

        # The second's frame of the first's page was never loaded in its view, so no page of
        # one server called a command in the other's.
        self.assertNotIn(("GET", "/probe"), self.server.requests)

    def test_a_click_on_a_notification_shows_the_server_that_sent_it(self):
        self.start_notification_daemon()
        self.server.set_page("/channels/me", solid_page("#2a9d8f", script=NOTIFY_LATER))
        self.choose_server(self.server.url)
        self.start_client()
        main = self.wait_window("main")
        self.add_server(main, self.second_url)
        self.loaded(self.second)
        self.shows(main, SECOND_COLOUR)

        # The first server, out of sight, notifies; a click on it shows that server.
        self.server.set_page("/go", "go")
        self.assertEqual(self.server.wait_report(timeout=60), {"context": "notified"})
        wait_until(self.notifications, 30, "the notification")
        self.invoke_notification_action(1, "default")  # the service numbers them from 1
        self.shows(main, FIRST_COLOUR)

    def test_one_server_keeps_its_files_as_they_were(self):
        self.choose_server(self.server.url)
        before = self.server_file.read_bytes()
        client = self.start_client()
        main = self.wait_window("main")
        self.loaded(self.server)
        self.press(main, "ctrl+2")  # no second server: nothing happens
        self.shows(main, FIRST_COLOUR)
        # Looking at the page for adding a server and going back adds no file either.
        self.open_adding_page(main)
        self.key("Escape")
        self.shows(main, FIRST_COLOUR)
        client.terminate()
        self.assertEqual(client.wait(), 0)
        self.assertEqual(self.server_file.read_bytes(), before)
        self.assertFalse(self.list_file.exists())
        self.assertFalse((self.app_cache_dir / "webkit" / "icons").exists())

    # Adding or changing to a server whose page does not load lists and saves nothing.
    def test_a_failed_add_and_a_failed_change_leave_the_files_as_they_were(self):
        self.choose_server(self.server.url)
        self.start_client()
        main = self.wait_window("main")
        self.loaded(self.server)
        before = self.files()
        # Typed without a scheme, https is tried: the server speaks plain http only.
        typed = f"127.0.0.1:{self.second.port}"
        self.add_server(main, typed)
        text = self.wait_connect_page_text(main, NOT_OVER_HTTPS)
        self.assertIn(typed, text)
        self.assertEqual(self.files(), before)
        self.assertTrue(self.near(self.strip_pixel(main, 1), STRIP, 6), "no button for the server that failed")
        # The way back leads to the server the user had.
        self.key("Escape")
        self.shows(main, FIRST_COLOUR)
        self.assertEqual(self.files(), before)

        # With two servers listed, "Change server…" to one that fails keeps both files.
        self.add_server(main, self.second_url)
        self.loaded(self.second)
        self.shows(main, SECOND_COLOUR)
        wait_until(lambda: self.list_file.exists(), 30, "the list file")
        time.sleep(1)
        before = self.files()
        self.press(main, "F10")
        time.sleep(0.5)
        self.key("Return")
        time.sleep(1)
        self.key("ctrl+a")
        self._x(["xdotool", "type", "--clearmodifiers", "--delay", "30", typed])
        self.key("Return")
        self.wait_connect_page_text(main, NOT_OVER_HTTPS)
        self.assertEqual(self.files(), before)
        self.key("Escape")
        self.shows(main, SECOND_COLOUR)
        self.assertEqual(self.files(), before)

    def test_two_servers_on_one_host_get_different_buttons(self):
        self.choose_server(self.server.url)
        self.start_client()
        main = self.wait_window("main")
        self.loaded(self.server)
        self.second.set_response("/favicon.ico", b"", status=404, content_type="text/plain")
        self.add_server(main, f"http://127.0.0.1:{self.second.port}/")
        self.loaded(self.second)
        self.shows(main, SECOND_COLOUR)
        time.sleep(1)
        self.assertNotEqual(self.button_face(main, 0), self.button_face(main, 1))
