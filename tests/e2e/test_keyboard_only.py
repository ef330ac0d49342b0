"""The client with the keyboard alone: from the page about an unreachable server to the
connect page, a server typed and reached, then the page's context menu opened from the
keyboard (Shift+F10 and the Menu key) and closed with Escape, as the mouse's right click
opens it. Over the dark connect page the menu is dark too; over the server's page it keeps
the desktop's light look."""

import queue
import time

from harness import ClientTestCase, wait_until
from local_server import solid_page

SERVER_COLOUR = (0x2A, 0x9D, 0x8F)
BRAND = (0x4B, 0x55, 0xEC)
# The unreachable page's mark; the connect page has none of this colour.
DANGER = (0xF2, 0x72, 0x7A)
# The built-in pages' card colour, which menus over them take.
BUILT_IN_MENU = (0x23, 0x24, 0x28)
LIGHT_MENU = (0xFF, 0xFF, 0xFF)

MENU_SCRIPT = """
<script>
report({context: "loaded"});
addEventListener("contextmenu", () => report({context: "menu"}));
</script>
"""


class KeyboardOnlyTest(ClientTestCase):
    def next_report(self, context, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                report = self.server.wait_report(timeout=max(0.1, deadline - time.monotonic()))
            except queue.Empty:
                continue
            if report.get("context") == context:
                return report
        raise AssertionError(f"no {context!r} report within {timeout} s")

    def share(self, window, colour):
        return self.screenshot(window).fraction_near(colour, 16, 2)

    def test_from_an_unreachable_server_to_another_one_and_its_context_menu(self):
        self.server.set_page("/channels/me", solid_page("#2a9d8f", script=MENU_SCRIPT))
        self.choose_server("http://localhost:1")
        self.start_client()
        main = self.wait_window("main")
        wait_until(lambda: self.share(main, DANGER) > 0.0005, 30, "the unreachable-server page")

        # "Try again" has the focus; Tab reaches "Change server…".
        self.press(main, "Tab")
        self.press(main, "Return")
        wait_until(lambda: self.share(main, DANGER) == 0 and self.share(main, BRAND) > 0.001, 30,
                   "the connect page")

        # The field's menu over the dark page is dark.
        before = self.client_windows()
        self.press(main, "shift+F10")
        menu = self.wait_new_window(before)
        wait_until(lambda: self.screenshot(menu).fraction_near(BUILT_IN_MENU, 8) > 0.5, 10, "a dark menu")
        self.press(main, "Escape")
        wait_until(lambda: menu not in self.client_windows(), 10, "the menu to close")

        # The field has the focus; with its text selected, typing replaces it.
        self.press(main, "ctrl+a")
        self._x(["xdotool", "type", "--delay", "30", self.server.origin])
        self.press(main, "Return")
        self.next_report("loaded")
        wait_until(lambda: self.share(main, SERVER_COLOUR) > 0.99, 30, "the server's page")
        # The menu is small against the window: a few hundredths of a per cent.
        page = self.share(main, SERVER_COLOUR)

        for keys in ("shift+F10", "Menu"):
            with self.subTest(keys=keys):
                before = self.client_windows()
                self.press(main, keys)
                self.next_report("menu")
                wait_until(lambda: self.share(main, SERVER_COLOUR) < page - 0.001, 10, "the menu over the page")
                menu = self.wait_new_window(before)
                self.assertGreater(self.screenshot(menu).fraction_near(LIGHT_MENU), 0.5, "the desktop's light menu")
                self.press(main, "Escape")
                wait_until(lambda: self.share(main, SERVER_COLOUR) >= page, 10, "the menu to close")
