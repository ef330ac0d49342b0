"""What a screen reader finds through the accessibility bus (AT-SPI) on the client's own pages
in the real client: the connect page's field, its error and its button, and the unreachable
page's two buttons, each by its role and name."""

import json
import os
import subprocess
import unittest

from harness import ClientTestCase, wait_until

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
DANGER = (0xF2, 0x72, 0x7A)

# Prints the (role, name) of every object of the client's trees that has a name, then
# ("text", text) for each alert and ("focused", role, name) for the focused object, as JSON.
READER = r'''
import json, sys
import pyatspi
desktop = pyatspi.Registry.getDesktop(0)
found = []

def walk(node, depth):
    if node is None or depth > 60:
        return
    try:
        role, name = node.getRoleName(), node.name
    except Exception:
        return
    if name:
        found.append([role, name])
    if role in ("alert", "notification"):
        text = node.queryText()
        found.append(["text", text.getText(0, text.characterCount)])
    if node.getState().contains(pyatspi.STATE_FOCUSED):
        found.append(["focused", role, name])
    for index in range(node.childCount):
        try:
            walk(node.getChildAtIndex(index), depth + 1)
        except Exception:
            pass

for index in range(desktop.childCount):
    application = desktop.getChildAtIndex(index)
    if application is not None:
        walk(application, 0)
print(json.dumps(found))
'''


@unittest.skipUnless(os.path.exists(BUS_LAUNCHER), "the accessibility bus is not installed")
class ScreenReaderTest(ClientTestCase):
    def setUp(self):
        super().setUp()
        self.start_process([BUS_LAUNCHER, "--launch-immediately"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        # The fixture keeps the accessibility bridge off for every other test.
        self.access_env = {"NO_AT_BRIDGE": "0"}

    def objects(self):
        result = subprocess.run(["/usr/bin/python3", "-c", READER], env={**self.env, **self.access_env},
                                capture_output=True, text=True, timeout=60)
        if result.returncode != 0:
            return []
        return [tuple(entry) for entry in json.loads(result.stdout or "[]")]

    def wait_objects(self, *wanted):
        def all_there():
            seen = self.objects()
            return seen if all(item in seen for item in wanted) else None
        try:
            return wait_until(all_there, 60, f"{wanted} on the accessibility bus", interval=1)
        except AssertionError:
            raise AssertionError(f"{wanted} not among {self.objects()}") from None

    def test_the_connect_and_unreachable_pages_by_role_and_name(self):
        self.choose_server("http://localhost:1")
        self.start_client(env=self.access_env)
        main = self.wait_window("main")
        wait_until(lambda: self.screenshot(main).fraction_near(DANGER, 16, 2) > 0.0005, 30,
                   "the unreachable-server page")
        self.wait_objects(("push button", "Try again"), ("push button", "Change server\u2026"),
                          ("focused", "push button", "Try again"))

        self.press(main, "Tab")
        self.press(main, "Return")
        self.wait_objects(("entry", "Server address"), ("push button", "Connect"),
                          ("focused", "entry", "Server address"))
        # An empty address: the error is announced, and the field keeps the focus.
        self.press(main, "BackSpace")
        self.press(main, "Return")
        self.wait_objects(("text", "Enter your server's address."), ("focused", "entry", "Server address"))
