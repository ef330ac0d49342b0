"""A page whose web process ends or stops never stays on screen as its last frame: the
kernel's kill of the shown server's web process loads its page again at once (requests reach
the server again and the page's own script runs), a hidden server's once it is shown; the
fourth kill within five minutes shows the client's own page, whose "Reload" recovers; and a
stopped web process gets a bar that offers to reload it, which goes when the process answers
again and, pressed, ends the stuck process and loads the page again."""

import json
import os
import queue
import signal
import time

from harness import ClientTestCase, wait_until
from local_server import REPORT_SCRIPT, TestServer, solid_page

FIRST_COLOUR = (0x2A, 0x9D, 0x8F)
SECOND_COLOUR = (0xE7, 0x6F, 0x51)
# The mark of the client's page about a page that keeps stopping.
DANGER = (0xF2, 0x72, 0x7A)
# The shortened wait before the bar is offered, in milliseconds.
PATIENCE_MS = 3000

# Counts once a second and reports each beat, each load with an identity of its own.
BEATING_SCRIPT = REPORT_SCRIPT + """<script>
const load = Math.random().toString(36).slice(2);
let beat = 0;
report({context: "loaded", server: "NAME", load});
setInterval(() => report({context: "beat", server: "NAME", load, beat: ++beat}), 1000);
</script>"""


def beating_page(colour, name):
    return solid_page(colour, script=BEATING_SCRIPT.replace("NAME", name))


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.extend(children.get(current, []))
        todo.extend(children.get(current, []))
    return found


def gone(pid):
    """The process has ended (a zombie until its parent waits for it)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def web_processes(client):
    """The client's web processes that are alive (not zombies), by pid."""
    found = set()
    for pid in descendants(client.process.pid):
        try:
            with open(f"/proc/{pid}/stat") as f:
                text = f.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        state = text.rsplit(")", 1)[1].split()[0]
        if name.startswith("WebKitWebProc") and state != "Z":
            found.add(pid)
    return found


class PageProcessesTest(ClientTestCase):
    def setUp(self):
        super().setUp()
        self.server.set_page("/channels/me", beating_page("#2a9d8f", "first"))

    # ---- what the pages tell ----

    def next_report(self, server, context, timeout=60):
        """The next report of that kind, skipping the others."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                report = server.wait_report(timeout=max(0.1, deadline - time.monotonic()))
            except queue.Empty:
                raise AssertionError(f"no {context} report within {timeout} s") from None
            if report.get("context") == context:
                return report

    def drain(self, server):
        while True:
            try:
                server.wait_report(timeout=0.01)
            except queue.Empty:
                return

    def beats_within(self, server, seconds):
        """How many beats came in the time."""
        self.drain(server)
        time.sleep(seconds)
        count = 0
        while True:
            try:
                report = server.wait_report(timeout=0.01)
            except queue.Empty:
                return count
            count += report.get("context") == "beat"

    def comes_back(self, server, previous_load):
        """The page loads again (a new load of its script) and keeps beating."""
        loaded = self.next_report(server, "loaded")
        self.assertNotEqual(loaded["load"], previous_load)
        beat = self.next_report(server, "beat", timeout=30)
        self.assertEqual(beat["load"], loaded["load"])
        return loaded["load"]

    # ---- the web processes ----

    def process_of_shown_page(self, client, server, candidates):
        """The web process among candidates that the shown page beats in: the one that,
        stopped for a moment, stops the beats."""
        for pid in sorted(candidates):
            os.kill(pid, signal.SIGSTOP)
            try:
                silent = self.beats_within(server, 2.5) == 0
            finally:
                os.kill(pid, signal.SIGCONT)
            if silent:
                return pid
        raise AssertionError(f"no web process of {candidates} runs the page")

    def kill(self, pid):
        os.kill(pid, signal.SIGKILL)
        wait_until(lambda: gone(pid), 10, "the killed process gone")

    def top_band_differs(self, window, colour):
        """The bar over the page: the band at the top of the page is not the page's colour."""
        shot = self.screenshot(window)
        band = [shot.pixel(x, y) for x in range(40, shot.width - 40, 20) for y in (8, 16, 24)]
        return sum(1 for pixel in band if all(abs(a - b) <= 24 for a, b in zip(pixel, colour))) < len(band) / 2

    def start_two_servers(self, env=None):
        self.second = TestServer()
        self.second.start()
        self.addCleanup(self.second.stop)
        second_url = f"http://localhost:{self.second.port}/"
        self.second.set_page("/channels/me", beating_page("#e76f51", "second"))
        self.choose_server(self.server.url)
        (self.app_config_dir / "servers.json").write_text(json.dumps({"servers": [self.server.url, second_url]}))
        client = self.start_client(env=env)
        main = self.wait_window("main")
        return client, main

    # ---- tests ----

    def test_a_killed_page_comes_back_shown_at_once_hidden_when_shown(self):
        client, main = self.start_two_servers()
        first_load = self.next_report(self.server, "loaded")["load"]
        second_load = self.next_report(self.second, "loaded")["load"]
        processes = web_processes(client)
        first_process = self.process_of_shown_page(client, self.server, processes)
        # Each server's page has a web process of its own.
        self.assertEqual(len(processes), 2, processes)
        second_process = (processes - {first_process}).pop()

        # The shown server's process is killed: its page is back at once.
        self.kill(first_process)
        first_load = self.comes_back(self.server, first_load)
        wait_until(lambda: "the page of " + self.server.url.rstrip("/") + " ended: its process crashed or was killed"
                   in client.stderr_text(), 10, "the journal's line")

        # The hidden server's: nothing until the user turns to it, then it is back.
        self.kill(second_process)
        time.sleep(3)
        self.drain(self.second)
        self.assertFalse(any(pid == second_process for pid in web_processes(client)))
        self.press(main, "ctrl+2")
        self.comes_back(self.second, second_load)
        wait_until(lambda: self.screenshot(main).fraction_near(SECOND_COLOUR) > 0.8, 30, "the second server's page")
        # The first keeps beating behind it.
        self.assertGreater(self.beats_within(self.server, 3), 0)

    def test_the_fourth_kill_within_five_minutes_shows_the_clients_page(self):
        self.choose_server(self.server.url)
        client = self.start_client()
        main = self.wait_window("main")
        load = self.next_report(self.server, "loaded")["load"]
        for _ in range(3):
            process = self.process_of_shown_page(client, self.server, web_processes(client))
            self.kill(process)
            load = self.comes_back(self.server, load)

        process = self.process_of_shown_page(client, self.server, web_processes(client))
        self.kill(process)
        wait_until(lambda: self.screenshot(main).fraction_near(DANGER, 16, 2) > 0.0005, 30, "the client's page")
        self.assertEqual(self.beats_within(self.server, 3), 0, "the page is not loaded a fourth time")

        # "Reload" has the focus: Return recovers, counted from zero.
        self.press(main, "Return")
        load = self.comes_back(self.server, load)
        process = self.process_of_shown_page(client, self.server, web_processes(client))
        self.kill(process)
        self.comes_back(self.server, load)

    def test_a_stopped_page_is_offered_a_reload(self):
        self.choose_server(self.server.url)
        client = self.start_client("--verbose", env={"VELMO_TEST_UNRESPONSIVE_MS": str(PATIENCE_MS)})
        main = self.wait_window("main")
        load = self.next_report(self.server, "loaded")["load"]
        wait_until(lambda: self.screenshot(main).fraction_near(FIRST_COLOUR) > 0.8, 30, "the page")
        process = self.process_of_shown_page(client, self.server, web_processes(client))

        def stop_until_offered():
            os.kill(process, signal.SIGSTOP)
            # The engine asks the page to answer as the user acts on it.
            deadline = time.monotonic() + 60
            while not self.top_band_differs(main, FIRST_COLOUR):
                self.assertLess(time.monotonic(), deadline, "no bar offered to reload the page")
                self.press(main, "shift")
                time.sleep(1)

        stop_until_offered()
        # It answers again: the bar goes, the page is the same one.
        os.kill(process, signal.SIGCONT)
        wait_until(lambda: not self.top_band_differs(main, FIRST_COLOUR), 30, "the bar gone")
        self.assertEqual(self.next_report(self.server, "beat")["load"], load)

        stop_until_offered()
        self.press(main, "alt+r")
        self.comes_back(self.server, load)
        wait_until(lambda: gone(process), 10, "the stuck process ended")
        wait_until(lambda: not self.top_band_differs(main, FIRST_COLOUR), 30, "the bar gone")
