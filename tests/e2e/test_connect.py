"""Choosing a server in the real client: the connect page, its commands and server.json."""

import json
import os
import pathlib
import subprocess
import threading
import time
import unittest

from harness import CLIPBOARD_READER, ClientTestCase, wait_until
from local_server import Response, SilentServer, solid_page

ENTER_ADDRESS = "Enter your server's address."
USE_HTTPS = "Use an https:// address (plain http only works for localhost)."
DID_NOT_ANSWER = "It did not answer in time."
NOT_OVER_HTTPS = "It does not answer over https"
# How long the client waits for a server's first answer before it gives up on the load.
ANSWER_LIMIT = 30

SERVER_COLOUR = (0x2A, 0x9D, 0x8F)
SERVER_COLOUR_CSS = "#2a9d8f"
SURFACE = (0x1A, 0x1B, 0x1F)
CARD = (0x23, 0x24, 0x28)
BRAND = (0x4B, 0x55, 0xEC)
DANGER = (0xF2, 0x72, 0x7A)

# The server's page: says where it is, then (the first time only) asks for another server,
# as its "Change server…" item does.
CHANNELS_SCRIPT = """
<script>
report({href: location.href}).then(() => {
  if (document.title === "change") window.__velmo.invoke("change_server");
});
</script>
"""

SCREENSHOT_DIR_NAME = "e2e-screenshots"


class ConnectTest(ClientTestCase):
    def setUp(self):
        super().setUp()
        self.server_file = self.app_config_dir / "server.json"
        self.channel_loads = 0
        self.lock = threading.Lock()
        self.server.set_handler("/channels/me", self.channels_page)

    def channels_page(self, request):
        with self.lock:
            self.channel_loads += 1
            first = self.channel_loads == 1
        page = solid_page(SERVER_COLOUR_CSS, title="change" if first else "channels", script=CHANNELS_SCRIPT)
        return Response(200, page.encode("utf-8"))

    # ---- input and output as a user has them ----

    def key(self, *keys):
        self._x(["xdotool", "key", "--clearmodifiers", *keys])

    def type_text(self, text):
        self._x(["xdotool", "type", "--clearmodifiers", "--delay", "30", text])

    def click(self, x, y):
        self._x(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"])

    def clipboard(self):
        result = subprocess.run(["/usr/bin/python3", "-c", CLIPBOARD_READER], env=self.env, capture_output=True,
                                text=True, timeout=30)
        return result.stdout

    def copied(self, *keys):
        """Copies with the keys; the clipboard's new text, or the old one if it stays the same."""
        before = self.clipboard()
        self.key(*keys)
        try:
            return wait_until(lambda: (text := self.clipboard()) != before and text, 5, "the copied text")
        except AssertionError:
            return before

    def danger_share(self, window):
        return self.screenshot(window).fraction_near(DANGER, 12, step=2)

    def page_text(self, window):
        """The text of the page as the user can select and copy it."""
        x, y, width, height = self.geometry(window)
        self.click(x + 12, y + height - 12)  # the page background, below the card
        return self.copied("ctrl+a", "ctrl+c")

    def wait_page_text(self, window, part):
        """The page's text once it holds part."""
        def showing():
            text = self.page_text(window)
            return text if part in text else None
        return wait_until(showing, 30, f"the page to show {part!r}")

    def keep_screenshot(self, window, name):
        folder = pathlib.Path(os.environ.get("VELMO_BUILD_DIR", self._root)) / SCREENSHOT_DIR_NAME
        folder.mkdir(parents=True, exist_ok=True)
        path = folder / f"{name}.ppm"
        self.screenshot(window).save(path)
        return path

    def wait_connect_page(self, window):
        def shown():
            shot = self.screenshot(window)
            return shot.fraction_near(SURFACE, 6) > 0.5 and shot.fraction_near(CARD, 6) > 0.05 \
                and shot.fraction_near(BRAND, 6) > 0.005
        wait_until(shown, 30, "the connect page to be painted")

    def wait_server_page(self, window):
        wait_until(lambda: self.screenshot(window).fraction_near(SERVER_COLOUR) > 0.9, 30,
                   "the server's page to be painted")

    def field_centre(self, window):
        """The middle of the address field, found by its border in the danger colour."""
        shot = self.screenshot(window)
        x0, y0, _, _ = self.geometry(window)
        for y in range(shot.height):
            xs = [x for x in range(shot.width)
                  if all(abs(a - b) <= 12 for a, b in zip(shot.pixel(x, y), DANGER))]
            if len(xs) > 100:  # the top border: a long run, unlike text
                return x0 + (xs[0] + xs[-1]) // 2, y0 + y + 20
        raise AssertionError("no field marked invalid")

    def button_top(self, window):
        """The middle of the Connect button's top edge while it is idle: a long run of the
        brand colour, unlike the mark."""
        shot = self.screenshot(window)
        x0, y0, _, _ = self.geometry(window)
        for y in range(shot.height):
            xs = [x for x in range(0, shot.width, 2)
                  if all(abs(a - b) <= 12 for a, b in zip(shot.pixel(x, y), BRAND))]
            if len(xs) > 100:
                return x0 + (xs[0] + xs[-1]) // 2, y0 + y
        raise AssertionError("no Connect button")

    def field_above_button(self, window):
        """The middle of the address field, found above the Connect button across the error line."""
        x, y = self.button_top(window)
        return x, y - 68

    def saved_url(self):
        """The server that server.json names, if any."""
        data = self.read_server_file()
        return json.loads(data).get("url") if data else None

    def read_server_file(self):
        return self.server_file.read_bytes() if self.server_file.exists() else None

    # ---- the flow ----

    def test_change_server_then_connect_by_typing_and_the_next_start_opens_it(self):
        self.choose_server(self.server.url)
        client = self.start_client()
        self.assertEqual(self.server.wait_report(60)["href"], self.server.url + "channels/me")

        # The server's page asked for another server: the main window is in front, on the
        # connect page, and the choice is kept until another server connects.
        main = self.wait_window("main")
        self.wait_connect_page(main)
        self.assertEqual(self.saved_url(), self.server.url)

        # Pre-filled with the server the user was on, the whole text selected: copying takes exactly it.
        self.assertEqual(self.copied("ctrl+c"), self.server.url)
        idle = self.screenshot(main)
        self.assertEqual(idle.fraction_near(DANGER, 12), 0.0, "no message and no invalid field yet")
        self.keep_screenshot(main, "connect-idle")

        # From here on a file is present; failed attempts must leave it alone.
        sentinel = b'{"url":"https://sentinel.example.com/","note":1}'
        self.server_file.write_bytes(sentinel)

        # An empty field: typing over the selection removes it, Enter submits.
        self.key("BackSpace")
        self.key("Return")
        text = self.wait_page_text(main, ENTER_ADDRESS)
        self.assertLess(text.index(ENTER_ADDRESS), text.rindex("Connect"), "the message is above the button")
        self.assertNotIn("Connecting", text, "the page is idle again")
        self.assertGreater(self.danger_share(main), 0, "the field is marked invalid")
        self.assertEqual(self.read_server_file(), sentinel)

        # Plain http to a host that is not a loopback name.
        self.click(*self.field_centre(main))
        self.key("ctrl+a")
        self.type_text("http://chat.example.com")
        self.key("Return")
        text = self.wait_page_text(main, USE_HTTPS)
        self.assertNotIn(ENTER_ADDRESS, text)
        x, y, _, height = self.geometry(main)
        self.click(x + 12, y + height - 12)  # ends the page-wide selection before the picture
        self.keep_screenshot(main, "connect-error")
        self.assertEqual(self.read_server_file(), sentinel)

        # The test server, typed and sent with Enter.
        self.click(*self.field_centre(main))
        self.key("ctrl+a")
        self.type_text(self.server.origin)
        self.key("Return")
        self.assertEqual(self.server.wait_report(60)["href"], self.server.url + "channels/me")
        self.wait_server_page(main)
        wait_until(lambda: self.saved_url() == self.server.url, 30, "the choice to be saved")
        self.assertEqual(self.read_server_file(), json.dumps({"url": self.server.url}, separators=(",", ":")).encode())

        # The next start opens the saved server.
        client.terminate()
        self.assertEqual(client.wait(), 0)
        loads_before = self.channel_loads
        self.start_client()
        self.assertEqual(self.server.wait_report(60)["href"], self.server.url + "channels/me")
        self.assertGreater(self.channel_loads, loads_before)
        self.wait_server_page(self.wait_window("main"))
        self.assertTrue(self.server_file.exists())


    def test_escape_goes_back_and_quitting_from_the_connect_page_keeps_the_choice(self):
        self.choose_server(self.server.url)
        client = self.start_client()
        main = self.wait_window("main")
        self.wait_connect_page(main)  # the server's page asked for another server
        text = self.wait_page_text(main, "Back to 127.0.0.1:")
        self.assertIn(f"Back to 127.0.0.1:{self.server.port}", text)

        # Escape leads back to the server the window was on.
        self.key("Escape")
        self.wait_server_page(main)

        # "Change server…" again (the window's own menu), then quit from the connect page.
        self.press(main, "F10")
        time.sleep(0.5)
        self._x(["xdotool", "key", "Return"])
        self.wait_connect_page(main)
        client.terminate()
        self.assertEqual(client.wait(), 0)
        self.assertEqual(self.saved_url(), self.server.url)

        self.start_client()
        self.wait_server_page(self.wait_window("main"))

    def test_a_server_that_never_answers_can_be_cancelled_and_gives_up_in_time(self):
        silent = SilentServer().start()
        self.addCleanup(silent.stop)
        self.choose_server(self.server.url)
        self.start_client()
        main = self.wait_window("main")
        self.wait_connect_page(main)

        self.key("ctrl+a")
        self.type_text(silent.url)
        self.key("Return")
        text = self.wait_page_text(main, "Connecting")
        self.assertIn("Cancel", text)
        wait_until(lambda: silent.connections > 0, 30, "the silent server to be reached")

        # Cancel (Escape does what the button does): idle again, the choice as it was.
        self.key("Escape")
        text = self.wait_page_text(main, f"Back to 127.0.0.1:{self.server.port}")
        self.assertNotIn("Connecting", text)
        self.assertEqual(self.saved_url(), self.server.url)

        # Trying again and waiting: the connect page says it did not answer, with the way back.
        self.click(*self.field_above_button(main))
        self.key("Return")
        started = time.monotonic()
        text = wait_until(lambda: (t := self.page_text(main)) and DID_NOT_ANSWER in t and t, ANSWER_LIMIT + 30,
                          "the connect page to tell of the silent server")
        self.assertLess(time.monotonic() - started, ANSWER_LIMIT + 30)
        self.assertIn(silent.url.removeprefix("http://").rstrip("/"), text)
        self.assertIn(f"Back to 127.0.0.1:{self.server.port}", text)
        self.keep_screenshot(main, "connect-no-answer")
        self.assertEqual(self.saved_url(), self.server.url, "a server that never answered is not the choice")

    def connect_button(self, window):
        """The middle of the Connect button while it is idle."""
        x, y = self.button_top(window)
        return x, y + 20

    def wait_painted_connecting(self, window):
        """The page as painted while it connects: the Connect button faded, no long run of
        the brand colour left."""
        wait_until(lambda: self.screenshot(window).fraction_near(BRAND, 6) < 0.005, 10,
                   "the page to be painted connecting")

    def wait_painted_idle(self, window):
        # Within a few seconds, far short of the limit that would end the load anyway.
        def idle():
            shot = self.screenshot(window)
            return shot.fraction_near(BRAND, 6) > 0.005 and shot.fraction_near(CARD, 6) > 0.05
        wait_until(idle, 10, "the page to be painted idle again")

    # Known fault, not fixed yet: once the engine has begun loading the server in a process of
    # its own, the window's picture stays as it was after Cancel or Escape, although the page
    # itself is idle (its text says so), and even with the view hidden for a while.
    @unittest.expectedFailure
    def test_escape_and_cancel_while_connecting_from_a_servers_page_show_the_idle_page(self):
        silent = SilentServer().start()
        self.addCleanup(silent.stop)
        self.choose_server(self.server.url)
        before = self.read_server_file()
        self.start_client()
        main = self.wait_window("main")
        self.assertEqual(self.server.wait_report(60)["href"], self.server.url + "channels/me")
        self.wait_connect_page(main)  # the server's page asked for another server

        # Escape while the silent server is being reached: the window shows the idle page.
        cancel_at = self.connect_button(main)
        cancel_at = (cancel_at[0], cancel_at[1] + 52)  # the second button, just below
        self.key("ctrl+a")
        self.type_text(silent.url)
        self.key("Return")
        self.wait_painted_connecting(main)
        wait_until(lambda: silent.connections > 0, 30, "the silent server to be reached")
        self.key("Escape")
        self.wait_painted_idle(main)
        self.assertEqual(self.read_server_file(), before)

        # Back to the server, then "Change server…" from the window's own menu, and Cancel
        # clicked this time.
        self.key("Escape")
        self.wait_server_page(main)
        self.press(main, "F10")
        time.sleep(0.5)
        self._x(["xdotool", "key", "Return"])
        self.wait_connect_page(main)
        self.key("ctrl+a")
        self.type_text(silent.url)
        self.key("Return")
        self.wait_painted_connecting(main)
        self.click(*cancel_at)
        self.wait_painted_idle(main)
        text = self.wait_page_text(main, f"Back to 127.0.0.1:{self.server.port}")
        self.assertNotIn("Connecting", text)
        self.assertEqual(self.read_server_file(), before)

    def test_https_to_a_plain_http_server_says_so(self):
        self.choose_server(self.server.url)
        self.start_client()
        main = self.wait_window("main")
        self.wait_connect_page(main)
        self.key("ctrl+a")
        self.type_text(f"https://127.0.0.1:{self.server.port}")
        self.key("Return")
        text = self.wait_page_text(main, NOT_OVER_HTTPS)
        self.assertNotIn("certificate", text)
        self.assertEqual(self.saved_url(), self.server.url)


if __name__ == "__main__":
    unittest.main()
