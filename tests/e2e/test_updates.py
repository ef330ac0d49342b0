"""Self-updates with the real client: an old bundle (0.3.6) unpacked in a temporary folder,
a local HTTPS server playing the Velmo server (its landing page and the update manifest and
archive, published with scripts/publish-release and the test key), and a newer bundle built
from the same sources as 0.3.7 (newer_build.py).

The client trusts the test authority only inside a private mount namespace in which the
system's authority bundle is replaced by one that includes it, or in which an administrator's
policy file names it (needs root; skipped otherwise).
The client under test must be built with the test key (scripts/test.sh does so).
"""

import base64
import glob
import html
import json
import os
import pathlib
import queue
import shutil
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import newer_build
from desktop_host import DesktopHost
from harness import ClientTestCase, binary, wait_until
from local_server import REPORT_SCRIPT, Response, TestServer, solid_page
from policy_overlay import ORG_AUTHORITY, system_bundle_only, with_policy

SOURCE = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE / "tests" / "net"))
from https_server import make_certificates, trust_bundle  # noqa: E402

OLD_VERSION = "0.3.6"
NEW_VERSION = newer_build.NEWER_VERSION
IDENTIFIER = "chat.velmo.client"
DOWNLOADS = "/downloads/desktop/"
MANIFEST_PATH = DOWNLOADS + "latest.json"
FAILURE_PREFIX = "startup update failed: "
SCREENSHOT_DIR_NAME = "e2e-screenshots"
LAUNCH_BACKGROUND = (0x1b, 0x1c, 0x22)
FILLER = "filler"
FILLER_SIZE = 128 * 1000 * 1000
TRUSTING = 'mount --bind "$0" /etc/ssl/certs/ca-certificates.crt && exec "$@"'

# Every load of the landing page reports the version of the client that shows it.
VERSION_PAGE = REPORT_SCRIPT + """<script>
window.__velmo.invoke("app_version").then(v => report({version: v}), e => report({error: String(e)}));
</script>"""


class UpdatesTest(DesktopHost, ClientTestCase):
    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise unittest.SkipTest("needs root for a private mount namespace")
        if not newer_build.built_with_test_key():
            raise unittest.SkipTest("the client was not configured with the test key: "
                                    "-DVELMO_UPDATER_PUBLIC_KEY=$(base64 -w0 tests/data/update-test-key/test-only.pub)")
        cls.folder = pathlib.Path(tempfile.mkdtemp(prefix="velmo-updates-"))
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        make_certificates(cls.folder)
        cls.trust = trust_bundle(cls.folder)
        cls.newer_archive = newer_build.build_newer_bundle()
        cls.older_archive = cls.folder / f"velmo-{OLD_VERSION}.tar.gz"
        built = pathlib.Path(binary())
        subprocess.run([SOURCE / "packaging" / "make-bundle.sh", cls.older_archive, cls.folder / "stage",
                        OLD_VERSION, IDENTIFIER, SOURCE, built, built.parent / "webext" / "libvelmo_webext.so"],
                       check=True, capture_output=True)

    def setUp(self):
        super().setUp()
        self.server = TestServer(tls=(self.folder / "server.pem", self.folder / "server.key")).start()
        self.addCleanup(self.server.stop)
        self.server.set_page("/channels/me", solid_page("#2a9d8f", script=VERSION_PAGE))
        self.choose_server(self.server.url)
        self.apps = self.home / "apps"
        self.apps.mkdir()
        subprocess.run(["tar", "-C", self.apps, "-xzf", self.older_archive], check=True)
        self.bundle = self.apps / "velmo"
        self.serve_manifest(None)
        self.archive_sent = threading.Event()

    # ---- the server's side ----

    def publish(self, archive=None):
        """Publishes the newer bundle as an administrator does; the manifest as written."""
        published = self.home / "published"
        subprocess.run([SOURCE / "scripts" / "publish-release", archive or self.newer_archive,
                        "--key", newer_build.TEST_SECRET_KEY, "--server", self.server.url, "--into", published],
                       check=True, capture_output=True)
        manifest = json.loads((published / "latest.json").read_text())
        for entry in manifest["platforms"].values():
            self.assertTrue(entry["url"].startswith(self.server.origin + DOWNLOADS), entry)
            name = entry["url"].rsplit("/", 1)[1]
            self.serve_archive(DOWNLOADS + name, (published / name).read_bytes())
        return manifest

    def serve_manifest(self, manifest, delay=0, gate=None):
        """The manifest (a dict), or no update (204) for None; answered after delay seconds,
        or once gate (an Event) is set but within the client's 8 s."""
        def answer(request):
            if gate:
                gate.wait(timeout=6)
            time.sleep(delay)
            if manifest is None:
                return Response(204)
            return Response(200, json.dumps(manifest).encode(), "application/json")
        self.server.set_handler(MANIFEST_PATH, answer)

    def serve_archive(self, path, data, pace=None):
        """Serves the archive at path (piece by piece with pace); archive_sent is set once it went out."""
        def answer(request):
            return Response(200, data, "application/octet-stream", pace=pace, sent=self.archive_sent.set)
        self.server.set_handler(path, answer)
        self.archive_path = path
        self.archive_data = data

    def requests_of(self, path):
        return sum(1 for _, p in self.server.requests if p == path)

    # ---- the client's side ----

    def start_bundled_client(self):
        """The old bundle's program, trusting the test authority."""
        return self.start_client("--mount", "--propagation", "private", "sh", "-c", TRUSTING, self.trust,
                                 self.bundle / "velmo", program="unshare")

    def wait_version(self, version, timeout=60):
        """Waits for the landing page of a client of this version; the versions reported before."""
        seen = []
        deadline = time.monotonic() + timeout
        while True:
            try:
                report = self.server.wait_report(timeout=max(0.1, deadline - time.monotonic()))
            except queue.Empty:
                raise AssertionError(f"no page of version {version} within {timeout} s; seen {seen}")
            self.assertIn("version", report, report)
            if report["version"] == version:
                return seen
            seen.append(report["version"])

    def assert_runs_the_new_bundle(self, client):
        exe = pathlib.Path(f"/proc/{client.pid}/exe")
        self.assertEqual(pathlib.Path(os.readlink(exe)), self.bundle / "velmo")
        self.assertEqual(os.stat(exe).st_ino, os.stat(self.bundle / "velmo").st_ino)
        self.assertEqual(self.marker_version(), NEW_VERSION)
        # The installation's scratch folder is gone, and the old bundle once the new program
        # has come as far as its set-up; the installations' lock stays.
        wait_until(lambda: sorted(p.name for p in self.apps.iterdir()) == [".velmo.lock", "velmo"], 10,
                   "the previous bundle to be removed")

    def staged_version(self):
        return json.loads((self.apps / ".velmo.staged" / "velmo-bundle.json").read_text())["version"]

    def marker_version(self):
        return json.loads((self.bundle / "velmo-bundle.json").read_text())["version"]

    def failure_lines(self, client):
        return [line for line in client.stderr_text().splitlines() if line.startswith(FAILURE_PREFIX)]

    def keep_screenshots(self, window, stop, taken):
        """Screenshots of the launch window until stop is set or the window is gone, each
        named by what the server had done by then: checking, downloading or installing.
        taken gets (phase, painted) for each; painted_page is set once the page shows."""
        folder = pathlib.Path(os.environ.get("VELMO_BUILD_DIR", self.home)) / SCREENSHOT_DIR_NAME
        folder.mkdir(parents=True, exist_ok=True)
        for old in folder.glob("updates-*.ppm"):
            old.unlink()
        while not stop.is_set():
            if self.archive_sent.is_set():
                phase = "installing"
            elif self.server.requested(self.archive_path):
                phase = "downloading"
            else:
                phase = "checking"
            try:
                shot = self.screenshot(window)
            except Exception:  # the window went away with the restart
                return
            painted = shot.fraction_near(LAUNCH_BACKGROUND) > 0.3
            if painted:
                self.painted_page.set()
            shot.save(folder / f"updates-{len(taken):02}-{phase}.ppm")
            taken.append((phase, painted))

    # ---- tests ----

    def with_filler(self):
        """The newer bundle plus a large file, so that installing it takes long enough to be seen."""
        stage = self.home / "filled"
        stage.mkdir()
        subprocess.run(["tar", "-C", stage, "-xzf", self.newer_archive], check=True)
        with open(stage / "velmo" / FILLER, "wb") as filler:
            filler.truncate(FILLER_SIZE)
        archive = stage / self.newer_archive.name
        subprocess.run(["tar", "-C", stage, "--owner=0", "--group=0", "-czf", archive, "velmo"], check=True)
        return archive

    def test_a_newer_version_is_downloaded_installed_and_restarted_into(self):
        manifest = self.publish(self.with_filler())
        self.assertEqual(manifest["version"], NEW_VERSION)
        # The manifest answers once the launch page shows (within the 8 s bound) and the
        # archive trickles in over about 5 s, so that the launch window is seen checking and
        # downloading; the filler makes installing take a moment.
        self.painted_page = threading.Event()
        self.serve_manifest(manifest, delay=0.5, gate=self.painted_page)
        self.serve_archive(self.archive_path, self.archive_data, pace=(len(self.archive_data) // 50 + 1, 0.1))

        client = self.start_bundled_client()
        launch = self.wait_window("updater", timeout=30)
        stop = threading.Event()
        taken = []
        shooter = threading.Thread(target=self.keep_screenshots, args=(launch, stop, taken), daemon=True)
        shooter.start()
        seen = self.wait_version(NEW_VERSION, timeout=90)
        stop.set()
        shooter.join(timeout=30)

        self.assertTrue(set(seen) <= {OLD_VERSION}, seen)
        self.assert_runs_the_new_bundle(client)
        self.assertEqual((self.bundle / FILLER).stat().st_size, FILLER_SIZE)
        self.assertEqual(self.failure_lines(client), [])
        # The page is painted by then (its first paint may take seconds on a busy machine).
        self.assertIn(("downloading", True), taken)
        # The restarted client finds itself up to date: one download only.
        main = self.wait_window("main")
        self.assertEqual(self.requests_of(self.archive_path), 1)
        self.assertGreaterEqual(self.requests_of(MANIFEST_PATH), 2)
        wait_until(lambda: not self.windows("updater", only_visible=True), 10, "the launch window to close")

        self.request_close(main)
        self.wait_hidden(main)
        second = self.second_start(program=self.bundle / "velmo")
        self.assertEqual(second.returncode, 0, second.stderr)
        self.wait_visible(main)
        self.assertEqual(self.windows("main"), [main], "a second start opens no second main window")
        self.assertTrue(client.running())

    def test_without_an_update_the_main_window_shows_once_the_page_has_loaded(self):
        client = self.start_bundled_client()
        self.assertEqual(self.server.wait_report(timeout=60), {"version": OLD_VERSION})
        loaded = time.monotonic()
        self.wait_window("main", timeout=10)
        self.assertLess(time.monotonic() - loaded, 4, "the main window waits no longer than its page")
        wait_until(lambda: not self.windows("updater", only_visible=True), 10, "the launch window to close")
        # The landing page and the manifest come from the same https server.
        self.assertEqual(self.requests_of("/channels/me"), 1)
        self.assertEqual(self.requests_of(MANIFEST_PATH), 1)
        self.assertEqual(self.failure_lines(client), [])
        self.assertEqual(self.marker_version(), OLD_VERSION)

    def test_an_authority_the_policy_names_certifies_the_page_and_the_manifest_and_verbose_tells_the_check(self):
        # The system's own store knows nothing of the test authority.
        policy = json.dumps({"certificates": [ORG_AUTHORITY]})
        program, *rest = with_policy(self.home, policy, system_bundle_only(self.home), self.folder / "ca.pem")
        client = self.start_client(*rest, self.bundle / "velmo", "--verbose", program=program)
        self.assertEqual(self.server.wait_report(timeout=60), {"version": OLD_VERSION})
        endpoint = self.server.url + MANIFEST_PATH[1:]
        told = "update check: the server has no version to offer"
        wait_until(lambda: told in client.stderr_text(), 30, "the end of the update check")
        lines = client.stderr_text().splitlines()
        self.assertLess(lines.index(f"update check: asking {endpoint} for the newest version"), lines.index(told))
        self.assertEqual(self.requests_of(MANIFEST_PATH), 1)
        self.assertEqual(self.failure_lines(client), [])

    def test_a_bad_signature_installs_nothing(self):
        manifest = self.publish()
        other = self.home / "other" / self.newer_archive.name
        other.parent.mkdir()
        other.write_bytes(b"not the archive")
        wrong = self.publish_signature_of(other)
        for entry in manifest["platforms"].values():
            entry["signature"] = wrong
        self.serve_manifest(manifest)

        client = self.start_bundled_client()
        self.wait_window("main")
        self.assertEqual(self.failure_lines(client), [FAILURE_PREFIX + "The signature verification failed"])
        self.assertEqual(self.requests_of(self.archive_path), 1)
        self.assertEqual(self.marker_version(), OLD_VERSION)
        self.assertEqual(sorted(p.name for p in self.apps.iterdir()), ["velmo"])
        self.assertEqual(self.server.wait_report(timeout=30), {"version": OLD_VERSION})

    def test_a_signed_bundle_whose_program_does_not_start_here_installs_nothing(self):
        # As a release built against newer libraries than this computer's: the loader gives up.
        stage = self.home / "broken"
        stage.mkdir()
        subprocess.run(["tar", "-C", stage, "-xzf", self.newer_archive], check=True)
        missing = "velmo: error while loading shared libraries: libicuuc.so.99: cannot open shared object file"
        (stage / "velmo" / "velmo").write_text(
            f"#!/bin/sh\n# {newer_build.test_key()}\necho '{missing}' >&2\nexit 127\n")
        archive = stage / self.newer_archive.name
        subprocess.run(["tar", "-C", stage, "--owner=0", "--group=0", "-czf", archive, "velmo"], check=True)
        self.serve_manifest(self.publish(archive))

        client = self.start_bundled_client()
        self.wait_window("main")
        self.assertEqual(self.failure_lines(client),
                         [FAILURE_PREFIX + "The update does not start on this computer: it ended with status 127: "
                          + missing])
        self.assertEqual(self.marker_version(), OLD_VERSION)
        self.assertEqual(self.server.wait_report(timeout=30), {"version": OLD_VERSION})
        self.assertTrue(client.running())
        self.assertEqual(sorted(p.name for p in self.apps.iterdir()), [".velmo.lock", "velmo"])

    def publish_signature_of(self, archive):
        """A signature with the test key, in the manifest's form, of another file."""
        subprocess.run(["minisign", "-S", "-s", newer_build.TEST_SECRET_KEY, "-m", archive,
                        "-t", f"version:{NEW_VERSION}"], check=True, capture_output=True)
        return base64.b64encode(archive.with_name(archive.name + ".minisig").read_bytes()).decode("ascii")

    def test_a_manifest_slower_than_eight_seconds_is_given_up(self):
        self.serve_manifest(self.publish(), delay=9)
        started = time.monotonic()
        client = self.start_bundled_client()
        self.wait_window("main", timeout=30)
        self.assertGreater(time.monotonic() - started, 7.5)
        lines = wait_until(lambda: self.failure_lines(client), 10, "the failure line")
        self.assertEqual(len(lines), 1, lines)
        self.assertRegex(lines[0], r"^startup update failed: Timeout was reached: Operation timed out after 8\d\d\d "
                                   r"milliseconds with 0 bytes received$")
        self.assertFalse(self.server.requested(self.archive_path))
        self.assertEqual(self.marker_version(), OLD_VERSION)

    def test_the_tray_checks_for_updates_and_restarts_into_the_ready_one(self):
        self.start_notification_daemon()
        lines = self.start_watcher()
        client = self.start_bundled_client()
        service = self.next_event(lines, "registered")["service"]
        self.wait_window("main")
        self.assertEqual(self.server.wait_report(timeout=30), {"version": OLD_VERSION})

        menu_path, items = self.menu_items(service)
        check = self.item_labelled(items, "Check for updates\u2026")
        self.choose_menu_item(service, menu_path, check)
        shown = wait_until(self.notifications, 30, "the up-to-date notification")
        self.assertEqual([(args[3], args[4]) for args in shown],
                         [("You're up to date", f"This is the latest version ({OLD_VERSION}).")])

        self.serve_manifest(self.publish())
        self.choose_menu_item(service, menu_path, check)
        shown = wait_until(lambda: len(self.notifications()) >= 2 and self.notifications(), 60,
                           "the ready notification")
        # The stand-in daemon renders body markup, so the client escapes the body for it; the
        # user reads the unescaped text.
        self.assertEqual((shown[1][3], html.unescape(shown[1][4])), (
            f"Velmo {NEW_VERSION} is ready",
            "Click \"Update available\" at the top of the app, or restart it, to update."))
        _, items = self.menu_items(service)
        restart = self.item_labelled(items, "Restart to update")
        self.assertTrue(dict(items)[restart].get("enabled", True))
        # Staged beside the running client, whose own files stay as they are until it restarts.
        self.assertEqual(self.marker_version(), OLD_VERSION)
        self.assertEqual(self.staged_version(), NEW_VERSION)

        self.choose_menu_item(service, menu_path, restart)
        self.wait_version(NEW_VERSION, timeout=60)
        self.assert_runs_the_new_bundle(client)
        self.assertEqual(self.requests_of(self.archive_path), 1)

    def test_a_trickling_download_lets_the_main_window_show_and_the_update_waits_in_the_tray(self):
        self.start_notification_daemon()
        lines = self.start_watcher()
        self.serve_manifest(self.publish())
        # About a minute for the archive, far beyond the launch window's patience.
        self.serve_archive(self.archive_path, self.archive_data, pace=(len(self.archive_data) // 60 + 1, 1.0))
        client = self.start_bundled_client()
        service = self.next_event(lines, "registered")["service"]
        self.wait_window("main", timeout=45)
        self.assertFalse(self.archive_sent.is_set(), "the main window shows while the archive still arrives")
        # The archive arrives into a file without a name in a folder only the user may open.
        downloads = self.app_cache_dir / "updates"
        self.assertEqual(stat.S_IMODE(downloads.stat().st_mode), 0o700)
        self.assertEqual(list(downloads.iterdir()), [])
        held = self.files_held_in(downloads)
        self.assertTrue(held and all(target.endswith(" (deleted)") for target in held), held)
        self.assertEqual(self.server.wait_report(timeout=30), {"version": OLD_VERSION})
        wait_until(lambda: not self.windows("updater", only_visible=True), 10, "the launch window to close")

        shown = wait_until(self.notifications, 120, "the ready notification")
        self.assertEqual(shown[0][3], f"Velmo {NEW_VERSION} is ready")
        _, items = self.menu_items(service)
        restart = self.item_labelled(items, "Restart to update")
        self.assertTrue(dict(items)[restart].get("enabled", True))
        self.assertTrue(client.running(), "no restart behind the user's back")
        self.assertEqual(self.marker_version(), OLD_VERSION)
        self.assertEqual(self.staged_version(), NEW_VERSION)
        self.assertEqual(self.failure_lines(client), [])

        # Quitting moves the staged bundle into place: the next start runs the new version.
        menu_path, items = self.menu_items(service)
        self.choose_menu_item(service, menu_path, self.item_labelled(items, "Quit Velmo"))
        wait_until(lambda: not client.running(), 30, "the client to end")
        self.assertEqual(self.marker_version(), NEW_VERSION)
        self.assertFalse(self.bundle.with_name(".velmo.staged").exists())

    def files_held_in(self, folder):
        """What the open descriptors of this machine's processes name inside the folder."""
        held = []
        for entry in glob.glob("/proc/[0-9]*/fd/*"):
            try:
                target = os.readlink(entry)
            except OSError:
                continue
            if target.startswith(f"{folder}/"):
                held.append(target)
        return held

    def item_labelled(self, items, label):
        found = [item_id for item_id, props in items if props.get("label") == label]
        self.assertEqual(len(found), 1, items)
        return found[0]


if __name__ == "__main__":
    unittest.main()
