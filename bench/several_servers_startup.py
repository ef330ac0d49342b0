#!/usr/bin/python3
"""Start-up with several servers: exec -> the main window on screen with the first server's
page (the window maps only once its page has loaded), with one server listed and with three,
alternating, each start in a fresh profile. Each server's page is a quiet one on its own
origin. Run by hand; the goal is that three servers start no later than one server + 10 %.

    /usr/bin/python3 bench/several_servers_startup.py [--rounds 7]
"""

import argparse
import time

from bench_session import Session, Site, median

QUIET_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>quiet</title></head>
<body style="background:#fff"><h1>A quiet page</h1></body></html>"""


def start_once(session, origins):
    """Milliseconds from exec to the main window's map, or None."""
    process, started = session.start(session.client_command(), env=session.profile_with_servers(origins))
    try:
        mapped = session.x.wait_map(role="main", after=started, timeout=60)
        # Every server's page is left to load before the next start.
        time.sleep(2)
        return None if mapped is None else (mapped - started) * 1000
    finally:
        session.stop(process)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=7)
    options = parser.parse_args()

    with Session() as session:
        sites = [session.site, Site(), Site()]
        try:
            for site in sites:
                site.serve("/channels/me", QUIET_PAGE)
            origins = [site.origin for site in sites]
            start_once(session, origins)  # warms the caches of the disk
            times = {1: [], 3: []}
            for _ in range(options.rounds):
                for count in (1, 3):
                    times[count].append(start_once(session, origins[:count]))
        finally:
            for site in sites[1:]:
                site.close()

    for count, values in times.items():
        shown = ", ".join("-" if v is None else f"{v:.0f}" for v in values)
        print(f"{count} server{'s' if count > 1 else ''}: median {median(values):.0f} ms  ({shown})")
    ratio = median(times[3]) / median(times[1])
    print(f"three servers / one: {ratio:.2f}")
    print("goal met" if ratio <= 1.10 else "goal missed")


if __name__ == "__main__":
    main()
