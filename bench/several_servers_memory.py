#!/usr/bin/python3
"""Memory per server kept open: the client's whole process tree (PSS) with one, two and three
servers listed, each server's page a quiet one on its own origin, against the engine's own
cost of a second page of another origin (MiniBrowser with one page, then two, measured in the
same run). Run by hand; the goal is that each added server costs no more than MiniBrowser's
second page.

    /usr/bin/python3 bench/several_servers_memory.py [--rounds 3] [--settle 5]
"""

import argparse
import os
import time

from bench_session import MINIBROWSER, Session, Site, median, memory

QUIET_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>quiet</title></head>
<body style="background:#fff"><h1>A quiet page</h1><script>
addEventListener("load", () => navigator.sendBeacon("/beacon/loaded-" + location.hostname));
</script></body></html>"""


def pss_by_program(pid):
    """{program: PSS in KiB} over the process tree, and "all" for the whole tree."""
    programs = {"all": 0}
    for _, name, pss, _ in memory(pid):
        programs[name] = programs.get(name, 0) + pss
        programs["all"] += pss
    return programs


def measure(session, command, env, waits, settle):
    started = time.monotonic()
    process, _ = session.start(command, env=env)
    try:
        for site, name in waits:
            site.beacon(name, after=started, timeout=60)
        time.sleep(settle)
        return pss_by_program(process.pid)
    finally:
        session.stop(process)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--settle", type=float, default=5.0)
    options = parser.parse_args()

    with Session() as session:
        first = session.site
        # A second site gives a third origin; "localhost" a second origin on the first site.
        second = Site()
        try:
            for site in (first, second):
                site.serve("/channels/me", QUIET_PAGE)
                site.serve("/", QUIET_PAGE)
            port = first.origin.rsplit(":", 1)[1]
            origins = [first.origin, "http://localhost:" + port, second.origin]
            waits = [(first, "loaded-127.0.0.1"), (first, "loaded-localhost"), (second, "loaded-127.0.0.1")]
            client = session.client_command()
            rows = {name: [] for name in ("velmo 1", "velmo 2", "velmo 3", "MiniBrowser 1", "MiniBrowser 2")}
            for _ in range(options.rounds):
                for count in (1, 2, 3):
                    env = session.profile_with_servers(origins[:count])
                    rows[f"velmo {count}"].append(measure(session, client, env, waits[:count], options.settle))
                for count in (1, 2):
                    command = [MINIBROWSER] + [o + "/channels/me" for o in origins[:count]]
                    rows[f"MiniBrowser {count}"].append(
                        measure(session, command, session.fresh_profile(), waits[:count], options.settle))
        finally:
            second.close()

    figures = {name: median([programs["all"] for programs in values]) for name, values in rows.items()}
    for name, value in figures.items():
        print(f"{name:>14}: {value / 1024:8.1f} MiB PSS (median of {options.rounds})")
        programs = sorted({program for programs in rows[name] for program in programs} - {"all"})
        for program in programs:
            share = median([programs.get(program, 0) for programs in rows[name]])
            print(f"{'':>16}{program:<28} {share / 1024:8.1f} MiB")
    per_server = (figures["velmo 3"] - figures["velmo 1"]) / 2
    engine = figures["MiniBrowser 2"] - figures["MiniBrowser 1"]
    print(f"per added server: {per_server / 1024:.1f} MiB; MiniBrowser's second page: {engine / 1024:.1f} MiB")
    print("goal met" if per_server <= engine else "goal missed")


if __name__ == "__main__":
    main()
