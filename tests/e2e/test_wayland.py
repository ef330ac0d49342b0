"""The client on a Wayland display (a headless weston, no X display in its environment):
it starts, reveals its main window and puts its icon in the tray as on X11; the compositor
places the window, so the client restores the remembered size and keeps the remembered
position for an X11 session instead of overwriting it with one it cannot know."""

import json
import pathlib
import shutil
import subprocess
import unittest

from harness import ClientTestCase, wait_until
from local_server import solid_page

SOCKET = "wayland-velmo-test"

# Reports once the window showing the page is on screen.
SHOWN_SCRIPT = """
<script>
function shown() { if (document.visibilityState === "visible") report({shown: true}); }
document.addEventListener("visibilitychange", shown);
shown();
</script>
"""


class WaylandTest(ClientTestCase):
    window_manager = False

    def setUp(self):
        if shutil.which("weston") is None:
            raise RuntimeError("weston is missing; run the project's package script")
        super().setUp()
        # From here on every process the fixture starts sees the compositor and no X display.
        del self.env["DISPLAY"]
        self.env.update({"WAYLAND_DISPLAY": SOCKET, "GDK_BACKEND": "wayland"})
        self.start_process(["weston", "--backend=headless-backend.so", "--use-pixman", f"--socket={SOCKET}",
                            "--idle-time=0"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        socket = pathlib.Path(self.env["XDG_RUNTIME_DIR"]) / SOCKET
        wait_until(socket.exists, 30, "the compositor")

    def test_starts_shows_the_main_window_and_keeps_the_remembered_position(self):
        self.server.set_page("/channels/me", solid_page("#f4a261", script=SHOWN_SCRIPT))
        self.choose_server(self.server.url)
        remembered = {"main": {"width": 1100, "height": 720, "x": 123, "y": 45, "prev_x": 123, "prev_y": 45,
                               "maximized": False, "visible": False, "decorated": True, "fullscreen": False}}
        (self.app_config_dir / ".window-state.json").write_text(json.dumps(remembered))

        client = self.start_client()
        self.assertEqual(self.server.wait_report(timeout=60), {"shown": True})
        service = wait_until(lambda: self.tray_item_registered(), 30, "the tray item")
        self.assertTrue(service)

        client.terminate()
        self.assertEqual(client.wait(), 0, client.stderr_text())
        values = dict(self.window_state()[0][1])
        self.assertTrue(values["visible"], "the record was taken from the shown window")
        self.assertEqual((values["width"], values["height"]), (1100, 720), "the remembered size is applied")
        self.assertEqual((values["x"], values["y"], values["prev_x"], values["prev_y"]), (123, 45, 123, 45),
                         "a position the client cannot know is not written over the remembered one")

    def tray_item_registered(self):
        while not self.tray_host_lines.empty():
            event = self.tray_host_lines.get()
            if event["event"] == "registered":
                return event["service"]
        return None


if __name__ == "__main__":
    unittest.main()
