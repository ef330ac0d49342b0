"""The client run from its self-contained bundle: the bundle made by the packaging script
and unpacked in a temporary folder works on its own, and a second start from it still
hands over to the running copy."""

import json
import os
import pathlib
import platform
import subprocess
import tarfile

from harness import ClientTestCase, binary, wait_until
from local_server import REPORT_SCRIPT, solid_page

SOURCE = pathlib.Path(__file__).resolve().parents[2]
VERSION_PAGE = REPORT_SCRIPT + """<script>
window.__velmo.invoke("app_version").then(v => report({version: v}), e => report({error: String(e)}));
</script>"""


class BundleTest(ClientTestCase):
    def make_bundle(self):
        """Packs the built client as a release does and unpacks it under the fixture's folder."""
        built = pathlib.Path(binary())
        archive = self.home / f"velmo-linux-{platform.machine()}.tar.gz"
        subprocess.run([SOURCE / "packaging" / "make-bundle.sh", archive, self.home / "stage", "0.0.0-test",
                        "chat.velmo.client", SOURCE, built, built.parent / "webext" / "libvelmo_webext.so"],
                       check=True, capture_output=True)
        with tarfile.open(archive) as tar:
            self.assertEqual({member.name.split("/")[0] for member in tar.getmembers()}, {"velmo"})
        (self.home / "apps").mkdir()
        subprocess.run(["tar", "-C", self.home / "apps", "-xzf", archive], check=True)
        return self.home / "apps" / "velmo"

    def test_the_unpacked_bundle_runs_on_its_own_and_a_second_start_hands_over(self):
        bundle = self.make_bundle()
        marker = json.loads((bundle / "velmo-bundle.json").read_text())
        self.assertEqual(marker, {"identifier": "chat.velmo.client", "version": "0.0.0-test"})
        self.server.set_page("/channels/me", solid_page("#2a9d8f", script=VERSION_PAGE))
        self.choose_server(self.server.url)

        client = self.start_client(program=bundle / "velmo")
        main = self.wait_window("main")
        self.assertEqual(pathlib.Path(os.readlink(f"/proc/{client.pid}/exe")), bundle / "velmo")
        # The page bridge answers, so the web-process extension came from the bundle.
        report = self.server.wait_report(timeout=60)
        self.assertIn("version", report, report)

        self.request_close(main)
        self.wait_hidden(main)
        second = self.second_start(program=bundle / "velmo")
        self.assertEqual(second.returncode, 0, second.stderr)
        self.wait_visible(main)
        self.assertEqual(self.windows("main"), [main], "a second start opens no second main window")
        self.assertTrue(client.running())
