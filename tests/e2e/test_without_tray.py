"""The client on a desktop that shows no tray (no StatusNotifierItem host on the bus):
closing the main window ends the client through the normal exit, Ctrl+Q quits from every
window, and F10 opens the tray menu's items in the main window. A host that joins later
makes closing hide the window again; one that leaves takes that back. The connect page
names F10 for changing servers later, and a start in the background shows the main window,
since nothing else could."""

import time
import unittest

from desktop_host import DesktopHost
from harness import ClientTestCase, wait_until
from local_server import Response, solid_page

PAGE_COLOUR_CSS = "#e76f51"
# Menus over the built-in pages take the pages' card colour; over the server's pages they
# keep the desktop's look, light here.
BUILT_IN_MENU = (0x23, 0x24, 0x28)
LIGHT_MENU = (0xFF, 0xFF, 0xFF)


class WithoutTrayTest(DesktopHost, ClientTestCase):
    tray_host = False

    def setUp(self):
        super().setUp()
        self.server.set_page("/channels/me", solid_page(PAGE_COLOUR_CSS))
        self.choose_server(self.server.url)

    def start_and_wait_main(self):
        client = self.start_client()
        main = self.wait_window("main")
        wait_until(lambda: not self.windows("updater"), 30, "the launch window to close")
        return client, main

    def test_closing_the_main_window_quits_and_writes_its_geometry(self):
        client, main = self.start_and_wait_main()
        self.move_resize(main, 150, 120, 1000, 700)
        wait_until(lambda: self.geometry(main)[2:] == (1000, 700), 20, "the resize")
        time.sleep(0.5)

        self.request_close(main)
        self.assertEqual(client.wait(timeout=30), 0)
        state = self.window_state()
        self.assertIsNotNone(state, ".window-state.json is written on the way out")
        self.assertEqual([label for label, _ in state], ["main"])
        values = dict(state[0][1])
        self.assertEqual((values["width"], values["height"]), (1000, 700))

    def test_a_host_that_joins_brings_hiding_back_and_one_that_leaves_takes_it_away(self):
        lines = self.start_watcher("watcher-without-host")
        client, main = self.start_and_wait_main()
        self.next_event(lines, "asked")  # a watcher, but no host yet

        host = self.register_host()
        self.next_event(lines, "asked")
        time.sleep(0.5)  # the answer is on its way to the client
        self.request_close(main)
        self.wait_hidden(main)
        time.sleep(0.5)
        self.assertTrue(client.running(), "with a tray host, closing only hides the window")

        host.close_sync()
        self.next_event(lines, "host-unregistered")
        self.next_event(lines, "asked")
        time.sleep(0.5)
        second = self.second_start()
        self.assertEqual(second.returncode, 0, second.stderr)
        self.wait_visible(main)
        self.request_close(main)
        self.assertEqual(client.wait(timeout=30), 0)

    def test_ctrl_q_quits_from_the_launch_window_and_from_the_main_window(self):
        page = solid_page(PAGE_COLOUR_CSS).encode()

        def slow(request):
            time.sleep(5)
            return Response(200, page)
        self.server.set_handler("/channels/me", slow)
        client = self.start_client()
        launch = self.wait_window("updater")
        self.press(launch, "ctrl+q")
        self.assertEqual(client.wait(timeout=30), 0)

        self.server.set_page("/channels/me", solid_page(PAGE_COLOUR_CSS))
        client, main = self.start_and_wait_main()
        self.press(main, "ctrl+q")
        self.assertEqual(client.wait(timeout=30), 0)
        self.assertIsNotNone(self.window_state())

    def test_f10_offers_the_tray_menu_in_the_main_window(self):
        client, main = self.start_and_wait_main()

        # The menu opens on its first item, "Change server…": the connect page, which names
        # F10 rather than a tray icon for changing servers later.
        menu = self.open_window_menu(main)
        self.assertGreater(self.screenshot(menu).fraction_near(LIGHT_MENU), 0.5, "the desktop's light menu")
        self._x(["xdotool", "key", "Return"])
        text = wait_until(lambda: (t := self.page_text(main)) and "F10" in t and t, 30, "the hint naming F10")
        self.assertNotIn("tray icon", text)
        self.assertTrue(self.is_visible(main))
        self.assertTrue(client.running())

        # Over the dark connect page the menu is dark; its last item is "Quit Velmo".
        menu = self.open_window_menu(main)
        self.assertGreater(self.screenshot(menu).fraction_near(BUILT_IN_MENU, 8), 0.5, "a dark menu")
        self._x(["xdotool", "key", "End", "Return"])
        self.assertEqual(client.wait(timeout=30), 0)


    def open_window_menu(self, main):
        before = self.client_windows()
        self.press(main, "F10")
        menu = self.wait_new_window(before)
        time.sleep(0.5)  # drawn
        return menu

    def test_a_start_in_the_background_shows_the_main_window(self):
        client = self.start_client("--background")
        main = self.wait_window("main")
        self.assertTrue(self.is_visible(main))
        self.assertTrue(client.running())


if __name__ == "__main__":
    unittest.main()
