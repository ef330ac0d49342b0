"""The page for an unreachable server: a server whose name does not resolve, one that
refuses connections, one whose certificate is not trusted, one that accepts connections and
never answers, and an address on a port the engine keeps closed each get the client's own
page, with its reason (for a certificate: its names, dates and fingerprint and what to
do, and no way to trust it), instead of the engine's or an empty window; the main
window is handed over as after any finished load, "Try again" tries the server at once (a
try that fails again says so), the page tries again by itself on a growing interval and
loads the server once it is back, F5 and Ctrl+R reload the server's page, and "Change
server…" shows the connect page, keeping the choice."""

import os
import pathlib
import subprocess
import sys
import time

from harness import ClientTestCase, wait_until
from local_server import SilentServer, TestServer, solid_page

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "net"))
from https_server import make_certificates  # noqa: E402

SURFACE = (0x1A, 0x1B, 0x1F)
BRAND = (0x4B, 0x55, 0xEC)
# The page's mark; the connect page has none of this colour.
DANGER = (0xF2, 0x72, 0x7A)
SERVER_COLOUR = (0x2A, 0x9D, 0x8F)
# The start-up task waits this long for the main window's first load before it shows it anyway.
HAND_OVER_WAIT = 8
# How long the client waits for a server's first answer before it gives up on the load.
ANSWER_LIMIT = 30
SCREENSHOT_DIR_NAME = "e2e-screenshots"


class UnreachableServerTest(ClientTestCase):
    def save_screenshot(self, window, name):
        """Kept in the build folder for a person to look at the page."""
        folder = pathlib.Path(os.environ.get("VELMO_BUILD_DIR", self._root)) / SCREENSHOT_DIR_NAME
        folder.mkdir(parents=True, exist_ok=True)
        self.screenshot(window).save(folder / f"{name}.ppm")

    def shows_unreachable_page(self, window):
        shot = self.screenshot(window)
        return shot.fraction_near(DANGER, 16, 2) > 0.0005 and shot.fraction_near(BRAND, 16, 2) > 0.001

    def start_and_time_the_hand_over(self):
        """Starts the client; the main window once it is shown and the seconds it took from
        the launch window's first sight."""
        client = self.start_client()
        launch = wait_until(lambda: self.windows("updater", only_visible=True) or self.windows("main", True),
                            message="the launch window")
        seen = time.monotonic()
        main = self.wait_window("main")
        return client, main, time.monotonic() - seen, launch

    def test_a_server_name_that_does_not_resolve(self):
        self.choose_server("https://velmo-server.invalid")
        client, main, waited, _ = self.start_and_time_the_hand_over()
        self.assertLess(waited, HAND_OVER_WAIT, "the page counts as the finished load the hand-over waits for")
        wait_until(lambda: self.shows_unreachable_page(main), 30, "the unreachable-server page")
        self.save_screenshot(main, "unreachable-name-not-resolved")

        # "Change server…" is the second button: the connect page; the choice stays until
        # another server connects.
        self.press(main, "Tab")
        self.press(main, "Return")
        wait_until(lambda: not self.shows_unreachable_page(main) and
                   self.screenshot(main).fraction_near(BRAND, 16, 2) > 0.001, 30, "the connect page")
        self.assertEqual(self.screenshot(main).fraction_near(DANGER, 16, 2), 0.0)
        self.assertIn("velmo-server.invalid", (self.app_config_dir / "server.json").read_text())
        self.assertTrue(client.running())

    def test_a_server_whose_certificate_is_not_trusted(self):
        make_certificates(self.home)
        untrusted = TestServer(tls=(self.home / "untrusted.pem", self.home / "untrusted.key")).start()
        self.addCleanup(untrusted.stop)
        untrusted.set_page("/channels/me", solid_page("#2a9d8f"))
        self.choose_server(untrusted.url)
        client, main, waited, _ = self.start_and_time_the_hand_over()
        self.assertLess(waited, HAND_OVER_WAIT)
        wait_until(lambda: self.shows_unreachable_page(main), 30, "the unreachable-server page")
        self.save_screenshot(main, "unreachable-certificate")
        self.assertFalse(untrusted.requested("/channels/me"), "nothing is asked of a server that is not trusted")

        # The page names what the user and the administrator need to check the certificate,
        # and offers no way to trust it.
        fingerprint = subprocess.run(["openssl", "x509", "-in", self.home / "untrusted.pem", "-noout",
                                      "-fingerprint", "-sha256"], check=True, capture_output=True, text=True)
        def certificate_told():
            text = self.page_text(main)
            return text if "SHA-256 fingerprint" in text else None
        text = wait_until(certificate_told, 30, "the certificate's details")
        self.assertIn(fingerprint.stdout.strip().partition("=")[2], text)
        self.assertIn("It was issued by an authority that this computer does not trust.", text)
        self.assertRegex(text, r"Issued to\s+CN=127\.0\.0\.1")
        self.assertRegex(text, r"Issued by\s+CN=127\.0\.0\.1")
        self.assertRegex(text, r"Valid from\s+\d{4}-\d\d-\d\d \d\d:\d\d UTC")
        self.assertRegex(text, r"Valid until\s+\d{4}-\d\d-\d\d \d\d:\d\d UTC")
        self.assertIn("/etc/velmo/policies.json", text)
        self.assertNotIn("Trust", text)
        self.assertTrue(client.running())

    def test_a_server_that_refuses_connections_until_it_is_back(self):
        self.server.set_page("/channels/me", solid_page("#2a9d8f"))
        port = self.server.port
        self.server.stop()
        self.choose_server(f"http://127.0.0.1:{port}")
        client, main, waited, _ = self.start_and_time_the_hand_over()
        self.assertLess(waited, HAND_OVER_WAIT)
        wait_until(lambda: self.shows_unreachable_page(main), 30, "the unreachable-server page")
        self.save_screenshot(main, "unreachable-refused")

        # "Try again" while it is still down: the page says the try ended the same way, and
        # when it tries next by itself.
        self.press(main, "Return")
        def tried_again():
            text = self.page_text(main)
            return text if "Tried again" in text else None
        text = wait_until(tried_again, 30, "the result of the try")
        self.assertRegex(text, r"Trying again by itself in \d+ s\.")

        # The server comes back; the page loads it by itself, once.
        self.server.start(port)
        wait_until(lambda: self.screenshot(main).fraction_near(SERVER_COLOUR) > 0.9, 90, "the server's page")
        time.sleep(1)
        self.assertEqual([r for r in self.server.requests if r[1] == "/channels/me"], [("GET", "/channels/me")])

        # F5 and Ctrl+R reload the page, as in a browser.
        for keys, loads in (("F5", 2), ("ctrl+r", 3)):
            self.press(main, keys)
            wait_until(lambda: len([r for r in self.server.requests if r[1] == "/channels/me"]) == loads, 30,
                       f"the reload by {keys}")
        self.assertTrue(client.running())

    def test_a_server_that_accepts_and_never_answers(self):
        silent = SilentServer().start()
        self.addCleanup(silent.stop)
        self.choose_server(silent.url)
        client, main, _, _ = self.start_and_time_the_hand_over()
        started = time.monotonic()
        wait_until(lambda: self.shows_unreachable_page(main), ANSWER_LIMIT + 30, "the page about the silent server")
        self.save_screenshot(main, "unreachable-no-answer")
        self.assertGreater(silent.connections, 0, "the server was reached")
        self.assertLess(time.monotonic() - started, ANSWER_LIMIT + 30)
        self.assertTrue(client.running())

    def test_a_port_the_engine_keeps_closed(self):
        self.choose_server("http://localhost:1")
        client, main, waited, _ = self.start_and_time_the_hand_over()
        self.assertLess(waited, HAND_OVER_WAIT)
        wait_until(lambda: self.shows_unreachable_page(main), 30, "the unreachable-server page")
        self.save_screenshot(main, "unreachable-restricted-port")
        self.assertTrue(client.running())
