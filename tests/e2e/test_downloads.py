"""Downloads in the real client: an attachment of the server's own page opens the save
dialog and is written only where the user accepts, with a notification; downloads that
other origins, hidden frames or data addresses start write nothing; the user's own
"Save Image As…" from the right-click menu goes through the same dialog. The notification's
buttons open the file and show it in its folder; Ctrl+Q quits while the dialog is up."""

import unittest

from desktop_host import DesktopHost
from harness import ClientTestCase, wait_until
from local_server import png, solid_page

SAVE_DIALOG = "Save File"
CONTENT = b"the quarterly report\n" * 50


class DownloadsTest(DesktopHost, ClientTestCase):
    def setUp(self):
        super().setUp()
        self.downloads = self.home / "Fetched"
        self.downloads.mkdir()
        (self.config_dir / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Fetched"\n')

    def attachment(self, path, name, body=CONTENT):
        self.server.set_response(path, body, content_type="application/octet-stream",
                                 headers={"Content-Disposition": f'attachment; filename="{name}"'})

    def start_on(self, script):
        self.server.set_page("/channels/me", solid_page("#e9c46a", script=script))
        self.choose_server(self.server.url)
        self.client = self.start_client()
        return self.wait_window("main")

    def wait_dialog(self):
        return wait_until(lambda: (self.windows_named(SAVE_DIALOG) or [None])[0], 60, "the save dialog")

    def saved_files(self):
        return sorted(path.name for path in self.downloads.iterdir())

    def announcement(self, name):
        """The number the service gave the notification of the download, and its actions; or None."""
        for number, args in enumerate(self.notifications(), start=1):
            if args[3] == "Download complete" and args[4] == name:
                return number, list(zip(args[5][::2], args[5][1::2]))
        return None

    def announced(self, name):
        return self.announcement(name) is not None

    def test_a_server_attachment_is_written_only_where_the_user_accepts(self):
        self.start_notification_daemon()
        self.attachment("/files/report", "../.report.txt")
        self.start_on('<script>addEventListener("load", () => { location.href = "/files/report"; });</script>')
        dialog = self.wait_dialog()
        self.assertEqual(self.saved_files(), [], "nothing is written before the user accepts")
        # The dialog opens on the download folder with the cleaned name; Return accepts both.
        self.press(dialog, "Return")
        saved = self.downloads / "report.txt"
        wait_until(lambda: saved.exists() and saved.read_bytes() == CONTENT, 60, "the saved file")
        _, actions = wait_until(lambda: self.announcement("report.txt"), 30, "the notification")
        self.assertEqual(actions, [("default", "Open")], "a service without buttons gets none")
        wait_until(lambda: self.saved_files() == ["report.txt"], 30, "no partial files left")

    def test_the_notifications_buttons_open_the_file_and_show_it_in_its_folder(self):
        self.start_notification_daemon(buttons=True)
        self.record_default_handler(types=("text/plain", "inode/directory"))
        self.attachment("/files/report", "report.txt")
        self.start_on('<script>addEventListener("load", () => { location.href = "/files/report"; });</script>')
        self.press(self.wait_dialog(), "Return")
        saved = self.downloads / "report.txt"
        number, actions = wait_until(lambda: self.announcement("report.txt"), 60, "the notification")
        self.assertEqual(actions, [("default", "Open"), ("open-file", "Open"), ("show-in-folder", "Show in Folder")])

        # The desktop hands a program a local file by its path.
        self.invoke_notification_action(number, "open-file")
        wait_until(lambda: str(saved) in self.opened(), 30, "the file in its default program")
        # Without a file manager on the bus, the folder opens in its default program.
        self.invoke_notification_action(number, "show-in-folder")
        wait_until(lambda: str(self.downloads) in self.opened(), 30, "the folder in its default program")
        self.start_file_manager()
        self.invoke_notification_action(number, "show-in-folder")
        shown = wait_until(self.shown_items, 30, "the file manager's ShowItems")
        self.assertEqual(shown[0][0], [saved.as_uri()])
        self.assertEqual(self.opened(), [str(saved), str(self.downloads)], "nothing else was opened")
        self.assertTrue(self.client.running(), "the buttons leave the client as it was")

    def test_ctrl_q_quits_while_the_save_dialog_is_up(self):
        self.attachment("/files/report", "report.txt")
        self.start_on('<script>addEventListener("load", () => { location.href = "/files/report"; });</script>')
        self.press(self.wait_dialog(), "ctrl+q")
        self.assertEqual(self.client.wait(timeout=30), 0)
        self.assertEqual(self.saved_files(), [])

    def test_downloads_started_by_frames_data_or_other_origins_write_nothing(self):
        self.start_notification_daemon()
        self.record_default_handler()
        self.attachment("/files/hidden", "hidden.txt")
        self.attachment("/files/other", "other.txt")
        self.attachment("/files/last", "last.txt")
        other = f"http://localhost:{self.server.port}/files/other"
        script = f"""<script>
addEventListener("load", () => {{
  const frame = document.createElement("iframe");
  frame.style.display = "none";
  frame.src = "/files/hidden";
  document.body.appendChild(frame);
  for (const href of ["data:application/octet-stream,secret", "{other}"]) {{
    const link = document.createElement("a");
    link.href = href;
    link.download = "x.txt";
    document.body.appendChild(link);
    link.click();
  }}
  setTimeout(() => {{ location.href = "/files/last"; }}, 1000);
}});
</script>"""
        self.start_on(script)
        wait_until(lambda: self.server.requested("/files/last"), 60, "the top page's download")
        # Had the frame's or the data address's download been let through, its dialog would
        # have opened a second before this one.
        dialog = self.wait_dialog()
        self.assertTrue(self.server.requested("/files/hidden"))
        self.assertEqual(len(self.windows_named(SAVE_DIALOG)), 1, "only the top page's download asks")
        self.assertNotIn(other, self.opened(), "a script's click sends nothing to the browser")
        self.press(dialog, "Escape")
        wait_until(lambda: not self.windows_named(SAVE_DIALOG), 30, "the dialog to close")
        self.assertEqual(self.saved_files(), [])
        self.assertFalse(self.server.requested("/files/other"))

    def test_the_menu_saves_pictures_through_the_dialog_and_opens_links_in_the_browser(self):
        self.start_notification_daemon()
        self.record_default_handler()
        self.server.set_response("/pictures/cat.png", png(64, 64, (0x2a, 0x9d, 0x8f)), content_type="image/png")
        # The picture comes from another origin; the user's own choice may save it all the same.
        picture = f"http://localhost:{self.server.port}/pictures/cat.png"
        main = self.start_on(f'<img id="picture" src="{picture}" style="position:fixed;left:0;top:0;'
                             'width:200px;height:200px">'
                             '<a href="https://example.org/elsewhere" style="position:fixed;left:0;top:300px;'
                             'font-size:40px">a link</a>'
                             '<script>document.getElementById("picture").decode().then(() => report("shown"));'
                             '</script>')
        self.assertEqual(self.server.wait_report(timeout=60), "shown")
        self.wait_visible(main)
        self.open_menu(main, 100, 100)
        # Copy Image, then Save Image As….
        self.type_keys("Down", "Down", "Return")
        dialog = self.wait_dialog()
        self.press(dialog, "Return")
        saved = self.downloads / "cat.png"
        wait_until(lambda: saved.exists() and saved.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n", 60, "the saved picture")
        wait_until(lambda: self.announced("cat.png"), 30, "the notification")
        # Open Link in Browser comes first on a link.
        self.open_menu(main, 40, 320)
        self.type_keys("Down", "Return")
        wait_until(lambda: "https://example.org/elsewhere" in self.opened(), 30, "the link in the browser")

    def open_menu(self, window, x, y):
        """Right-clicks until the menu shows; a click while the window still settles can go unseen."""
        before = self.client_windows()
        for _ in range(3):
            left, top, _, _ = self.geometry(window)
            self._x(["xdotool", "mousemove", "--sync", str(left + x), str(top + y), "click", "3"])
            try:
                return self.wait_new_window(before, 5)
            except AssertionError:
                continue
        self.fail("the right-click menu did not open")

    def type_keys(self, *keys):
        for key in keys:
            self._x(["xdotool", "sleep", "0.3", "key", key])


if __name__ == "__main__":
    unittest.main()
