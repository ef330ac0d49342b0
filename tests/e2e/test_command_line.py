"""The command line: --version and --help answer without a display, an unknown option is
an error with status 2, and none of them reaches (or ends) a running copy. Where standard
error leads nowhere, the client's lines go to the journal under its identifier (a socket
of the test's own stands in for the journal inside a private mount namespace; needs root)."""

import os
import re
import socket
import subprocess
import unittest

from harness import ClientTestCase, binary
from local_server import solid_page

VERSION = os.environ.get("VELMO_VERSION", "0.3.6")

# Shows the test's folder, with its socket, as the journal's; standard error goes nowhere.
JOURNAL_SCRIPT = """
set -e
folder="$1"; shift
mount -t tmpfs tmpfs /run/systemd
mkdir /run/systemd/journal
mount --bind "$folder" /run/systemd/journal
exec "$@" 2>/dev/null
"""
# A client run from the build folder is no bundle, and a plain http server has no updates:
# its start-up update step ends with this line.
UPDATE_LINE = "startup update failed: "


def journal_fields(datagram):
    """The fields of one message in the journal's native protocol (text values only)."""
    return dict(line.split("=", 1) for line in datagram.decode(errors="replace").splitlines() if "=" in line)


class CommandLineTest(ClientTestCase):
    def without_display(self):
        return {name: value for name, value in self.env.items() if name not in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}

    def test_version_and_help_need_no_display(self):
        version = subprocess.run([binary(), "--version"], env=self.without_display(), capture_output=True, text=True,
                                 timeout=30)
        self.assertEqual((version.returncode, version.stdout, version.stderr), (0, f"Velmo {VERSION}\n", ""))
        shown = subprocess.run([binary(), "--help"], env=self.without_display(), capture_output=True, text=True,
                               timeout=30)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertRegex(shown.stdout, r"Usage:\n\s+velmo \[OPTION…\] \[LINK…\]")
        self.assertRegex(shown.stdout, r"--version\s+Print the version and exit")

    def test_a_bad_option_is_an_error_and_the_running_copy_carries_on(self):
        self.server.set_page("/channels/me", solid_page("#2a9d8f"))
        self.choose_server(self.server.url)
        client = self.start_client()
        main = self.wait_window("main")

        bad = self.second_start("--no-such-option")
        self.assertEqual(bad.returncode, 2)
        self.assertEqual(bad.stdout, "")
        self.assertIn("Unknown option --no-such-option", bad.stderr)
        self.assertIn('Run "velmo --help" to see the options.', bad.stderr)
        version = self.second_start("--version")
        self.assertEqual((version.returncode, version.stdout), (0, f"Velmo {VERSION}\n"))
        self.assertTrue(client.running())

        # The running copy still takes second starts.
        self.request_close(main)
        self.wait_hidden(main)
        again = self.second_start()
        self.assertEqual(again.returncode, 0, again.stderr)
        self.wait_visible(main)
        self.assertTrue(client.running())
        self.assertFalse(re.search(r"unexpected|critical", client.stderr_text(), re.IGNORECASE), client.stderr_text())

    @unittest.skipUnless(os.geteuid() == 0, "a private mount namespace needs root")
    def test_without_a_reader_on_standard_error_the_lines_go_to_the_journal_as_velmo(self):
        folder = self._root / "journal"
        folder.mkdir()
        journal = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.addCleanup(journal.close)
        journal.bind(str(folder / "socket"))
        journal.settimeout(60)
        self.server.set_page("/channels/me", solid_page("#2a9d8f"))
        self.choose_server(self.server.url)
        client = self.start_client("--mount", "sh", "-c", JOURNAL_SCRIPT, "sh", str(folder), binary(),
                                   program="unshare")
        while True:
            fields = journal_fields(journal.recv(65536))
            if fields.get("MESSAGE", "").startswith(UPDATE_LINE):
                break
        self.assertEqual(fields["SYSLOG_IDENTIFIER"], "velmo")
        self.assertEqual(fields["PRIORITY"], "4")
        self.assertEqual(client.stderr_text(), "")
        self.assertTrue(client.running())
