#!/usr/bin/python3
"""Idle and load: what the client costs while nothing happens, and whether its memory comes
back after heavy use.

One start with the main window showing a quiet page (no timers, no animation):
  1. idle memory: PSS and RSS of every process of the client's tree, 5 s after the main
     window is shown;
  2. idle wake-ups: context switches of every thread of every process over --idle seconds
     (default 60), per second, and the CPU time used;
  3. load: the page makes --notify awaited `notify` calls with a picture (ten different
     pictures in turn; a stand-in notification service answers) and then --calls awaited
     `app_version` calls;
  4. memory again --settle seconds after the load, against the idle figure.

    /usr/bin/python3 bench/idle_and_load.py [--idle 60] [--notify 10000] [--calls 100000]
"""

import argparse
import os
import subprocess
import sys
import time
import zlib
import struct

from bench_session import Session, memory, wakeups, wakeups_between

QUIET_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>quiet</title></head>
<body style="background:#fff"><h1>A quiet page</h1><p>Nothing moves here.</p><script>
const PICTURES = %(pictures)s;
async function hold(name) {
  for (;;) {
    try { if ((await fetch("/hold/" + name)).ok) return; } catch (e) {}
  }
}
addEventListener("load", async () => {
  navigator.sendBeacon("/beacon/loaded");
  await hold("load");
  const bridge = window.__velmo;
  for (let i = 0; i < %(notify)d; ++i)
    await bridge.invoke("notify", {title: "Message " + i, body: "hello", image: PICTURES[i %% PICTURES.length]});
  navigator.sendBeacon("/beacon/notified");
  for (let i = 0; i < %(calls)d; ++i) await bridge.invoke("app_version");
  navigator.sendBeacon("/beacon/done");
});
</script></body></html>"""


def png(side, rgb):
    """A small solid PNG, as bytes."""
    row = b"\x00" + bytes(rgb) * side
    raw = zlib.compress(row * side)
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(
        ">I", zlib.crc32(kind + data) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", raw) + chunk(b"IEND", b""))


def tree_memory(pid):
    rows = memory(pid)
    return rows, sum(r[2] for r in rows) / 1024, sum(r[3] for r in rows) / 1024


def print_memory(title, rows):
    print(title)
    for pid, name, pss, rss in sorted(rows, key=lambda r: -r[2]):
        print("  %-22s %7d  PSS %7.1f MiB  RSS %7.1f MiB" % (name, pid, pss / 1024, rss / 1024))
    print("  %-30s PSS %7.1f MiB  RSS %7.1f MiB" % ("whole tree", sum(r[2] for r in rows) / 1024,
                                                    sum(r[3] for r in rows) / 1024))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--idle", type=float, default=60)
    parser.add_argument("--notify", type=int, default=10000)
    parser.add_argument("--calls", type=int, default=100000)
    parser.add_argument("--settle", type=float, default=10)
    arguments = parser.parse_args()
    pictures = [list(png(48, (20 * i, 100, 255 - 20 * i))) for i in range(10)]
    page = QUIET_PAGE % {"pictures": pictures, "notify": arguments.notify, "calls": arguments.calls}
    with Session() as session:
        session.site.serve("/channels/me", page)
        daemon = subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", "--template", "notification_daemon"],
                                  env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  start_new_session=True)
        session.processes.append(daemon)
        time.sleep(1)
        process, started = session.start(session.client_command())
        try:
            shown = session.x.wait_map("main", after=started)
            if shown is None or session.site.beacon("loaded", after=started) is None:
                print("the main window did not show the page")
                return 1
            time.sleep(5)
            rows, idle_pss, idle_rss = tree_memory(process.pid)
            print_memory("idle memory, 5 s after the main window was shown:", rows)
            client = [r for r in rows if r[1] == "velmo"]
            idle_client_rss = client[0][3] / 1024 if client else None

            before = wakeups(process.pid)
            time.sleep(arguments.idle)
            after = wakeups(process.pid)
            ticks = os.sysconf("SC_CLK_TCK")
            print("\nidle over %.0f s (quiet page shown):" % arguments.idle)
            for pid, (name, switches, cpu) in sorted(wakeups_between(before, after).items()):
                print("  %-22s %7d  wake-ups %6.2f /s  CPU %6.3f s" % (name, pid, switches / arguments.idle, cpu / ticks))

            session.site.open_gate("load")
            load_start = time.monotonic()
            notified = session.site.beacon("notified", after=load_start, timeout=1800)
            done = session.site.beacon("done", after=load_start, timeout=1800)
            if done is None:
                print("the load did not finish")
                return 1
            print("\nload: %d notify calls in %.1f s, %d app_version calls in %.1f s" % (
                arguments.notify, notified - load_start, arguments.calls, done - notified))
            time.sleep(arguments.settle)
            rows, load_pss, load_rss = tree_memory(process.pid)
            print_memory("memory %.0f s after the load:" % arguments.settle, rows)
            time.sleep(arguments.settle * 2)
            later, later_pss, later_rss = tree_memory(process.pid)
            print("  (%.0f s after the load: whole tree PSS %.1f MiB, RSS %.1f MiB)" % (
                arguments.settle * 3, later_pss, later_rss))
            client = [r for r in rows if r[1] == "velmo"]
            print("\n| figure | idle | after the load | ratio |")
            print("|---|---|---|---|")
            print("| PSS of the whole tree, MiB | %.1f | %.1f | %.3f |" % (idle_pss, load_pss, load_pss / idle_pss))
            print("| RSS of the whole tree, MiB | %.1f | %.1f | %.3f |" % (idle_rss, load_rss, load_rss / idle_rss))
            if client and idle_client_rss:
                rss = client[0][3] / 1024
                print("| RSS of the client process, MiB | %.1f | %.1f | %.3f |" % (idle_client_rss, rss,
                                                                                 rss / idle_client_rss))
        finally:
            session.stop(process)
    return 0


if __name__ == "__main__":
    sys.exit(main())
