"""The main window takes the focus whenever it is brought forward: at start-up, from the
tray, by a second start and by the desktop's reopen request, also from behind another
program's window. The window manager's _NET_ACTIVE_WINDOW is the judge."""

import unittest

from gi.repository import GLib

from desktop_host import DesktopHost
from harness import ClientTestCase, wait_until
from local_server import solid_page

IDENTIFIER_PATH = "/chat/velmo/client"


class FocusTest(DesktopHost, ClientTestCase):
    def setUp(self):
        super().setUp()
        self.server.set_page("/channels/me", solid_page("#8ab17d"))
        self.choose_server(self.server.url)
        self.client = self.start_client()
        self.service = self.next_event(self.tray_host_lines, "registered")["service"]
        self.main = self.wait_window("main")

    def ways_of_showing(self):
        return {
            "the tray": lambda: self.item_call(self.service, "Activate"),
            "a second start": lambda: self.assertEqual(self.second_start().returncode, 0),
            "the reopen request": lambda: self.call("chat.velmo.client", IDENTIFIER_PATH,
                                                    "org.freedesktop.Application", "Activate",
                                                    GLib.Variant("(a{sv})", ({},))),
        }

    def test_the_main_window_is_active_after_start_up_and_after_each_way_of_showing_it(self):
        self.wait_active(self.main, timeout=30)
        self.start_process(["xmessage", "-geometry", "+300+300", "in front"])
        other = wait_until(lambda: self.windows_named("xmessage"), 30, "another program's window")[0]
        for way, show in self.ways_of_showing().items():
            for hidden in (True, False):
                with self.subTest(way=way, hidden=hidden):
                    if hidden:
                        self.request_close(self.main)
                        self.wait_hidden(self.main)
                    self.press(other, "shift")  # the user works in the other window
                    self.wait_active(other, timeout=10)
                    show()
                    self.wait_visible(self.main)
                    self.wait_active(self.main, timeout=10)
        self.assertTrue(self.client.running())


if __name__ == "__main__":
    unittest.main()
