"""The launch window's page as built (updater.html, updater.css, updater.js from the build
folder) rendering a table of start-up records in the engine the client uses. A stand-in for
the shell's bridge answers the page's polls with the records one by one and, at each next
poll, notes what the page shows."""

import json
import os
import pathlib
import subprocess
import unittest

from harness import ClientTestCase

NBSP = "\u00a0"
CHECKING = ("Checking for updates\u2026", NBSP)

# Runs in a small WebKit program; prints what the page showed before each poll, as JSON.
RENDERER = r'''
import json, sys
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2

page, records = sys.argv[1], sys.stdin.read()
BRIDGE = """
(() => {
  const records = %s;
  const shown = [];
  let polls = 0;
  const look = () => {
    const bar = document.getElementById("bar");
    return {status: document.getElementById("status").textContent,
            detail: document.getElementById("detail").textContent,
            indeterminate: bar.hasAttribute("data-indeterminate"),
            width: document.getElementById("fill").style.width,
            value: bar.getAttribute("aria-valuenow")};
  };
  window.__velmo = {invoke(command) {
    shown.push(look());
    if (command !== "startup_status" || polls === records.length) {
      window.webkit.messageHandlers.done.postMessage(JSON.stringify({command, shown}));
      return new Promise(() => {});
    }
    const record = records[polls++];
    return record === "fail" ? Promise.reject("the window is closing") : Promise.resolve(record);
  }};
})();
""" % records

manager = WebKit2.UserContentManager()
manager.add_script(WebKit2.UserScript(BRIDGE, WebKit2.UserContentInjectedFrames.TOP_FRAME,
                                      WebKit2.UserScriptInjectionTime.START, None, None))
outcome = {}

def done(manager, result):
    outcome["value"] = result.get_js_value().to_string()
    Gtk.main_quit()

def give_up():
    Gtk.main_quit()
    return False

manager.connect("script-message-received::done", done)
manager.register_script_message_handler("done")
view = WebKit2.WebView.new_with_user_content_manager(manager)
window = Gtk.Window(default_width=300, default_height=340)
window.add(view)
window.show_all()
view.load_uri(GLib.filename_to_uri(page))
GLib.timeout_add_seconds(60, give_up)
Gtk.main()
print(outcome.get("value", "null"))
'''


def shown(status, detail, indeterminate, width="", value=None):
    return {"status": status, "detail": detail, "indeterminate": indeterminate, "width": width, "value": value}


def record(phase, version=None, downloaded=0, total=None):
    return {"phase": phase, "version": version, "downloaded": downloaded, "total": total}


# (record the poll returns, what the page shows then). Rows run in order on one page, so a
# row shows what the rows before it left behind (the fill's width and value are kept).
ROWS = [
    (record(""), shown(*CHECKING, True)),
    (record("checking"), shown(*CHECKING, True)),
    (record("downloading", "1.2.0", 2345678, 10000000),
     shown("Downloading update\u2026 23%", "Velmo 1.2.0 \u00b7 2.3 of 10.0 MB", False, "23%", "23")),
    # 29 / 100 * 100 is a little below 29.
    (record("downloading", "1.2.0", 29, 100),
     shown("Downloading update\u2026 28%", "Velmo 1.2.0 \u00b7 0.0 of 0.0 MB", False, "28%", "28")),
    (record("downloading", "1.2.0", 2345678, None),
     shown("Downloading update\u2026", "Velmo 1.2.0 \u00b7 2.3 MB", True, "28%", "28")),
    (record("downloading", "1.2.0", 12345678, 0),
     shown("Downloading update\u2026", "Velmo 1.2.0 \u00b7 12.3 MB", True, "28%", "28")),
    (record("downloading", "1.2.0", 12345678, 10000000),
     shown("Downloading update\u2026 100%", "Velmo 1.2.0 \u00b7 12.3 of 10.0 MB", False, "100%", "100")),
    (record("downloading", None, 400000, 1000000),
     shown("Downloading update\u2026 40%", " \u00b7 0.4 of 1.0 MB", False, "40%", "40")),
    (record("downloading", "", 0, None), shown("Downloading update\u2026", " \u00b7 0.0 MB", True, "40%", "40")),
    ("fail", shown("Downloading update\u2026", " \u00b7 0.0 MB", True, "40%", "40")),
    (record("installing", "1.2.0", 10000000, 10000000),
     shown("Installing update\u2026", "Velmo 1.2.0 \u00b7 almost there", False, "100%", "40")),
    (record("starting", "1.2.0", 10000000, 10000000), shown("Starting Velmo\u2026", NBSP, True, "100%", "40")),
    (record("resting"), shown(*CHECKING, True, "100%", "40")),
]


class LaunchPageTest(ClientTestCase):
    window_manager = False

    def test_records_render_as_the_table_says(self):
        page = pathlib.Path(os.environ["VELMO_BUILD_DIR"]) / "ui" / "pages" / "updater.html"
        records = [row[0] for row in ROWS]
        result = subprocess.run(["/usr/bin/python3", "-c", RENDERER, page], input=json.dumps(records),
                                env=self.env, capture_output=True, text=True, timeout=90)
        self.assertEqual(result.returncode, 0, result.stderr)
        outcome = json.loads(result.stdout.strip().splitlines()[-1])
        self.assertIsNotNone(outcome, result.stderr)
        self.assertEqual(outcome["command"], "startup_status")
        looks = outcome["shown"]
        # Before the first answer the page shows its own markup.
        self.assertEqual(looks[0], shown(*CHECKING, True))
        self.assertEqual(len(looks), len(ROWS) + 1)
        for (given, expected), look in zip(ROWS, looks[1:]):
            with self.subTest(record=given):
                self.assertEqual(look, expected)


if __name__ == "__main__":
    unittest.main()
