"""The web processes run in the engine's sandbox: a mount namespace of their own in which
the user's files are not there to read."""

import json
import os
import time
import unittest

from harness import ClientTestCase, binary, wait_until
from local_server import REPORT_SCRIPT, solid_page

# Starts the client where bwrap cannot make a sandbox: in a mount namespace of its own in
# which /usr/bin/bwrap is a program that always fails.
WITHOUT_BWRAP = """#!/bin/sh
mount --bind /bin/false /usr/bin/bwrap && exec "$@"
"""

PAGE = REPORT_SCRIPT + """<script>
fetch(SECRET_URL).then(r => r.text()).then(
    text => report({context: "fetch", outcome: "read", text}),
    error => report({context: "fetch", outcome: "refused"}));
</script>
"""
WEB_PROCESS = "WebKitWebProces"  # the kernel keeps 15 characters of a process's name


def descendants(root):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                parent = int(stat.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
        children.setdefault(parent, []).append(int(entry))
    found, waiting = [], [root]
    while waiting:
        for child in children.get(waiting.pop(), []):
            found.append(child)
            waiting.append(child)
    return found


def name_of(pid):
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().strip()
    except OSError:
        return ""


class SandboxTest(ClientTestCase):
    def test_web_processes_cannot_see_the_users_files(self):
        secret = self.home / "secret-notes.txt"
        secret.write_text("not for web pages")
        page = PAGE.replace("SECRET_URL", json.dumps(secret.as_uri()))
        self.server.set_page("/channels/me", "<!doctype html><html><body>" + page + "</body></html>")
        self.choose_server(self.server.url)
        client = self.start_client()
        self.assertEqual(self.server.wait_report(timeout=60), {"context": "fetch", "outcome": "refused"})

        web_processes = wait_until(
            lambda: [pid for pid in descendants(client.process.pid) if name_of(pid) == WEB_PROCESS],
            message="a web process")
        client_namespace = os.readlink(f"/proc/{client.process.pid}/ns/mnt")
        checked = 0
        for pid in web_processes:
            with self.subTest(pid=pid):
                try:
                    namespace = os.readlink(f"/proc/{pid}/ns/mnt")
                except FileNotFoundError:
                    namespace = None
                sees_secret = os.path.exists(f"/proc/{pid}/root{secret}")
                sees_usr = os.path.exists(f"/proc/{pid}/root/usr")
                # The launch window's web process ends with its window, maybe while it is read.
                if namespace is None or not os.path.exists(f"/proc/{pid}"):
                    continue
                self.assertNotEqual(namespace, client_namespace)
                self.assertFalse(sees_secret)
                self.assertTrue(sees_usr, "the process's root is readable")
                checked += 1
        self.assertGreater(checked, 0, "no web process stayed to be checked")
        self.assertNotIn("without a sandbox", client.stderr_text())

    def start_without_bwrap(self, *options):
        wrapper = self.home / "without-bwrap.sh"
        wrapper.write_text(WITHOUT_BWRAP)
        wrapper.chmod(0o755)
        self.server.set_page("/channels/me", solid_page("#2a9d8f", script="<script>report({context: 'up'})</script>"))
        self.choose_server(self.server.url)
        return self.start_client("--mount", str(wrapper), binary(), *options, program="/usr/bin/unshare")

    def test_where_the_sandbox_cannot_start_no_page_of_the_server_loads(self):
        client = self.start_without_bwrap()
        self.wait_window("main")
        wait_until(lambda: "without a sandbox" in client.stderr_text(), message="the line on standard error")
        lines = [line for line in client.stderr_text().splitlines() if "without a sandbox" in line]
        self.assertEqual(lines, ["web pages run without a sandbox: bwrap cannot create namespaces here "
                                 "(user namespaces may be switched off)"])
        # The window shows the client's own page naming the reason; the server hears nothing.
        time.sleep(3)
        self.assertFalse(self.server.requested("/channels/me"))
        self.assertTrue(client.running())

    def test_the_user_may_choose_to_run_without_the_sandbox(self):
        client = self.start_without_bwrap("--without-sandbox")
        self.assertEqual(self.server.wait_report(timeout=60), {"context": "up"})
        wait_until(lambda: "--without-sandbox" in client.stderr_text(), message="the warning")


if __name__ == "__main__":
    unittest.main()
