"""The main window keeps to its server in the real client: links, frames and new windows
that lead elsewhere go to the desktop's default handlers (a recorder here) and leave the page
where it was; the title-bar marker; camera requests granted silently only to the server."""

import json
import queue
import time

from harness import ClientTestCase, wait_until
from local_server import Response, TestServer

MARKER = "linux"
PROMPT_TITLE = "Allow access?"

# Runs in every test page (also in blob documents it makes): polls /command on its server and
# carries out each new command once, reporting to /report.
AGENT = r"""
function agent(origin, seen) {
  const load = Math.random().toString(36).slice(2);
  const marker = () => (document.documentElement && document.documentElement.dataset.desktopTitlebar) || null;
  const markerAtStart = marker();
  const report = (value) => fetch(origin + "/report", {method: "POST", headers: {"Content-Type": "application/json"},
                                                      body: JSON.stringify(value)});
  const message = (name) => new Promise((resolve) => {
    const timer = setTimeout(() => resolve(null), 20000);
    window.addEventListener("message", (event) => {
      if (event.data && event.data.frame === name) { clearTimeout(timer); resolve(event.data); }
    });
  });
  const frame = (src) => {
    const element = document.createElement("iframe");
    const loaded = new Promise((resolve) => { element.onload = () => resolve(true); setTimeout(() => resolve(false), 20000); });
    element.src = src;
    document.body.appendChild(element);
    return {element, loaded};
  };
  const tell = (name) => "<script>parent.postMessage({frame: '" + name + "', marker: " +
      "document.documentElement.dataset.desktopTitlebar || null}, '*')</" + "script>";
  const actions = {
    status: (c) => report({n: c.n, load, href: location.href, marker_at_start: markerAtStart, marker: marker()}),
    go: async (c) => { await report({n: c.n}); location.href = c.url; },
    camera: async (c) => {
      let answer;
      try {
        const stream = await navigator.mediaDevices.getUserMedia({video: true});
        stream.getTracks().forEach((track) => track.stop());
        answer = "granted";
      } catch (error) { answer = error.name; }
      await report({n: c.n, camera: answer, href: location.href});
    },
    frames: async (c) => {
      const fromData = message("data"), fromBlob = message("blob");
      const blank = frame("about:blank");
      frame("data:text/html," + encodeURIComponent(tell("data")));
      frame(URL.createObjectURL(new Blob([tell("blob")], {type: "text/html"})));
      frame(c.elsewhere);
      const blankLoaded = await blank.loaded;
      const doc = blank.element.contentDocument;
      await report({n: c.n, about: blankLoaded && doc !== null && doc.URL === "about:blank",
                    about_marker: doc && doc.documentElement ? doc.documentElement.dataset.desktopTitlebar || null : null,
                    data: await fromData, blob: await fromBlob});
    },
  };
  async function poll() {
    try {
      const command = await (await fetch(origin + "/command", {cache: "no-store"})).json();
      if (command.n > seen) { seen = command.n; await actions[command.action](command); }
    } catch (error) {}
    setTimeout(poll, 100);
  }
  poll();
}
"""

LINK_STYLE = "position:absolute;left:20px;width:400px;height:50px;display:block;font:20px sans-serif;"


def link_top(row):
    return 20 + 70 * row


class NavigationTest(ClientTestCase):
    def setUp(self):
        super().setUp()
        self.other = TestServer().start()
        self.addCleanup(self.other.stop)
        self.other.set_page("/elsewhere", "<p>elsewhere</p>")
        self.other.set_page("/framed", "<p>framed</p>")
        self.command_n = 0
        self.answered = 0  # pages skip the commands answered before they were served
        self.set_command("status")
        self.record_default_handler(self.RECORDED_TYPES + ("x-scheme-handler/velmo", "text/plain"))
        self.note = self.home / "note.txt"
        self.note.write_text("a local file\n")

    # ---- the pages ----

    def page(self, body="", head=""):
        """A server page carrying the agent; made when requested so that it skips older commands."""
        def serve(request):
            html = (f"<!doctype html><html><head><meta charset='utf-8'><title>Server page</title>"
                    f"<script>{AGENT}\nagent({json.dumps(self.server.origin)}, {self.answered});</script>{head}"
                    f"</head><body>{body}</body></html>")
            return Response(200, html.encode())
        return serve

    def links(self, rows):
        """Links (or buttons) stacked from the top of the page, one per (kind, target)."""
        html = []
        for row, (kind, target) in enumerate(rows):
            style = f"{LINK_STYLE}top:{link_top(row)}px"
            if kind == "button":
                html.append(f"<button style='{style}' onclick='window.open({json.dumps(target)})'>open</button>")
            elif kind == "twenty":
                loop = f"for (let i = 0; i < 20; i++) window.open({json.dumps(target)} + i)"
                html.append(f"<button style='{style}' onclick='{loop}'>open twenty</button>")
            else:
                extra = " target='_blank'" if kind == "blank" else ""
                html.append(f"<a style='{style}' href='{target}'{extra}>{kind} {target}</a>")
        return "".join(html)

    # ---- talking to the page ----

    def set_command(self, action, **arguments):
        self.command_n += 1
        body = json.dumps({"n": self.command_n, "action": action, **arguments})
        self.server.set_response("/command", body, content_type="application/json")
        return self.command_n

    def answer(self, n, timeout=60):
        """The report the page made for command n."""
        def found():
            try:
                value = self.server.wait_report(timeout=1)
            except queue.Empty:
                return None
            return value if value.get("n") == n else None
        value = wait_until(found, timeout, f"the page's answer to command {n}", interval=0)
        self.answered = n
        return value

    def status(self):
        return self.answer(self.set_command("status"))

    def wait_opened(self, count):
        return wait_until(lambda: len(self.opened()) >= count and self.opened(), 60, f"{count} opened addresses")

    # ---- the tests ----

    def test_pages_stay_on_their_server(self):
        origin = self.server.origin
        rows = [
            ("link", "https://other.example/path?q=1"),
            ("link", f"{self.other.origin}/elsewhere"),
            ("blank", f"{origin}/channels/other"),
            ("button", "https://popup.example/opened"),
            ("link", "mailto:someone@example.com?subject=Hello"),
            ("link", self.note.as_uri()),
            ("link", "velmo://auth?code=1"),
        ]
        self.server.set_handler("/channels/me", self.page(self.links(rows)))
        self.server.set_handler("/channels/other", self.page("<p>other channel</p>"))
        self.server.set_handler("/replaced", self.page(head="""<script>
            document.replaceChild(document.createElement("html"), document.documentElement);
            document.documentElement.appendChild(document.createElement("body"));
            </script>"""))
        self.choose_server(self.server.url)
        self.start_client()
        main = self.wait_window("main")

        first = self.status()
        self.assertEqual(first["href"], f"{origin}/channels/me")
        self.assertEqual((first["marker_at_start"], first["marker"]), (MARKER, MARKER))

        # Each address that leads elsewhere lands in the default handler, once; the page stays.
        expected = []
        for row, (kind, target) in enumerate(rows[:5]):
            with self.subTest(kind=kind, target=target):
                self.click(main, 200, link_top(row) + 25)
                expected.append(target)
                self.assertEqual(self.wait_opened(len(expected)), expected)
                self.assertEqual(self.status()["load"], first["load"])

        # file: and velmo: addresses go nowhere: the next address opened follows straight on
        # (once the browser may be asked again: a few addresses at once, then one every two
        # seconds).
        time.sleep(2)
        self.click(main, 200, link_top(5) + 25)
        self.click(main, 200, link_top(6) + 25)
        self.click(main, 200, link_top(0) + 25)
        expected.append(rows[0][1])
        self.assertEqual(self.wait_opened(len(expected)), expected)
        self.assertEqual(self.status()["load"], first["load"])

        # Frames: about:blank, data: and blob: load (without the marker, which is for the top
        # frame only); one on another origin is refused, and nothing opens without the user.
        frames = self.answer(self.set_command("frames", elsewhere=f"{self.other.origin}/framed"))
        self.assertTrue(frames["about"])
        self.assertIsNone(frames["about_marker"])
        self.assertEqual(frames["data"], {"frame": "data", "marker": None})
        self.assertEqual(frames["blob"], {"frame": "blob", "marker": None})
        # A script that sends the page elsewhere by itself is refused without a word.
        self.answer(self.set_command("go", url=f"{self.other.origin}/scripted"))
        self.assertEqual(self.status()["load"], first["load"])

        # A page that replaces its document element keeps the marker.
        self.answer(self.set_command("go", url=f"{origin}/replaced"))
        replaced = wait_until(lambda: (s := self.status())["href"].endswith("/replaced") and s, 60, "the page")
        self.assertEqual(replaced["marker"], MARKER)

        self.assertEqual(self.opened(), expected)
        self.assertFalse(self.server.requested("/channels/other"))
        self.assertEqual(self.other.requests, [])

    def test_a_click_that_opens_twenty_windows_opens_only_a_few(self):
        self.server.set_handler("/channels/me", self.page(self.links([("twenty", "https://popup.example/")])))
        self.choose_server(self.server.url)
        self.start_client()
        main = self.wait_window("main")
        self.status()
        self.click(main, 200, link_top(0) + 25)
        opened = self.wait_opened(5)
        time.sleep(1)
        self.assertEqual(self.opened(), opened)
        # Each address starts its own opener process, so they may land in any order.
        self.assertEqual(sorted(opened), [f"https://popup.example/{i}" for i in range(5)])

    def start_on_server(self):
        self.server.set_handler("/channels/me", self.page())
        self.choose_server(self.server.url)
        self.start_client(env={"VELMO_MOCK_CAPTURE_DEVICES": "1"})
        return self.wait_window("main")

    def test_camera_is_granted_without_a_prompt_to_the_server(self):
        self.start_on_server()
        on_server = self.answer(self.set_command("camera"))
        self.assertEqual(on_server["camera"], "granted")
        self.assertEqual(self.windows_named(PROMPT_TITLE), [])
