#!/usr/bin/python3
"""A page that floods the bridge: the client's peak memory and threads, and how long a cheap
call waits meanwhile. Run by hand; the goals are a peak within 100 MB of the idle client and
a cheap call that stays answered (its slowest answer well under a second).

    /usr/bin/python3 bench/bridge_flood.py [--rounds 1]

Two servers are listed. The shown one's page, once loaded, sends at once and without
waiting: 40 notify calls of 15 MB (above the limit), 40 of 7.5 MB (within it) and 2,000
small ones. The other server's page, in its own web process, times an app_version call
every 100 ms meanwhile (a page's own timing would count the flooding page's own work of
writing its arguments). The benchmark samples the client's resident memory and threads
every 20 ms from before the flood until its last answer.
"""
import argparse
import os
import threading
import time

from bench_session import Session, Site, median

FLOOD_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>flood</title></head><body><script>
const beacon = (name, body) => navigator.sendBeacon("/beacon/" + name, body || "");
async function flood() {
  await fetch("/hold/flood");
  const huge = new Array(3750000).fill(255), large = new Array(1875000).fill(255);
  const calls = [];
  for (let i = 0; i < 40; ++i) calls.push(window.__velmo.invoke("notify", {title: "t", body: "b", image: huge}));
  for (let i = 0; i < 40; ++i) calls.push(window.__velmo.invoke("notify", {title: "t", body: "b", image: large}));
  for (let i = 0; i < 2000; ++i) calls.push(window.__velmo.invoke("notify", {title: "t" + i, body: "b"}));
  const outcomes = await Promise.allSettled(calls);
  const refused = outcomes.filter((o) => o.status === "rejected").length;
  beacon("done-" + refused);
}
addEventListener("load", () => { beacon("loaded"); flood(); });
</script></body></html>"""

TICKING_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>ticking</title></head><body><script>
const beacon = (name) => navigator.sendBeacon("/beacon/" + name, "");
async function tick() {
  await fetch("/hold/flood");
  let slowest = 0;
  const end = performance.now() + 60000;
  while (performance.now() < end) {
    const started = performance.now();
    await window.__velmo.invoke("app_version");
    slowest = Math.max(slowest, performance.now() - started);
    beacon("slowest-" + Math.round(slowest));
    await new Promise((done) => setTimeout(done, 100));
  }
}
addEventListener("load", () => { beacon("ticking"); tick(); });
</script></body></html>"""


def sample(pid):
    """(resident KiB, threads) of the process, from /proc."""
    resident = threads = 0
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                resident = int(line.split()[1])
            elif line.startswith("Threads:"):
                threads = int(line.split()[1])
    return resident, threads


def slowest_tick(site):
    with site.lock:
        return max((int(name.split("-")[1]) for name in site.beacons if name.startswith("slowest-")), default=None)


def one_round(session, second):
    env = session.profile_with_servers([session.site.origin, second.origin])
    for site in (session.site, second):
        with site.lock:
            site.beacons.clear()
            site.gates.clear()
    process, started = session.start(session.client_command(), env=env)
    try:
        if session.site.beacon("loaded", after=started, timeout=60) is None:
            raise SystemExit("the page did not load")
        if second.beacon("ticking", after=started, timeout=60) is None:
            raise SystemExit("the second server's page did not load")
        time.sleep(3)
        idle, idle_threads = sample(process.pid)
        samples, stop = [], threading.Event()

        def watch():
            while not stop.is_set():
                samples.append(sample(process.pid))
                time.sleep(0.02)

        watcher = threading.Thread(target=watch)
        watcher.start()
        flood_started = time.monotonic()
        session.site.open_gate("flood")
        second.open_gate("flood")
        done = None
        while done is None and time.monotonic() - flood_started < 300:
            with session.site.lock:
                done = next((name for name in session.site.beacons if name.startswith("done-")), None)
            time.sleep(0.05)
        stop.set()
        watcher.join()
        if done is None:
            raise SystemExit("the flood did not end within five minutes")
        _, refused = done.split("-")
        slowest = slowest_tick(second)
        return {"idle MiB": idle / 1024, "peak MiB": max(r for r, _ in samples) / 1024,
                "idle threads": idle_threads, "peak threads": max(t for _, t in samples),
                "slowest cheap call ms": -1 if slowest is None else slowest, "refused calls": int(refused),
                "seconds": time.monotonic() - flood_started}
    finally:
        session.stop(process)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=1)
    options = parser.parse_args()
    with Session() as session:
        second = Site()
        try:
            for path in ("/", "/channels/me"):
                session.site.serve(path, FLOOD_PAGE)
                second.serve(path, TICKING_PAGE)
            rows = [one_round(session, second) for _ in range(options.rounds)]
        finally:
            second.close()
    for key in rows[0]:
        print(f"{key:>24}: {median([row[key] for row in rows]):10.1f}")
    growth = median([row["peak MiB"] - row["idle MiB"] for row in rows])
    print(f"peak over idle: {growth:.1f} MiB; goal: within 100 MB")
    print("goal met" if growth * 1.048576 <= 100 else "goal missed")


if __name__ == "__main__":
    os.environ.setdefault("NO_AT_BRIDGE", "1")
    main()
