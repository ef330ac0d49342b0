#!/usr/bin/env python3
"""How often the launch window appears and how long it stays, as the server's landing page
answers sooner or later. For every delay, --runs starts of the client in a fresh profile;
X map, unmap and destroy events give, per start: whether the launch window was mapped, for
how long, and exec -> main window mapped.

    /usr/bin/python3 bench/launch_window_life.py [--runs 5] [--delays 0,0.3,0.6,1,2,4]

A window that appears must stay long enough to be read; one that would only flicker must
not appear at all.
"""

import argparse
import sys
import time

from bench_session import Session, median

LANDING = "<!doctype html><title>landing</title><p>landing"


def one_start(session, delay):
    process, started = session.start(session.client_command())
    main_map = session.x.wait_map("main", after=started, timeout=60)
    time.sleep(0.5)  # the launch window's close arrives after the main window's map
    session.x.pump(0.1)
    session.stop(process)
    launch = [(when, window) for when, window, role in session.x.maps if role == "updater" and when >= started]
    shown = None
    if launch:
        mapped_at, window = launch[0]
        gone = [when for when, gone_window in session.x.unmaps if gone_window == window and when >= mapped_at]
        shown = (min(gone) - mapped_at) * 1000 if gone else None
    return {"appeared": bool(launch), "shown": shown, "main": main_map and (main_map - started) * 1000}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--delays", default="0,0.3,0.6,1,2,4", help="seconds the landing page takes")
    arguments = parser.parse_args()
    delays = [float(d) for d in arguments.delays.split(",")]
    rows = {}
    with Session() as session:
        for delay in delays:
            session.site.serve("/channels/me", LANDING, delay=delay)
            one_start(session, delay)  # warm-up
            rows[delay] = [one_start(session, delay) for _ in range(arguments.runs)]
            for row in rows[delay]:
                print("delay %.1f s: launch window %s, shown %s ms, main window at %s ms" % (
                    delay, "appeared" if row["appeared"] else "never", row["shown"] and round(row["shown"]),
                    row["main"] and round(row["main"])), flush=True)
    print()
    print("| landing page delay | launch window appeared | shown (median, min), ms | exec -> main window (median), ms |")
    print("|---|---|---|---|")
    for delay, runs in rows.items():
        shown = [r["shown"] for r in runs if r["shown"] is not None]
        print("| %.1f s | %d of %d | %s | %s |" % (
            delay, sum(r["appeared"] for r in runs), len(runs),
            "%.0f, %.0f" % (median(shown), min(shown)) if shown else "-",
            "%.0f" % median(r["main"] for r in runs) if any(r["main"] for r in runs) else "-"))


if __name__ == "__main__":
    sys.exit(main())
