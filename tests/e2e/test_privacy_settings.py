"""The privacy-settings shortcut on a real desktop session: the client starts the desktop's
own settings program, found by its desktop entry, on the pane the page asks for."""

import json
import pathlib
import unittest

from harness import ClientTestCase, wait_until
from local_server import solid_page

PAGE_SCRIPT = """<script>
(async () => {
  for (const kind of KINDS) {
    try { await window.__velmo.invoke("open_privacy_settings", {kind}); report({kind, outcome: "opened"}); }
    catch (error) { report({kind, outcome: String(error)}); }
  }
})();
</script>"""


class PrivacySettingsTest(ClientTestCase):
    def install_settings_stand_in(self, entry):
        """A settings program registered as entry that records its arguments."""
        self.arguments_file = self.install_recording_application(entry)

    def outcomes(self, count):
        found = {}
        while len(found) < count:
            report = self.server.wait_report(timeout=60)
            found[report["kind"]] = report["outcome"]
        return found

    def start_on_desktop(self, desktop, kinds):
        script = PAGE_SCRIPT.replace("KINDS", json.dumps(kinds))
        self.server.set_page("/channels/me", solid_page("#264653", script=script))
        self.choose_server(self.server.url)
        self.start_client(env={"XDG_CURRENT_DESKTOP": desktop})

    def test_gnome_settings_opens_on_the_asked_panels(self):
        self.install_settings_stand_in("org.gnome.Settings.desktop")
        self.start_on_desktop("ubuntu:GNOME", ["camera", "screen"])
        self.assertEqual(self.outcomes(2), {"camera": "opened", "screen": "opened"})
        wait_until(lambda: self.arguments_file.exists() and len(self.arguments_file.read_text().splitlines()) == 2,
                   30, "both launches of the settings program")
        self.assertEqual(sorted(self.arguments_file.read_text().splitlines()), ["camera", "sharing"])

    @unittest.skipIf(any(pathlib.Path(folder, "applications", "systemsettings.desktop").exists()
                         for folder in ("/usr/share", "/usr/local/share")), "this machine has KDE System Settings")
    def test_a_desktop_without_its_settings_program_says_what_is_missing(self):
        self.start_on_desktop("KDE", ["microphone", "camera"])
        self.assertEqual(self.outcomes(2), {"microphone": "KDE System Settings (systemsettings) is not installed",
                                            "camera": "KDE System Settings has no camera settings"})


if __name__ == "__main__":
    unittest.main()
