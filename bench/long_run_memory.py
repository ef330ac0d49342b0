#!/usr/bin/python3
"""Memory over a long run: two servers, each page chat-shaped (ten messages a second into a
list that keeps its last LIST_LENGTH, as a chat's history unloads what scrolled far away;
notify and set_badge every two seconds), for hours. Every minute it writes, for the UI
process and for each web process, the PSS and RSS, the threads and the open files. At the
end it reports the UI process's growth after the first ten minutes (goal: under 5 MB) and
whether its threads and open files stayed level.

    /usr/bin/python3 bench/long_run_memory.py [--minutes 120] [--csv long_run.csv]

There is no notification service on the benchmark's bus: each notify goes the client's
whole way to the desktop and is refused there, as on a desktop without one.
"""

import argparse
import os
import sys
import time

from bench_session import Session, Site, label, tree

LIST_LENGTH = 1000
WARM_UP_MINUTES = 10
GROWTH_GOAL_KIB = 5 * 1024
LEVEL_SPREAD = 2

CHAT_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>chat</title>
<style>body{font:14px sans-serif;margin:0} li{padding:2px 8px}</style></head>
<body><ul id="messages"></ul><script>
const list = document.getElementById("messages");
let sent = 0;
let unread = 0;
const words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor".split(" ");
function message() {
  const item = document.createElement("li");
  const text = [];
  for (let i = 0; i < 12; i++) text.push(words[(sent * 7 + i * 3) % words.length]);
  item.textContent = `#${sent++} ${new Date().toISOString()} ${text.join(" ")}`;
  list.appendChild(item);
  while (list.childElementCount > LIST_LENGTH) list.firstElementChild.remove();
  item.scrollIntoView();
}
setInterval(message, 100);
setInterval(() => {
  unread = (unread + 1) % 50;
  window.__velmo.invoke("notify", {title: "Mention", body: `message ${sent}`}).catch(() => {});
  window.__velmo.invoke("set_badge", {count: unread}).catch(() => {});
}, 2000);
navigator.sendBeacon("/beacon/loaded");
</script></body></html>""".replace("LIST_LENGTH", str(LIST_LENGTH))


def status_fields(pid):
    fields = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, _, value = line.partition(":")
            fields[key] = value.strip()
    return fields


def sample(pid):
    """{"pid", "label", "uss", "pss", "rss" (KiB), "threads", "files"} or None when it is gone. USS,
    the process's own pages, is what the goal is measured in: PSS swings with whatever else
    on the machine shares the engine's libraries."""
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            rollup = dict((line.split()[0].rstrip(":"), int(line.split()[1])) for line in f if line[0].isupper())
        own = rollup.get("Private_Clean", 0) + rollup.get("Private_Dirty", 0)
        return {"pid": pid, "label": label(pid), "uss": own, "pss": rollup.get("Pss", 0), "rss": rollup.get("Rss", 0),
                "threads": int(status_fields(pid)["Threads"]), "files": len(os.listdir("/proc/%d/fd" % pid))}
    except (OSError, ValueError, KeyError, IndexError):
        return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--minutes", type=float, default=120)
    parser.add_argument("--csv", default="long_run_memory.csv")
    options = parser.parse_args()

    with Session() as session:
        second = Site()
        try:
            for site in (session.site, second):
                site.serve("/channels/me", CHAT_PAGE)
            client_env = session.profile_with_servers([session.site.origin, second.origin])
            process, started = session.start(session.client_command(), env=client_env)
            for site in (session.site, second):
                if site.beacon("loaded", after=started, timeout=120) is None:
                    sys.exit("a server's page did not load")
            ui_rows = []
            with open(options.csv, "w") as out:
                out.write("minute,pid,program,uss_kib,pss_kib,rss_kib,threads,files\n")
                minute = 0
                while minute <= options.minutes:
                    if process.poll() is not None:
                        sys.exit("the client ended")
                    for pid in tree(process.pid):
                        row = sample(pid)
                        if row is None or (pid != process.pid and not row["label"].startswith("WebKitWebProc")):
                            continue
                        kind = "ui" if pid == process.pid else "web"
                        out.write("%d,%d,%s,%d,%d,%d,%d,%d\n" % (minute, pid, kind, row["uss"], row["pss"],
                                                                row["rss"], row["threads"], row["files"]))
                        print("%4d min %s %7d: USS %8.1f MiB PSS %8.1f MiB RSS %8.1f MiB threads %3d files %3d" % (
                            minute, kind, pid, row["uss"] / 1024, row["pss"] / 1024, row["rss"] / 1024,
                            row["threads"], row["files"]), flush=True)
                        if kind == "ui":
                            ui_rows.append((minute, row))
                    out.flush()
                    minute += 1
                    time.sleep(max(0.0, started + minute * 60 - time.monotonic()))
            session.stop(process)
        finally:
            second.close()

    after_warm_up = [row for minute, row in ui_rows if minute >= WARM_UP_MINUTES] or [row for _, row in ui_rows]
    growth = after_warm_up[-1]["uss"] - after_warm_up[0]["uss"]
    threads = [row["threads"] for row in after_warm_up]
    files = [row["files"] for row in after_warm_up]
    print("UI process after minute %d: USS %+.1f MiB (goal under 5 MB), threads %d..%d, open files %d..%d" % (
        WARM_UP_MINUTES, growth / 1024, min(threads), max(threads), min(files), max(files)))
    # Level: the pools' idle threads may come and go, but nothing piles up.
    level = max(threads) - min(threads) <= LEVEL_SPREAD and max(files) - min(files) <= LEVEL_SPREAD
    print("goal met" if growth < GROWTH_GOAL_KIB and level else "goal missed")


if __name__ == "__main__":
    main()
