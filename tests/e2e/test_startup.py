"""Start-up and lifecycle of the real client: windows, single instance, geometry, fatal start."""

import os
import subprocess
import time
import unittest

from harness import SCREEN, ClientTestCase, binary, wait_until
from local_server import Response, solid_page

PAGE_COLOUR = (0x2A, 0x9D, 0x8F)
PAGE_COLOUR_CSS = "#2a9d8f"
WINDOW_STATE_KEYS = ["width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible", "decorated",
                     "fullscreen"]

# Reports what the page sees once it has loaded.
LOADED_SCRIPT = """
<script>
report({page: "channels", href: location.href,
        marker: document.documentElement.dataset.desktopTitlebar || null});
</script>
"""

# A page that sets no colours, as a server's 404 page or a proxy's error page.
PLAIN_PAGE = """<!doctype html><title>Not found</title><h1>404 Not Found</h1>
<script>fetch("/report", {method: "POST", headers: {"Content-Type": "application/json"},
                          body: JSON.stringify({page: "plain"})});</script>"""


class StartupTest(ClientTestCase):
    def setUp(self):
        super().setUp()
        self.server.set_page("/channels/me", solid_page(PAGE_COLOUR_CSS, script=LOADED_SCRIPT))
        self.choose_server(self.server.url)

    def start_and_wait_main(self):
        client = self.start_client()
        main = self.wait_window("main")
        return client, main

    def test_main_window_shows_the_server_page(self):
        client, main = self.start_and_wait_main()
        self.assertEqual(self.title(main), "Velmo")
        report = self.server.wait_report(timeout=60)
        self.assertEqual(report["href"], self.server.url + "channels/me")
        self.assertTrue(report["marker"], "the title-bar marker is set on the server's page")
        # The launch window handed over and is gone.
        wait_until(lambda: not self.windows("updater"), 30, "the launch window to close")
        _, _, width, height = self.geometry(main)
        self.assertEqual((width, height), (1280, 800))

        # Real content on screen: the page's colour fills the window.
        def painted():
            return self.screenshot(main).fraction_near(PAGE_COLOUR) > 0.9
        wait_until(painted, 30, "the page to be painted in the main window")
        self.assertTrue(client.running())

    def test_launch_window_covers_a_slow_server_and_hands_over(self):
        page = solid_page(PAGE_COLOUR_CSS, script=LOADED_SCRIPT).encode()
        launch_on_screen_at_request = []

        def slow(request):
            launch_on_screen_at_request.append(bool(self.windows("updater", only_visible=True)))
            time.sleep(5)
            return Response(200, page)
        self.server.set_handler("/channels/me", slow)
        self.start_client()

        launch = self.wait_window("updater")
        self.assertEqual(self.title(launch), "Velmo")
        x, y, width, height = self.geometry(launch)
        self.assertEqual((width, height), (300, 340))
        self.assertLessEqual(abs(x + width / 2 - SCREEN[0] / 2), 2, "centred across")
        self.assertLessEqual(abs(y + height / 2 - SCREEN[1] / 2), 2, "centred down")
        # Motif hints: flags, functions, decorations. Functions "all but maximise" is 0x11.
        hints = self._x(["xprop", "-id", str(launch), "_MOTIF_WM_HINTS"]).stdout.partition("=")[2]
        _, functions, decorations = (int(value, 16) for value in hints.split(",")[:3])
        self.assertEqual(decorations, 0, "no window frame")
        self.assertEqual(functions, 0x11, "not maximisable")
        self.assertEqual(self.windows("main", only_visible=True), [], "the main window loads hidden")
        # The hidden main window's page started loading at once; the launch window came only
        # because the server was slow.
        wait_until(lambda: launch_on_screen_at_request, 30, "the main window's request")
        self.assertFalse(launch_on_screen_at_request[0], "the main window's request waited for the launch window")

        main = self.wait_window("main", timeout=30)
        self.server.wait_report(timeout=30)
        wait_until(lambda: not self.windows("updater"), 30, "the launch window to close")
        self.assertTrue(self.is_visible(main))

    def test_a_page_without_a_background_of_its_own_is_painted_white(self):
        # As a server's 404 page or a proxy's error page: black text, no colours set.
        self.server.set_page("/channels/me", PLAIN_PAGE)
        client, main = self.start_and_wait_main()
        self.assertEqual(self.server.wait_report(timeout=60)["page"], "plain")
        wait_until(lambda: self.screenshot(main).fraction_near((0xFF, 0xFF, 0xFF), 4) > 0.9, 30,
                   "the page on the engine's white")
        self.assertTrue(client.running())

    def test_close_hides_and_a_second_start_shows_the_window_again(self):
        client, main = self.start_and_wait_main()
        self.request_close(main)
        self.wait_hidden(main)
        time.sleep(1)
        self.assertTrue(client.running(), "closing the main window does not end the client")
        self.assertEqual(self.windows("main"), [main], "the hidden window still exists")

        second = self.second_start()
        self.assertEqual(second.returncode, 0, second.stderr)
        self.wait_visible(main)
        self.assertEqual(self.windows("main"), [main], "a second start opens no second main window")
        self.assertTrue(client.running())

    def test_quit_writes_the_geometry_and_the_next_start_restores_it(self):
        client, main = self.start_and_wait_main()
        # The launch window has handed over, so its geometry had its chance to be written.
        wait_until(lambda: not self.windows("updater"), 30, "the launch window to close")
        self.move_resize(main, 140, 110, 1000, 700)
        wait_until(lambda: self.geometry(main)[2:] == (1000, 700), 20, "the resize")
        time.sleep(0.5)
        before = self.geometry(main)

        client.terminate()
        self.assertEqual(client.wait(), 0)
        state = self.window_state()
        self.assertIsNotNone(state, ".window-state.json is written on exit")
        labels = [label for label, _ in state]
        self.assertEqual(labels, ["main"], "only the main window is remembered, never the launch window")
        record = state[0][1]
        self.assertEqual([key for key, _ in record], WINDOW_STATE_KEYS)
        values = dict(record)
        self.assertEqual((values["width"], values["height"]), (1000, 700))
        for key in ("x", "y", "prev_x", "prev_y", "width", "height"):
            self.assertIsInstance(values[key], int, key)
        for key in ("maximized", "visible", "decorated", "fullscreen"):
            self.assertIsInstance(values[key], bool, key)
        self.assertFalse(values["maximized"])
        self.assertFalse(values["fullscreen"])

        self.start_client()
        restored = self.wait_window("main")
        wait_until(lambda: self.geometry(restored) == before, 30,
                   f"the main window at {before} (now {self.geometry(restored)})")

    def test_sigint_also_exits_cleanly_through_the_same_path(self):
        client, _ = self.start_and_wait_main()
        client.interrupt()
        self.assertEqual(client.wait(), 0)
        self.assertIsNotNone(self.window_state())


class FatalStartTest(unittest.TestCase):
    def test_without_a_display_the_client_reports_and_fails(self):
        env = {key: value for key, value in os.environ.items() if key not in ("DISPLAY", "WAYLAND_DISPLAY")}
        result = subprocess.run([binary()], env=env, capture_output=True, text=True, timeout=60,
                                stdin=subprocess.DEVNULL)
        self.assertNotEqual(result.returncode, 0)
        first_line = result.stderr.strip().splitlines()[0]
        self.assertTrue(first_line.startswith("failed to start Velmo"), result.stderr)
        self.assertGreater(len(first_line), len("failed to start Velmo: "), "the reason follows")


if __name__ == "__main__":
    unittest.main()
