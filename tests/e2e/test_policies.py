"""The administrator's policy file in the real client. The file is shown to the client
only inside a private mount namespace, in which /etc is overlaid with a folder holding
velmo/policies.json and the system's authority bundle plus a test authority, which the
local https server's certificate comes from (needs root; skipped otherwise); the machine's
/etc is never touched. Where the policy names the test authority itself, the system's
bundle stays as it is."""

import json
import os
import pathlib
import sys
import unittest

from desktop_host import DesktopHost
from harness import ClientTestCase, binary, wait_until
from local_server import REPORT_SCRIPT, TestServer, solid_page
from policy_overlay import ORG_AUTHORITY, system_bundle_only, with_policy

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "net"))
from https_server import make_certificates, trust_bundle  # noqa: E402

MANIFEST_PATH = "/downloads/desktop/latest.json"
LOCKED = "Your organisation has set the server for this computer; it cannot be changed here."
IGNORED_PREFIX = "the policy file /etc/velmo/policies.json is ignored: "
# A client run from the build folder is no bundle: its start-up update step ends with this
# line, which tells that the step ran at all.
UPDATE_STEP_LINE = "startup update failed: "

# The server's page: says where it is, then tries to change the server as its menu would.
SERVER_PAGE = REPORT_SCRIPT + """
<script>
report({context: "loaded", href: location.href}).then(() =>
  window.__velmo.invoke("change_server").then(() => "changed", (error) => String(error))
).then((outcome) => report({context: "change", outcome}));
</script>
"""


@unittest.skipUnless(os.geteuid() == 0, "a private mount namespace needs root")
class PolicyTest(DesktopHost, ClientTestCase):
    def setUp(self):
        super().setUp()
        make_certificates(self.home)
        self.bundle = trust_bundle(self.home)
        # The updater asks https servers only.
        self.server = TestServer(tls=(self.home / "server.pem", self.home / "server.key")).start()
        self.addCleanup(self.server.stop)
        self.server.set_page("/channels/me", solid_page("#264653", script=SERVER_PAGE))

    def with_policy(self, text, bundle=None, authority=None):
        """The command that runs program under the policy text; [program, *arguments]."""
        return with_policy(self.home, text, bundle or self.bundle, authority)

    def start_with_policy(self, text, *arguments, bundle=None, authority=None):
        program, *rest = self.with_policy(text, bundle, authority)
        return self.start_client(*rest, binary(), *arguments, program=program)

    def tray_labels(self):
        service = self.next_event(self.start_watcher(), "registered")["service"]
        _, items = self.menu_items(service)
        return [props.get("label") for _, props in items if props.get("type") != "separator"]

    def wait_reports(self, count):
        found = {}
        while len(found) < count:
            report = self.server.wait_report(timeout=60)
            found[report["context"]] = report
        return found

    def test_a_preset_server_opens_without_a_choice_and_updates_can_be_turned_off(self):
        policy = {"servers": [self.server.url], "updates": "off"}
        client = self.start_with_policy(json.dumps(policy))
        # The page's own try to change the server leaves it for the connect page, which
        # may cut its report short: the tray tells that the server is not locked.
        reports = self.wait_reports(1)
        self.assertEqual(reports["loaded"]["href"], self.server.url + "channels/me")
        wait_until(lambda: not self.windows("updater"), 30, "the launch window to close")
        self.assertEqual(self.tray_labels(), ["Open Velmo", "Change server\u2026", "Quit Velmo"])
        self.assertFalse(self.server.requested(MANIFEST_PATH))
        self.assertNotIn(UPDATE_STEP_LINE, client.stderr_text(), "no update step runs")
        self.assertFalse((self.app_config_dir / "server.json").exists())
        self.assertTrue(client.running())

    def test_locked_servers_overrule_the_users_choice_hide_the_items_and_refuse_the_commands(self):
        self.choose_server("https://own.example.com/")
        saved = (self.app_config_dir / "server.json").read_text()
        self.start_with_policy(json.dumps({"servers": [self.server.url], "lock_servers": True}))
        reports = self.wait_reports(2)
        self.assertEqual(reports["loaded"]["href"], self.server.url + "channels/me")
        self.assertIn(LOCKED, reports["change"]["outcome"])
        self.assertEqual(self.tray_labels(),
                         ["Open Velmo", "Check for updates\u2026", "No update waiting", "Quit Velmo"])
        self.assertEqual((self.app_config_dir / "server.json").read_text(), saved)

    def test_a_malformed_policy_is_told_once_and_ignored(self):
        self.start_notification_daemon()
        self.choose_server(self.server.url)
        client = self.start_with_policy('{"servers": "not a list", "lock_servers": true}')
        self.wait_reports(1)
        self.assertIn("Change server\u2026", self.tray_labels(), "the servers are not locked")
        (shown,) = wait_until(self.notifications, 30, "the notification")
        self.assertEqual(shown[3], "Your organisation's settings are ignored")
        self.assertIn("must be a list of server addresses", shown[4])
        # As if absent: the start-up update step runs as before.
        wait_until(lambda: UPDATE_STEP_LINE in client.stderr_text(), 30, "the start-up update step")
        lines = [line for line in client.stderr_text().splitlines() if line.startswith(IGNORED_PREFIX)]
        self.assertEqual(lines, [IGNORED_PREFIX + "\"servers\" must be a list of server addresses"])

    def test_an_organisations_authority_in_the_policy_certifies_a_server_the_system_does_not_trust(self):
        # The system's own store knows nothing of the test authority; the policy names it.
        policy = {"servers": [self.server.url], "lock_servers": True, "certificates": [ORG_AUTHORITY]}
        client = self.start_with_policy(json.dumps(policy), bundle=system_bundle_only(self.home),
                                        authority=self.home / "ca.pem")
        reports = self.wait_reports(2)
        self.assertEqual(reports["loaded"]["href"], self.server.url + "channels/me")
        self.assertIn(LOCKED, reports["change"]["outcome"])
        self.assertTrue(client.running())

    def test_policies_prints_the_policy_in_force(self):
        policy = {"servers": ["chat.example.org"], "lock_servers": True, "updates": "off",
                  "certificates": ["/etc/ssl/org-ca.pem"]}
        program, *rest = self.with_policy(json.dumps(policy))
        shown = self.second_start(*rest, binary(), "--policies", program=program)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        first, _, body = shown.stdout.partition("\n")
        self.assertEqual(first, "The policy in force, from /etc/velmo/policies.json:")
        self.assertEqual(json.loads(body), {**policy, "servers": ["https://chat.example.org/"]})

        broken = self.with_policy("[]")
        shown = self.second_start(*broken[1:], binary(), "--policies", program=broken[0])
        self.assertEqual(shown.returncode, 1)
        self.assertEqual(shown.stdout, IGNORED_PREFIX + "it must be one JSON object\n")

        # An authority anyone but the administrator could change would certify servers for
        # every user of the computer.
        open_authority = self.home / "ca.pem"
        refused = self.with_policy(json.dumps({"certificates": [str(open_authority)]}))
        shown = self.second_start(*refused[1:], binary(), "--policies", program=refused[0])
        self.assertEqual(shown.returncode, 1)
        self.assertRegex(shown.stdout, "^" + IGNORED_PREFIX + "/.* can be changed by users other than the administrator\n$")

        self.assertEqual(self.second_start("--policies").stdout,
                         "No policy is in force (/etc/velmo/policies.json fixes nothing).\n")


if __name__ == "__main__":
    unittest.main()
