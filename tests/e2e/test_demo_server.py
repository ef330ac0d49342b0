"""The demo server plays a Velmo server: its page, driven with the keyboard in the real
client, sends a notification with a picture (seen by the test's notification daemon) and
sets the badge (seen on the bus), and its sign-in and download paths answer."""

import pathlib
import subprocess
import sys
import urllib.error
import urllib.request

from desktop_host import APP_URI, DesktopHost
from harness import ClientTestCase, wait_until

SOURCE = pathlib.Path(__file__).resolve().parents[2]
SURFACE = (0x1A, 0x1B, 0x1F)


class DemoServerTest(DesktopHost, ClientTestCase):
    def start_demo_server(self):
        downloads = self.home / "downloads"
        downloads.mkdir()
        (downloads / "latest.json").write_text('{"version": "0.3.7"}')
        process = self.start_process([sys.executable, SOURCE / "scripts" / "demo-server", "--port", "0",
                                      "--downloads", downloads], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        return process.stdout.readline().decode().strip()

    def test_the_demo_page_drives_the_notification_and_the_badge(self):
        address = self.start_demo_server()
        self.assertRegex(address, r"^http://127\.0\.0\.1:\d+$")
        with urllib.request.urlopen(f"{address}/downloads/desktop/latest.json", timeout=10) as answer:
            self.assertEqual(answer.read(), b'{"version": "0.3.7"}')
        with urllib.request.urlopen(f"{address}/desktop-login?state=abc", timeout=10) as answer:
            self.assertIn(b"velmo://auth?code=", answer.read())
        with self.assertRaises(urllib.error.HTTPError):
            urllib.request.urlopen(f"{address}/desktop-auth?code=never-handed-out&state=abc", timeout=10)

        self.start_notification_daemon()
        lines = self.start_watcher()
        self.choose_server(address)
        self.start_client()
        main = self.wait_window("main")
        wait_until(lambda: self.screenshot(main).fraction_near(SURFACE) > 0.5, 60, "the demo page")

        # The first button has the focus: a notification with a picture.
        self.press(main, "Return")
        shown = wait_until(self.notifications, 30, "the notification")
        self.assertEqual(shown[0][3], "Ada Lovelace")
        self.assertEqual(shown[0][4], "Are we still on for lunch?")
        picture = pathlib.Path(shown[0][6]["image-path"])
        self.assertEqual(picture.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")

        # The next one sets the badge to the count beside it.
        self.press(main, "Tab")
        self.press(main, "Return")
        update = self.events(lines, "signal", member="Update", timeout=30)[0]
        self.assertEqual(update["args"], [APP_URI, {"count": 3, "count-visible": True}])
