"""The client's own texts in the user's language, in the real client: with LANGUAGE=de the tray
menu (read over D-Bus as a tray host reads it), the notification of an update check and the
connect page are German; with a language the client has no catalogue for they are the English
texts exactly."""

import html
import unittest

from desktop_host import DesktopHost
from harness import ClientTestCase, wait_until

ENGLISH = {
    "tray": ["Open Velmo", "Change server\u2026", "Check for updates\u2026", "No update waiting", "Quit Velmo"],
    "check": "Check for updates\u2026",
    "change": "Change server\u2026",
    "failed": "Couldn't check for updates",
    # The test server speaks plain http.
    "reason": "The configured updater endpoint must use a secure protocol like `https`.",
    "page": ["Connect to your server", "Enter the address of the Velmo instance you use in the browser.",
             "Connect", "Back to 127.0.0.1:", "You can switch servers later from the tray icon."],
}
GERMAN = {
    "tray": ["Velmo öffnen", "Server wechseln\u2026", "Nach Updates suchen\u2026", "Kein Update verfügbar",
             "Velmo beenden"],
    "check": "Nach Updates suchen\u2026",
    "change": "Server wechseln\u2026",
    "failed": "Nach Updates konnte nicht gesucht werden",
    "reason": "Die eingestellte Update-Adresse muss ein sicheres Protokoll wie `https` verwenden.",
    "page": ["Mit Ihrem Server verbinden",
             "Geben Sie die Adresse der Velmo-Instanz ein, die Sie im Browser verwenden.", "Verbinden",
             "Zurück zu 127.0.0.1:", "Sie können den Server später über das Symbol im Infobereich wechseln."],
}


class LanguageTest(DesktopHost, ClientTestCase):
    def run_in(self, language, want):
        self.start_notification_daemon()
        lines = self.start_watcher()
        self.choose_server(self.server.url)
        self.start_client(env={"LANGUAGE": language})
        service = self.next_event(lines, "registered")["service"]
        main = self.wait_window("main")

        menu_path, items = self.menu_items(service)
        self.assertEqual([props.get("label") for _, props in items if props.get("type") != "separator"], want["tray"])
        labelled = {props.get("label"): item_id for item_id, props in items}

        self.choose_menu_item(service, menu_path, labelled[want["check"]])
        (shown,) = wait_until(self.notifications, 30, "the notification of the check")
        self.assertEqual((shown[3], html.unescape(shown[4])), (want["failed"], want["reason"]))

        self.choose_menu_item(service, menu_path, labelled[want["change"]])
        seen = []

        def reads_all():
            seen.append(self.page_text(main))
            return all(part in seen[-1] for part in want["page"])
        try:
            wait_until(reads_all, 30, "the connect page")
        except AssertionError:
            raise AssertionError(f"the connect page reads {seen[-1]!r}, not all of {want['page']}") from None

    def test_german(self):
        self.run_in("de", GERMAN)

    def test_a_language_without_a_catalogue_reads_english(self):
        self.run_in("xx", ENGLISH)


if __name__ == "__main__":
    unittest.main()
