"""The page bridge in the real client: which page may call which command and window
operation, and that the caller is the document the engine knows, not what a page claims."""

import json
import os
import queue
import unittest
from pathlib import Path
from urllib.parse import quote

from harness import ClientTestCase, wait_until
from local_server import REPORT_SCRIPT, TestServer

# The command table as the build wrote it out.
TABLE = json.loads((Path(os.environ["VELMO_BUILD_DIR"]) / "tests" / "commands.json").read_text())
COMMANDS = [entry["name"] for entry in TABLE]
SERVER_COMMANDS = {entry["name"] for entry in TABLE
                   if {"server_integration", "server_page"} & set(entry["callers"])}
WINDOW_OPERATIONS = ["isMaximized", "toggleMaximize", "minimize"]

# Probes every command and reports "allowed" or "refused" for each. Commands that take
# arguments get none, so that an allowed call stops at its arguments and changes nothing.
# change_server is probed only where it is refused (it would take the page away).
PROBE = """
async function probe(bridge, commands) {
  const results = {};
  for (const command of commands) {
    try { await bridge.invoke(command, {}); results[command] = "allowed"; }
    catch (error) { results[command] = error === `Command ${command} not allowed by ACL` ? "refused" : "allowed"; }
  }
  for (const operation of %s) {
    try { await bridge[operation](); results[operation] = "allowed"; }
    catch (error) { results[operation] = error === `Window operation ${operation} not allowed by ACL` ? "refused" : String(error); }
  }
  return results;
}
""" % json.dumps(WINDOW_OPERATIONS)

SERVER_PAGE = REPORT_SCRIPT + "<script>" + PROBE + """
const safe = %s;
const all = %s;
(async () => {
  report({context: "server", results: await probe(window.__velmo, safe)});
  report({context: "version", value: await window.__velmo.invoke("app_version")});
  const blank = document.createElement("iframe");
  document.body.appendChild(blank);
  report({context: "about", results: await probe(blank.contentWindow.__velmo, all)});
  window.addEventListener("message", (event) => report(event.data));
  const data = document.createElement("iframe");
  data.src = "data:text/html," + encodeURIComponent("<script>" + probe.toString() +
      "probe(window.__velmo, " + JSON.stringify(all) + ").then(r => parent.postMessage({context: 'data', results: r}, '*'))</" + "script>");
  document.body.appendChild(data);
  const other = document.createElement("iframe");
  other.src = OTHER_PAGE;
  document.body.appendChild(other);
})();
</script>
"""

OTHER_PAGE = REPORT_SCRIPT + "<script>" + PROBE + """
probe(window.__velmo, %s).then(results => report({context: "other", results}));
</script>
"""

RACE_PAGE = REPORT_SCRIPT + """<script>
report({context: "ready", bridge: typeof window.__velmo});
const changing = window.__velmo.invoke("change_server");
const connecting = window.__velmo.invoke("connect", {url: TARGET});
connecting.then(() => "resolved", (error) => error).then((outcome) =>
    fetch("/report", {method: "POST", keepalive: true, body: JSON.stringify({context: "race", outcome})}));
</script>
"""


def expected(context, command):
    if context in ("about", "data", "other"):
        return "refused"
    return "allowed" if command in SERVER_COMMANDS or command in WINDOW_OPERATIONS else "refused"


class BridgeTest(ClientTestCase):
    def reports(self, count, timeout=60):
        found = {}
        while len(found) < count:
            report = self.server.wait_report(timeout=timeout)
            found[report["context"]] = report
        return found

    def test_commands_and_window_operations_by_page(self):
        safe = [c for c in COMMANDS if c != "change_server"]
        other_url = self.server.url.replace("127.0.0.1", "localhost") + "other"
        page = SERVER_PAGE % (json.dumps(safe), json.dumps(COMMANDS))
        page = page.replace("OTHER_PAGE", json.dumps(other_url))
        self.server.set_page("/channels/me", "<!doctype html><html><body>" + page + "</body></html>")
        self.server.set_page("/other", "<!doctype html><html><body>" + OTHER_PAGE % json.dumps(COMMANDS) +
                             "</body></html>")
        self.choose_server(self.server.url)
        self.start_client()
        # The frame of another origin is never loaded: the window keeps to its server, so
        # that page never gets a bridge at all.
        reports = self.reports(4)

        self.assertEqual(reports["version"]["value"], "0.3.6")
        for context in ("server", "about", "data"):
            results = reports[context]["results"]
            for name, outcome in results.items():
                with self.subTest(context=context, name=name):
                    self.assertEqual(outcome, expected(context, name))
        self.assertNotIn("change_server", reports["server"]["results"])
        self.assertEqual(set(reports["about"]["results"]), set(COMMANDS) | set(WINDOW_OPERATIONS))

    def test_a_page_that_changes_server_cannot_connect(self):
        target = TestServer().start()
        self.addCleanup(target.stop)
        page = RACE_PAGE.replace("TARGET", json.dumps(target.url))
        self.server.set_page("/channels/me", "<!doctype html><html><body>" + page + "</body></html>")
        self.choose_server(self.server.url)
        self.start_client()
        # The two reports travel on separate requests and may arrive in either order; the
        # page may also be taken away before the second leaves.
        reports = {}
        try:
            while "race" not in reports:
                report = self.server.wait_report(timeout=30 if reports else 60)
                reports[report["context"]] = report
        except queue.Empty:
            pass
        self.assertTrue(reports, "the page loaded and reported")
        if "ready" in reports:
            self.assertEqual(reports["ready"]["bridge"], "object")
        self.assertIn("race", reports, "the page reported how its connect call ended")
        self.assertEqual(reports["race"]["outcome"], "Command connect not allowed by ACL")
        self.assertEqual(target.requests, [])
        saved = json.loads((self.app_config_dir / "server.json").read_text()) \
            if (self.app_config_dir / "server.json").exists() else {}
        self.assertNotEqual(saved.get("url"), target.url)


if __name__ == "__main__":
    unittest.main()
