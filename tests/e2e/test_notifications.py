"""Notifications the user can act on, with the notification service stand-in: a click on a
notification (its default action) brings the client's window forward."""

import unittest

from gi.repository import GLib

from desktop_host import NOTIFICATIONS_NAME, NOTIFICATIONS_PATH, DesktopHost
from harness import ClientTestCase, wait_until
from local_server import solid_page

NOTIFY_SCRIPT = """
<script>
window.__velmo.invoke("notify", {title: "Mention", body: "from the page"})
  .then((result) => report({context: "notify", result}));
</script>
"""


class NotificationTest(DesktopHost, ClientTestCase):

    def click(self, notification_id):
        """What the service sends when the user clicks the notification itself."""
        self.call(NOTIFICATIONS_NAME, NOTIFICATIONS_PATH, "org.freedesktop.DBus.Mock", "EmitSignal",
                  GLib.Variant("(sssav)", (NOTIFICATIONS_NAME, "ActionInvoked", "us",
                                           [GLib.Variant("u", notification_id), GLib.Variant("s", "default")])))

    def test_a_click_on_a_notification_brings_the_hidden_window_forward(self):
        self.start_notification_daemon()
        self.server.set_page("/channels/me", solid_page("#264653", script=NOTIFY_SCRIPT))
        self.choose_server(self.server.url)
        self.start_client()
        main = self.wait_window("main")
        self.assertEqual(self.server.wait_report(timeout=60), {"context": "notify", "result": None})

        (shown,) = wait_until(self.notifications, 30, "the notification")
        self.assertEqual(shown[3], "Mention")
        self.assertEqual(shown[5][0], "default")  # the notification itself can be clicked
        self.assertEqual(shown[6].get("desktop-entry"), "chat.velmo.client")

        self.request_close(main)
        self.wait_hidden(main)
        self.click(1)  # the service numbers its notifications from 1
        self.wait_visible(main)
        self.wait_active(main)


if __name__ == "__main__":
    unittest.main()
