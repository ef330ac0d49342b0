"""Notifications the user can act on, with the notification service stand-in: a click on a
notification (its default action) brings the client's window forward, and the server's
page may use the web's own Notification API, which no other origin may."""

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

# The server's page, and a frame of another origin in its top left corner, ask for
# permission when the user clicks them; the page then shows one notification, and a second with the same tag once the test
# serves /second; a click on the second is reported, and the page then withdraws it.
WEB_SCRIPT = """
<iframe sandbox="allow-scripts" style="border:0;width:200px;height:200px" srcdoc="<script>
  document.addEventListener('click', () => Notification.requestPermission()
    .then((permission) => parent.postMessage({permission}, '*')), {once: true});
</script>"></iframe>
<script>
window.addEventListener("message", (event) => report({context: "frame", permission: event.data.permission}));
document.addEventListener("click", async () => {
  const permission = await Notification.requestPermission();
  report({context: "page", permission});
  new Notification("First", {body: "one", tag: "thread"});
  while (!(await fetch("/second", {cache: "no-store"})).ok) await new Promise((r) => setTimeout(r, 100));
  const second = new Notification("Second", {body: "x".repeat(301), tag: "thread"});
  second.onclick = () => {
    report({context: "clicked"});
    second.close();
  };
}, {once: true});
report({context: "ready"});
</script>
"""


class NotificationTest(DesktopHost, ClientTestCase):

    def click_notification(self, notification_id):
        """What the service sends when the user clicks the notification itself."""
        self.invoke_notification_action(notification_id, "default")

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
        self.click_notification(1)  # the service numbers its notifications from 1
        self.wait_visible(main)
        self.wait_active(main)

    def test_the_page_uses_the_web_notification_api_and_no_other_origin_may(self):
        self.start_notification_daemon()
        self.server.set_response("/second", "not yet", status=404)
        self.server.set_page("/channels/me", solid_page("#264653", script=WEB_SCRIPT))
        self.choose_server(self.server.url)
        self.start_client()
        main = self.wait_window("main")
        self.assertEqual(self.server.wait_report(timeout=60), {"context": "ready"})
        self.click(main, 100, 100)
        self.click(main, 500, 400)
        reports = [self.server.wait_report(timeout=30) for _ in range(2)]
        self.assertCountEqual(reports, [{"context": "page", "permission": "granted"},
                                        {"context": "frame", "permission": "denied"}])

        (first,) = wait_until(self.notifications, 30, "the first notification")
        self.assertEqual((first[0], first[1], first[3], first[4]), ("Velmo", 0, "First", "one"))
        self.assertEqual(first[6].get("desktop-entry"), "chat.velmo.client")
        self.server.set_page("/second", "now")

        # The same tag replaces the notification on screen, with the client's text rules.
        _, second = wait_until(lambda: len(self.notifications()) == 2 and self.notifications(), 30, "the second")
        self.assertEqual((second[1], second[3], second[4]), (1, "Second", "x" * 300 + "\u2026"))

        # A click reaches the page and brings the window forward; the page's close closes it.
        self.request_close(main)
        self.wait_hidden(main)
        self.click_notification(1)
        self.assertEqual(self.server.wait_report(timeout=30), {"context": "clicked"})
        self.wait_visible(main)
        closed = wait_until(lambda: self.calls("CloseNotification"), 30, "the close")
        self.assertEqual(closed, [[1]])

    def calls(self, method):
        found = self.call(NOTIFICATIONS_NAME, NOTIFICATIONS_PATH, "org.freedesktop.DBus.Mock", "GetMethodCalls",
                          GLib.Variant("(s)", (method,)))[0]
        return [list(args) for _, args in found]


if __name__ == "__main__":
    unittest.main()
