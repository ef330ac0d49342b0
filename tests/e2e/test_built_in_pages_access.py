"""The built-in pages as built (from the build folder), each in the engine the client uses with
a stand-in for the shell's bridge: what a screen reader finds on them (roles, names, live
regions, where the focus is), the order Tab takes, a visible focus ring, and the desktop's
text scaling, high-contrast and reduced-motion settings. The roles and names are read from
the page's markup, as the engine hands them to the accessibility bus."""

import json
import os
import pathlib
import subprocess
import unittest

from harness import ClientTestCase

# Runs one page in a small WebKit program; prints what the page's probe posted, as JSON.
# argv: page, the bridge's answers (JSON), the probe (a script body that posts one value),
# the desktop's settings (JSON: font size, animations, theme).
RENDERER = r'''
import json, sys
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2

page, answers, probe, desktop = sys.argv[1], sys.argv[2], sys.argv[3], json.loads(sys.argv[4])
settings = Gtk.Settings.get_default()
if "animations" in desktop:
    settings.set_property("gtk-enable-animations", desktop["animations"])
if "theme" in desktop:
    settings.set_property("gtk-theme-name", desktop["theme"])

# Each command answers its value, or fails with the text under "fail".
BRIDGE = """
(() => {
  const answers = %s;
  window.__velmo = {invoke(command) {
    const answer = answers[command];
    if (answer === undefined) return new Promise(() => {});
    return answer && answer.fail !== undefined ? Promise.reject(answer.fail) : Promise.resolve(answer);
  }};
})();
""" % answers

PROBE = """
(() => {
  const post = (value) => window.webkit.messageHandlers.done.postMessage(JSON.stringify(value));
  const pause = (ms) => new Promise((done) => setTimeout(done, ms));
  const nameOf = (element) => {
    if (!element) return null;
    if (element.hasAttribute("aria-label")) return element.getAttribute("aria-label");
    if (element.labels && element.labels.length) return element.labels[0].textContent.trim();
    return element.textContent.trim();
  };
  const describe = (element) => element && {
    id: element.id, tag: element.localName, role: element.getAttribute("role"), name: nameOf(element),
    live: element.getAttribute("aria-live"), hidden: element.closest("[aria-hidden=true]") !== null};
  const tabOrder = () => [...document.querySelectorAll("a[href], button, input, select, textarea, [tabindex]")]
    .filter((element) => !element.disabled && !element.hidden && element.tabIndex >= 0
            && element.getClientRects().length > 0)
    .map((element) => element.id);
  const style = (selector) => getComputedStyle(document.querySelector(selector));
  window.addEventListener("load", async () => {
    await pause(300);
    try {
      %s
    } catch (failure) {
      post({failure: String(failure)});
    }
  });
})();
""" % probe

manager = WebKit2.UserContentManager()
for source, when in ((BRIDGE, WebKit2.UserScriptInjectionTime.START), (PROBE, WebKit2.UserScriptInjectionTime.END)):
    manager.add_script(WebKit2.UserScript(source, WebKit2.UserContentInjectedFrames.TOP_FRAME, when, None, None))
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
if "font_size" in desktop:
    view.get_settings().set_default_font_size(desktop["font_size"])
window = Gtk.Window(default_width=800, default_height=700)
window.add(view)
window.show_all()
view.load_uri(GLib.filename_to_uri(page))
GLib.timeout_add_seconds(60, give_up)
Gtk.main()
print(outcome.get("value", "null"))
'''

CONNECT_ANSWERS = {"current_server": {"url": "https://chat.example.com/", "dev": False},
                   "connect": {"fail": "Enter your server's address."}}
UNREACHABLE_ANSWERS = {"unreachable_server": {"server": "https://chat.example.com", "reason": "It refused.",
                                              "repeats": 0},
                       "retry_server": {"fail": "The server refused the connection."}}
LAUNCH_ANSWERS = {"startup_status": {"phase": "downloading", "version": "1.2.0", "downloaded": 2345678,
                                     "total": 10000000}}
CHECKING_ANSWERS = {"startup_status": {"phase": "checking", "version": None, "downloaded": 0, "total": None}}

# What the page is like on arrival, and after a failed submit.
CONNECT_PROBE = """
const field = document.getElementById("url");
const arrival = {focus: document.activeElement.id, selected: field.selectionEnd - field.selectionStart,
  field: describe(field), describedBy: field.getAttribute("aria-describedby"),
  error: describe(document.getElementById("error")), button: describe(document.getElementById("submit")),
  mark: describe(document.querySelector(".mark")), tabOrder: tabOrder(),
  ring: style("#url").outlineStyle + " " + style("#url").outlineWidth};
document.getElementById("form").requestSubmit();
await pause(300);
post({arrival, failed: {focus: document.activeElement.id, invalid: field.getAttribute("aria-invalid"),
  error: describe(document.getElementById("error")), button: describe(document.getElementById("submit"))}});
"""

UNREACHABLE_PROBE = """
const retry = document.getElementById("retry");
const arrival = {focus: document.activeElement.id, tabOrder: tabOrder(), ring: style("#retry").outlineStyle,
  buttons: [...document.querySelectorAll("button")].map(describe),
  error: describe(document.getElementById("error")), reason: describe(document.getElementById("reason"))};
retry.click();
await pause(300);
post({arrival, failed: {focus: document.activeElement.id, error: describe(document.getElementById("error"))}});
"""

LAUNCH_PROBE = """
await pause(300);
const bar = document.getElementById("bar");
post({bar: describe(bar), value: [bar.getAttribute("aria-valuemin"), bar.getAttribute("aria-valuenow"),
  bar.getAttribute("aria-valuemax")], status: describe(document.getElementById("status")),
  mark: describe(document.querySelector(".mark")), tabOrder: tabOrder()});
"""

# Sizes, colours and motion as the desktop's settings leave them.
LOOK_PROBE = """
post({heading: style("h1").fontSize, button: style("button").fontSize, background: style("body").backgroundColor});
"""

LAUNCH_LOOK_PROBE = """
post({status: style(".status").fontSize, background: style("body").backgroundColor,
      mark: style(".mark").animationName, fill: style(".bar span").animationName});
"""

BLACK = "rgb(0, 0, 0)"


class BuiltInPagesAccessTest(ClientTestCase):
    tray_host = False

    def render(self, page, answers, probe, **desktop):
        path = pathlib.Path(os.environ["VELMO_BUILD_DIR"]) / "ui" / "pages" / page
        result = subprocess.run(["/usr/bin/python3", "-c", RENDERER, path, json.dumps(answers), probe,
                                 json.dumps(desktop)], env=self.env, capture_output=True, text=True, timeout=90)
        self.assertEqual(result.returncode, 0, result.stderr)
        outcome = json.loads(result.stdout.strip().splitlines()[-1])
        self.assertIsNotNone(outcome, result.stderr)
        self.assertNotIn("failure", outcome)
        return outcome

    def test_the_connect_page_names_its_field_announces_its_error_and_keeps_the_focus_in_the_field(self):
        seen = self.render("index.html", CONNECT_ANSWERS, CONNECT_PROBE)
        arrival = seen["arrival"]
        self.assertEqual(arrival["focus"], "url")
        self.assertEqual(arrival["selected"], len("https://chat.example.com/"))
        self.assertEqual((arrival["field"]["tag"], arrival["field"]["name"]), ("input", "Server address"))
        self.assertEqual(arrival["describedBy"], "error")
        self.assertEqual(arrival["error"]["role"], "alert", "the error is a live region")
        self.assertEqual((arrival["button"]["tag"], arrival["button"]["name"]), ("button", "Connect"))
        self.assertTrue(arrival["mark"]["hidden"], "the picture is not read out")
        self.assertEqual(arrival["tabOrder"], ["url", "submit"])
        self.assertEqual(arrival["ring"], "solid 2px")

        failed = seen["failed"]
        self.assertEqual(failed["error"]["name"], "Enter your server's address.")
        self.assertEqual(failed["invalid"], "true")
        self.assertEqual(failed["focus"], "url")
        self.assertEqual(failed["button"]["name"], "Connect")

    def test_the_unreachable_page_names_its_buttons_and_gives_the_focus_back_after_a_failed_try(self):
        seen = self.render("unreachable.html", UNREACHABLE_ANSWERS, UNREACHABLE_PROBE)
        arrival = seen["arrival"]
        self.assertEqual(arrival["focus"], "retry")
        self.assertEqual(arrival["ring"], "solid", "the focused button shows it")
        self.assertEqual([(b["id"], b["name"]) for b in arrival["buttons"]],
                         [("retry", "Try again"), ("change", "Change server\u2026")])
        self.assertEqual(arrival["tabOrder"], ["retry", "change"])
        self.assertEqual(arrival["error"]["role"], "alert")
        self.assertEqual(arrival["reason"]["role"], "status")
        self.assertEqual(seen["failed"], {"focus": "retry", "error": {**arrival["error"],
                                                                       "name": "The server refused the connection."}})

    def test_the_launch_page_shows_its_progress_as_a_progress_bar_with_its_value(self):
        seen = self.render("updater.html", LAUNCH_ANSWERS, LAUNCH_PROBE)
        self.assertEqual((seen["bar"]["role"], seen["bar"]["name"]), ("progressbar", "Update progress"))
        self.assertEqual(seen["value"], ["0", "23", "100"])
        self.assertEqual((seen["status"]["role"], seen["status"]["live"]), ("status", "polite"))
        self.assertEqual(seen["status"]["name"], "Downloading update\u2026 23%")
        self.assertTrue(seen["mark"]["hidden"])
        self.assertEqual(seen["tabOrder"], [], "nothing to press on the launch page")

    def test_the_pages_follow_the_desktops_text_size_contrast_and_motion(self):
        for page, answers in (("index.html", CONNECT_ANSWERS), ("unreachable.html", UNREACHABLE_ANSWERS)):
            with self.subTest(page=page):
                plain = self.render(page, answers, LOOK_PROBE)
                larger = self.render(page, answers, LOOK_PROBE, font_size=24)
                for part in ("heading", "button"):
                    self.assertAlmostEqual(float(larger[part][:-2]), float(plain[part][:-2]) * 1.5, delta=0.01)
                self.assertNotEqual(plain["background"], BLACK)
                self.assertEqual(self.render(page, answers, LOOK_PROBE, theme="HighContrast")["background"], BLACK)

        plain = self.render("updater.html", CHECKING_ANSWERS, LAUNCH_LOOK_PROBE)
        self.assertEqual((plain["status"], plain["mark"], plain["fill"]), ("14px", "breathe", "slide"))
        self.assertEqual(self.render("updater.html", CHECKING_ANSWERS, LAUNCH_LOOK_PROBE, font_size=24)["status"], "21px")
        still = self.render("updater.html", CHECKING_ANSWERS, LAUNCH_LOOK_PROBE, animations=False,
                            theme="HighContrast")
        self.assertEqual((still["mark"], still["fill"], still["background"]), ("none", "none", BLACK))


if __name__ == "__main__":
    unittest.main()
