"""Signing in through the browser with the real client: the server page starts the sign-in,
the browser (a recorder here) is sent to /desktop-login, and velmo:// links come back the
way the desktop delivers them (gio open, through the D-Bus activatable launcher entry) or
as the arguments of a second start."""

import os
import pathlib
import re
import signal
import subprocess
import time
import urllib.parse

from harness import ClientTestCase, binary, wait_until
from local_server import solid_page

PACKAGING = pathlib.Path(__file__).resolve().parents[2] / "packaging"
IDENTIFIER = "chat.velmo.client"
CODE = "one-time_Code_0123456789"
# Long enough for a link handled on arrival to have loaded its page.
SETTLE_SECONDS = 3

# The server's web application: starts a browser sign-in as soon as it has loaded.
BEGIN_SCRIPT = """
<script>
window.__velmo.invoke("begin_browser_login").then(
  (value) => report({page: location.pathname, href: location.href, begin: "ok", value: value}),
  (error) => report({page: location.pathname, href: location.href, begin: "failed", error: String(error)}));
</script>
"""


class SignInTest(ClientTestCase):
    bus_services = True

    def setUp(self):
        super().setUp()
        self.server.set_page("/channels/me", solid_page("#2a9d8f", script=BEGIN_SCRIPT))
        self.server.set_page("/desktop-auth", solid_page("#e9c46a", script=BEGIN_SCRIPT))
        self.choose_server(self.server.url)
        self.record_default_handler()
        self.install_launcher()

    def install_launcher(self):
        """The packaged launcher entry and D-Bus service file, installed into the test's XDG
        data folder, with the client reachable as "velmo" on the PATH."""
        bin_dir = self.home / "bin"
        bin_dir.mkdir()
        (bin_dir / "velmo").symlink_to(binary())
        self.env["PATH"] = f"{bin_dir}{os.pathsep}{self.env['PATH']}"
        applications = self.data_dir / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        entry = (PACKAGING / f"{IDENTIFIER}.desktop").read_text()
        self.assertIn("DBusActivatable=true", entry)
        self.assertIn("x-scheme-handler/velmo;", entry)
        (applications / f"{IDENTIFIER}.desktop").write_text(entry)
        # What the package system's update-desktop-database makes of the entry's MimeType.
        (applications / "mimeinfo.cache").write_text(f"[MIME Cache]\nx-scheme-handler/velmo={IDENTIFIER}.desktop;\n")
        service = (PACKAGING / f"{IDENTIFIER}.service.in").read_text()
        service = service.replace("@VELMO_INSTALLED_BINARY@", str(bin_dir / "velmo"))
        (self.data_dir / "dbus-1" / "services" / f"{IDENTIFIER}.service").write_text(service)

    # ---- steps ----

    def wait_begun(self, page):
        """The report of a page whose begin_browser_login call resolved with null."""
        report = self.server.wait_report(timeout=60)
        self.assertEqual(report["page"], page, report)
        self.assertEqual(report["begin"], "ok", report)
        self.assertIsNone(report["value"])
        return report

    def sign_in_state(self, number):
        """The state token of the number-th sign-in page the browser was sent to (from 1)."""
        def sent():
            pages = [address for address in self.opened() if "/desktop-login" in address]
            return pages if len(pages) >= number else None
        address = wait_until(sent, 30, f"the browser to open sign-in page {number}")[number - 1]
        match = re.fullmatch(re.escape(self.server.origin) + r"/desktop-login\?state=([0-9a-f]{48})", address)
        self.assertIsNotNone(match, address)
        return match.group(1)

    def gio_open(self, link):
        result = subprocess.run(["gio", "open", link], env=self.env, capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)

    def auth_requests(self):
        return [path for _, path in self.server.requests if path == "/desktop-auth"]

    def hide(self, main):
        self.request_close(main)
        self.wait_hidden(main)

    def assert_nothing_happens(self, main, auth_count):
        time.sleep(SETTLE_SECONDS)
        self.assertFalse(self.is_visible(main), "the main window stays hidden")
        self.assertEqual(len(self.auth_requests()), auth_count, "no completion page was loaded")

    def expect_completion(self, state, previous_auth_count):
        """The main window loaded the completion page with the link's code and state."""
        report = self.wait_begun("/desktop-auth")
        self.assertEqual(urllib.parse.urlsplit(report["href"]).query, f"code={CODE}&state={state}")
        self.assertEqual(len(self.auth_requests()), previous_auth_count + 1)

    # ---- tests ----

    def test_links_opened_by_the_desktop_complete_the_sign_in_once(self):
        client = self.start_client()
        main = self.wait_window("main")
        self.wait_begun("/channels/me")
        state = self.sign_in_state(1)
        self.hide(main)

        # A link with a malformed code leaves the pending sign-in for the right one.
        self.gio_open(f"velmo://auth?code=short&state={state}")
        self.assert_nothing_happens(main, 0)

        link = f"velmo://auth?code={CODE}&state={state}"
        self.gio_open(link)
        self.expect_completion(state, 0)
        self.wait_visible(main)
        self.assertEqual(self.windows("main"), [main], "no second main window")
        # The completion page starts the next sign-in, as this test's server does.
        next_state = self.sign_in_state(2)
        self.assertNotEqual(next_state, state)

        # The same link again does nothing.
        self.hide(main)
        self.gio_open(link)
        self.assert_nothing_happens(main, 1)

        # A link with a wrong state does nothing and spends the pending sign-in.
        self.gio_open(f"velmo://auth?code={CODE}&state={'0' * 48}")
        self.assert_nothing_happens(main, 1)
        self.gio_open(f"velmo://auth?code={CODE}&state={next_state}")
        self.assert_nothing_happens(main, 1)
        self.assertTrue(client.running())
        self.assertEqual(len(self.opened()), 2, "each sign-in opened the browser once")

    def test_second_start_hands_its_link_over_and_always_shows_the_window(self):
        client = self.start_client()
        main = self.wait_window("main")
        self.wait_begun("/channels/me")
        state = self.sign_in_state(1)
        self.hide(main)

        link = f"velmo://auth?code={CODE}&state={state}"
        # An argument that is not a link is passed over (an unknown option would end the start).
        second = self.second_start("not-a-link", link)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.expect_completion(state, 0)
        self.wait_visible(main)

        # Rejected now (already used), yet the window comes forward.
        self.hide(main)
        second = self.second_start(link)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.wait_visible(main)
        time.sleep(SETTLE_SECONDS)
        self.assertEqual(len(self.auth_requests()), 1)

        # Without arguments: shown again, and no new main window.
        self.hide(main)
        second = self.second_start()
        self.assertEqual(second.returncode, 0, second.stderr)
        self.wait_visible(main)
        self.assertEqual(self.windows("main"), [main])
        self.assertTrue(client.running())

    def test_the_desktop_starts_the_client_through_d_bus_when_it_is_not_running(self):
        # The bus starts activatable services with its own environment plus what it is told.
        session = {name: self.env[name] for name in ("DISPLAY", "GDK_BACKEND", "NO_AT_BRIDGE", "HOME",
                                                      "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                                                      "XDG_RUNTIME_DIR", "PATH", "LANG")}
        result = subprocess.run(["dbus-update-activation-environment", *(f"{k}={v}" for k, v in session.items())],
                                env=self.env, capture_output=True, text=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)

        # A link of an earlier run: the client starts and drops it, as nothing is pending.
        self.gio_open(f"velmo://auth?code={CODE}&state={'a' * 48}")
        self.addCleanup(self.stop_activated_client)
        main = self.wait_window("main", timeout=90)
        self.wait_begun("/channels/me")
        # The window manager may be busy with the new window for a moment; then there is one.
        self.assertEqual(wait_until(lambda: self.windows("main"), message="the main window listed"), [main])
        self.assertEqual(self.auth_requests(), [])
        command_line = pathlib.Path(f"/proc/{self.bus_name_owner()}/cmdline").read_bytes().split(b"\0")
        self.assertIn(b"--gapplication-service", command_line, "started by the bus from the service file")

    # ---- helpers ----

    def bus_name_owner(self):
        """The process id of the owner of the client's bus name, or None."""
        import dbus
        bus = dbus.bus.BusConnection(self.bus_address)
        try:
            return int(bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                         "GetConnectionUnixProcessID", "s", (IDENTIFIER,)))
        except dbus.DBusException:
            return None
        finally:
            bus.close()

    def stop_activated_client(self):
        """Ends the client that the bus started (a child of the bus, not of the test) by its id."""
        pid = self.bus_name_owner()
        if pid is None:
            return
        os.kill(pid, signal.SIGTERM)

        def ended():
            try:
                return pathlib.Path(f"/proc/{pid}/stat").read_text().split()[2] == "Z"
            except FileNotFoundError:
                return True
        wait_until(ended, 30, "the activated client to end")
