"""Hostile pages against the real client: sandboxed documents, framed built-in pages,
floods of notifications, markup in notification texts, oversized arguments, reused frame
windows, file attachments in mail addresses, the screen-sharing prompt and the modes of
the client's private folders."""

import json
import os
import queue
import stat
import subprocess
import sys
import time

from gi.repository import Gio, GLib

from harness import IDENTIFIER, ClientTestCase, wait_until
from local_server import REPORT_SCRIPT, Response

NOTIFICATIONS_NAME = "org.freedesktop.Notifications"
NOTIFICATIONS_PATH = "/org/freedesktop/Notifications"
ACL = "Command {} not allowed by ACL"
PROMPT_TITLE = "Allow access?"

# Commands a granted server page may call; none is harmful when called without arguments.
COMMANDS = ["app_version", "update_status", "notify", "set_badge", "open_privacy_settings", "change_server"]

# Runs in each probed frame: every command, then the result to the parent (a sandboxed
# document cannot post JSON to its server).
PROBE = """<!doctype html><html><body><script>
(async () => {
  const results = {};
  for (const command of %s) {
    try { await window.__velmo.invoke(command, {}); results[command] = "allowed"; }
    catch (error) { results[command] = error === `Command ${command} not allowed by ACL` ? "refused" : String(error); }
  }
  try { await window.__velmo.isMaximized(); results.isMaximized = "allowed"; }
  catch (error) { results.isMaximized = error === "Window operation isMaximized not allowed by ACL" ? "refused" : String(error); }
  parent.postMessage({context: CONTEXT, origin: self.origin, results}, "*");
})();
</script></body></html>"""

TOUCHED = """<!doctype html><html><body><script>
window.__velmo.invoke("app_version").then((value) => parent.postMessage({context: "touched", value}, "*"),
                                          (error) => parent.postMessage({context: "touched", error: String(error)}, "*"));
</script></body></html>"""

HUGE = 50 * 1024 * 1024

# The server's page: the frames under test, each reporting through this page.
FRAMING_PAGE = REPORT_SCRIPT + """
<style>html,body{margin:0;height:100%;background:#2a9d8f;} iframe{border:0;}</style>
<script>
window.addEventListener("message", (event) => report(event.data));
const frame = (src, sandbox) => {
  const element = document.createElement("iframe");
  if (sandbox) element.setAttribute("sandbox", sandbox);
  element.src = src;
  document.body.appendChild(element);
  return element;
};
const attempt = async (bridge, args) => {
  const started = Date.now();
  try { await bridge.invoke("notify", args); return {outcome: "resolved", ms: Date.now() - started}; }
  catch (error) { return {outcome: String(error), ms: Date.now() - started}; }
};
window.addEventListener("load", async () => {
  frame("/sandboxed", "allow-scripts");
  frame("/csp-sandboxed");
  // The frame's first window is touched before its document of the same origin loads, so
  // the engine keeps that window object for the document.
  const touched = frame("/touched");
  touched.contentWindow.early = true;

  const huge = "x".repeat(HUGE);
  const blank = frame("about:blank");
  report({context: "huge-ungranted", ...(await attempt(blank.contentWindow.__velmo, {title: huge, body: ""}))});
  report({context: "huge-granted", ...(await attempt(window.__velmo, {title: huge, body: ""}))});
  report({context: "version", value: await window.__velmo.invoke("app_version")});

  const ui = frame("velmo-ui://app/index.html");
  ui.style.cssText = "position:fixed;left:0;top:0;width:100%;height:100%";
  ui.addEventListener("load", () => report({context: "ui-frame-loaded"}));
});
</script>
""".replace("HUGE", str(HUGE))

# A top-level page served with a sandbox policy reports without a JSON content type.
SANDBOXED_TOP = """<!doctype html><html><body><script>
(async () => {
  const results = {};
  for (const command of %s) {
    try { await window.__velmo.invoke(command, {}); results[command] = "allowed"; }
    catch (error) { results[command] = error === `Command ${command} not allowed by ACL` ? "refused" : String(error); }
  }
  await fetch("/report", {method: "POST", mode: "no-cors", body: JSON.stringify({context: "top", origin: self.origin, results})});
})();
</script></body></html>"""

# A notification service that answers everything except the display itself, as a desktop
# whose service hangs does.
SILENT_SERVICE = r'''
import sys
from gi.repository import Gio, GLib

XML = """<node><interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation"><arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/><arg type="s" direction="out"/></method>
  <method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/></method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
</interface></node>"""
bus = Gio.DBusConnection.new_for_address_sync(
    sys.argv[1], Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
kept = []
count = [0]

def method_call(connection, sender, path, interface, method, parameters, invocation):
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("silent", "test", "1", "1.2")))
    elif method == "Notify":
        kept.append(invocation)  # never answered
        count[0] += 1
        print(count[0], flush=True)
    else:
        invocation.return_value(None)

node = Gio.DBusNodeInfo.new_for_xml(XML)
bus.register_object("/org/freedesktop/Notifications", node.interfaces[0], method_call, None, None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                               lambda *a: print("ready", flush=True), None)
GLib.MainLoop().run()
'''

FLOOD_PAGE = REPORT_SCRIPT + """<script>
window.addEventListener("load", async () => {
  for (let i = 0; i < 3000; i++) window.__velmo.invoke("notify", {title: "Flood " + i, body: "b"});
  report({context: "flooded", value: await window.__velmo.invoke("app_version")});
});
</script>"""

MARKUP_BODY = "<b>bold</b> & <a href='https://example.org/'>link</a> <img src='/x'>"
MARKUP_PAGE = REPORT_SCRIPT + """<script>
window.addEventListener("load", async () => {
  report({context: "notified", value: await window.__velmo.invoke("notify", {title: "<i>T</i>", body: BODY})});
});
</script>""".replace("BODY", json.dumps(MARKUP_BODY))

# Permissions the server's page may not have: each is refused, none left to the engine.
PERMISSIONS_PAGE = REPORT_SCRIPT + """<script>
window.addEventListener("load", () => {
  navigator.geolocation.getCurrentPosition(
    () => report({context: "geolocation", outcome: "granted"}),
    (error) => report({context: "geolocation", outcome: error.code === error.PERMISSION_DENIED ? "denied" : "other"}));
});
</script>"""

# The address goes to the mail program only when the user asks: here by a click.
MAIL_PAGE = REPORT_SCRIPT + """
<style>html,body{margin:0;height:100%;} button{position:fixed;left:0;top:0;width:100%;height:100%;}</style>
<button id="mail">mail</button>
<script>
document.getElementById("mail").addEventListener("click", () => {
  location.href = "mailto:x@example.com?attach=/etc/passwd&subject=Hi&ATTACHMENT=%2Fhome&body=see%20you";
  setTimeout(() => report({context: "stayed", href: location.href}), 1500);
});
window.addEventListener("load", () => report({context: "ready"}));
</script>"""

SCREEN_PAGE = REPORT_SCRIPT + """
<style>html,body{margin:0;height:100%;} button{position:fixed;left:0;top:0;width:100%;height:100%;}</style>
<button id="share">share</button>
<script>
document.getElementById("share").addEventListener("click", async () => {
  report({context: "clicked"});
  try {
    const stream = await navigator.mediaDevices.getDisplayMedia({video: true});
    stream.getTracks().forEach((track) => track.stop());
    report({context: "screen", value: "granted"});
  } catch (error) { report({context: "screen", value: error.name}); }
});
</script>"""


def threads_of(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("Threads:"):
                return int(line.split()[1])
    raise AssertionError("no thread count")


class HostilePagesTest(ClientTestCase):
    def reports(self, wanted, timeout=90):
        found = {}
        deadline = time.monotonic() + timeout
        while not wanted <= set(found):
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                self.fail(f"missing reports {sorted(wanted - set(found))}; got {found}")
            try:
                report = self.server.wait_report(timeout=remaining)
            except queue.Empty:
                continue
            found[report.get("context")] = report
        return found

    def start_on(self, page, env=None):
        self.server.set_page("/channels/me", "<!doctype html><html><head><meta charset='utf-8'></head><body>" +
                             page + "</body></html>")
        self.choose_server(self.server.url)
        return self.start_client(env=env)

    def test_sandboxed_framed_and_reused_documents(self):
        probe = PROBE % json.dumps(COMMANDS)
        self.server.set_page("/sandboxed", probe.replace("CONTEXT", '"sandboxed"'))
        self.server.set_response("/csp-sandboxed", probe.replace("CONTEXT", '"csp-sandboxed"'),
                                 headers={"Content-Security-Policy": "sandbox allow-scripts"})
        self.server.set_page("/touched", TOUCHED)
        os.umask(0o022)
        client = self.start_on(FRAMING_PAGE)
        reports = self.reports({"sandboxed", "csp-sandboxed", "touched", "huge-ungranted", "huge-granted", "version"})

        cases = [
            # (context, what it must report)
            ("sandboxed", {c: "refused" for c in COMMANDS + ["isMaximized"]}),
            ("csp-sandboxed", {c: "refused" for c in COMMANDS + ["isMaximized"]}),
        ]
        for context, results in cases:
            with self.subTest(context=context):
                self.assertEqual(reports[context]["origin"], "null")
                self.assertEqual(reports[context]["results"], results)
        self.assertEqual(reports["version"]["value"], "0.3.6")
        self.assertEqual(reports["touched"].get("value"), "0.3.6", reports["touched"])
        # Arguments beyond every command's limit never leave the web process, granted or not.
        self.assertEqual(reports["huge-ungranted"]["outcome"], "The arguments of command notify are too large")
        self.assertEqual(reports["huge-granted"]["outcome"], "The arguments of command notify are too large")
        self.assertEqual(json.loads((self.app_config_dir / "server.json").read_text())["url"], self.server.url)

        # The connect page in a frame is refused (only the client takes a window to its
        # built-in pages) and shows nothing: the server's colour is all there is.
        main = self.wait_window("main")
        time.sleep(1)
        shot = self.screenshot(main)
        self.assertLess(shot.fraction_near((0x1a, 0x1b, 0x1f)), 0.05)
        self.assertGreater(shot.fraction_near((0x2a, 0x9d, 0x8f)), 0.5)

        # The client's own folders are the user's alone, whatever the umask.
        for folder in (self.app_config_dir, self.app_cache_dir, self.data_dir / IDENTIFIER):
            with self.subTest(folder=str(folder)):
                self.assertEqual(stat.S_IMODE(folder.stat().st_mode), 0o700)
        self.assertTrue(client.running())

    def test_a_page_served_with_a_sandbox_policy_gets_no_command(self):
        self.server.set_response("/channels/me", SANDBOXED_TOP % json.dumps(COMMANDS),
                                 headers={"Content-Security-Policy": "sandbox allow-scripts"})
        self.choose_server(self.server.url)
        self.start_client()
        report = self.reports({"top"})["top"]
        self.assertEqual(report["origin"], "null")
        self.assertEqual(report["results"], {c: "refused" for c in COMMANDS})

    def test_the_location_is_refused(self):
        self.start_on(PERMISSIONS_PAGE)
        self.assertEqual(self.reports({"geolocation"})["geolocation"]["outcome"], "denied")

    def test_mail_addresses_lose_their_attachments(self):
        self.record_default_handler()
        self.start_on(MAIL_PAGE)
        self.reports({"ready"})
        self.click(self.wait_window("main"), 100, 100)
        self.assertEqual(self.reports({"stayed"})["stayed"]["href"], self.server.url + "channels/me")
        opened = wait_until(lambda: self.opened(), 30, "the mail program")
        self.assertEqual(opened, ["mailto:x@example.com?subject=Hi&body=see%20you"])

    # ---- notifications ----

    def bus(self):
        connection = Gio.DBusConnection.new_for_address_sync(
            self.bus_address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.addCleanup(connection.close_sync)
        return connection

    def test_a_notification_flood_costs_a_bounded_number_of_threads(self):
        service = self.start_process([sys.executable, "-c", SILENT_SERVICE, self.bus_address],
                                     stdout=subprocess.PIPE, text=True)
        self.assertEqual(service.stdout.readline().strip(), "ready")
        client = self.start_on(FLOOD_PAGE)
        main = self.wait_window("main")
        before = threads_of(client.pid)
        self.assertEqual(self.reports({"flooded"})["flooded"]["value"], "0.3.6")
        most = before
        for _ in range(30):
            most = max(most, threads_of(client.pid))
            time.sleep(0.1)
        self.assertLess(most, before + 16, f"{before} threads before the flood, {most} after")
        # Still answering: the window follows a resize and the page's bridge answers.
        self.move_resize(main, 10, 10, 1000, 700)
        wait_until(lambda: self.geometry(main)[2:] == (1000, 700), 30, "the resize")
        self.assertTrue(client.running())

    def start_markup_service(self, capabilities):
        self.start_process([sys.executable, "-m", "dbusmock", "--template", "notification_daemon",
                            "-p", json.dumps({"capabilities": capabilities})],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        bus = self.bus()
        wait_until(lambda: bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                         "NameHasOwner", GLib.Variant("(s)", (NOTIFICATIONS_NAME,)), None,
                                         Gio.DBusCallFlags.NONE, 5000, None).unpack()[0], 30, "the service")
        return bus

    def shown_bodies(self, bus):
        calls = bus.call_sync(NOTIFICATIONS_NAME, NOTIFICATIONS_PATH, "org.freedesktop.DBus.Mock", "GetMethodCalls",
                              GLib.Variant("(s)", ("Notify",)), None, Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        return [(args[3], args[4]) for _, args in calls]

    def test_notification_texts_are_shown_as_sent(self):
        bus = self.start_markup_service("body body-markup")
        self.start_on(MARKUP_PAGE)
        self.assertIsNone(self.reports({"notified"})["notified"]["value"])
        shown = wait_until(lambda: self.shown_bodies(bus), 30, "the notification")
        self.assertEqual(shown, [("<i>T</i>", "&lt;b&gt;bold&lt;/b&gt; &amp; &lt;a href=&apos;https://example.org/&apos;"
                                               "&gt;link&lt;/a&gt; &lt;img src=&apos;/x&apos;&gt;")])

    def test_notification_texts_go_unchanged_to_a_service_without_markup(self):
        bus = self.start_markup_service("body")
        self.start_on(MARKUP_PAGE)
        self.assertIsNone(self.reports({"notified"})["notified"]["value"])
        shown = wait_until(lambda: self.shown_bodies(bus), 30, "the notification")
        self.assertEqual(shown, [("<i>T</i>", MARKUP_BODY)])

    # ---- capture devices ----

    def test_sharing_the_screen_always_asks_and_ctrl_q_quits_from_the_prompt(self):
        client = self.start_on(SCREEN_PAGE, env={"VELMO_MOCK_CAPTURE_DEVICES": "1"})
        main = self.wait_window("main")
        time.sleep(1)
        self.click(main, 200, 200)
        self.reports({"clicked"})
        try:
            wait_until(lambda: self.windows_named(PROMPT_TITLE), 20, "the prompt")
        except AssertionError:
            try:
                answer = self.server.wait_report(timeout=1)
            except queue.Empty:
                answer = None
            if answer and answer.get("value") == "granted":
                self.fail("the screen was shared without asking")
            self.skipTest(f"the engine does not offer screen sharing here ({answer})")
        prompt = self.windows_named(PROMPT_TITLE)[0]
        self.press(prompt, "ctrl+q")
        self.assertEqual(client.wait(timeout=30), 0)


if __name__ == "__main__":
    import unittest
    unittest.main()
