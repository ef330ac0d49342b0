#!/usr/bin/python3
"""The hand-over from the launch window to the main window: how long after the server's
page fired its load event the main window is on screen.

The landing page sends a beacon to the local server from its load event; the main window's
map is read from the X server; both on this process's monotonic clock. Also prints exec ->
launch window mapped and exec -> main window mapped. Fresh profile per start; no window
manager (as the shared measuring tool).

    /usr/bin/python3 bench/handover.py [--runs 7]
"""

import argparse
import sys
import time

from bench_session import Session, median

LANDING = """<!doctype html><html><head><meta charset="utf-8"><title>landing</title></head>
<body><h1>landing</h1><script>
addEventListener("load", () => navigator.sendBeacon("/beacon/loaded"));
</script></body></html>"""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--before", metavar="BINARY", help="an earlier build of the client, measured alongside")
    arguments = parser.parse_args()
    clients = [("velmo", None)] + ([("before", arguments.before)] if arguments.before else [])
    rows = {name: [] for name, _ in clients}
    with Session() as session:
        session.site.serve("/channels/me", LANDING)
        for number, (name, binary) in ((n, c) for n in range(arguments.warmup + arguments.runs) for c in clients):
            process, started = session.start(session.client_command(binary))
            main_map = session.x.wait_map("main", after=started)
            # On a fast server no launch window appears at all.
            launch = session.x.wait_map("updater", after=started, timeout=0)
            loaded = session.site.beacon("loaded", after=started, timeout=5)
            session.stop(process)
            row = {"launch": launch and (launch - started) * 1000, "main": main_map and (main_map - started) * 1000,
                   "handover": loaded and main_map and (main_map - loaded) * 1000}
            warm = number < arguments.warmup
            print("%-6s %s launch window %s ms, main window %s ms, load event -> main window %s ms" % (
                name, "warm-up" if warm else "run %d" % (number - arguments.warmup + 1),
                *("%.1f" % row[k] if row[k] is not None else "-" for k in ("launch", "main", "handover"))),
                flush=True)
            if not warm:
                rows[name].append(row)
            time.sleep(1)
    print()
    names = [name for name, _ in clients]
    print("| figure (median of %d) | %s |" % (arguments.runs, " | ".join(names)))
    print("|---|" + "---|" * len(names))
    for key, text in (("launch", "exec -> launch window mapped, ms"), ("main", "exec -> main window mapped, ms"),
                      ("handover", "page load event -> main window mapped, ms")):
        values = [median(r[key] for r in rows[name]) for name in names]
        print("| %s | %s |" % (text, " | ".join("-" if v is None else "%.1f" % v for v in values)))
    for name in names:
        values = sorted(r["handover"] for r in rows[name] if r["handover"] is not None)
        print("%s hand-over, every run: %s" % (name, ", ".join("%.1f" % v for v in values)))


if __name__ == "__main__":
    sys.exit(main())
