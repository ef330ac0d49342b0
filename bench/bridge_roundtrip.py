"""Round-trip latency and throughput of the page bridge, against the floor of the engine.

Run by hand (never part of the tests), under Debian's /usr/bin/python3, from a build
configured with -DVELMO_BENCH=ON:

    VELMO_BINARY=build-bench/src/velmo VELMO_BUILD_DIR=build-bench \\
        /usr/bin/python3 bench/bridge_roundtrip.py [--calls 10000] [--rounds 1]

One page, served by the end-to-end test server, times sequential awaited calls with
performance.now() and reports the median, the 99th percentile and the calls per second.
It is loaded three ways on one private display, one after another, each round:

    script-message  bridge_floor: a script message handler with reply, answered at once
    user-message    bridge_floor: the client's extension and user message, answered at once
    bridge          the real client: window.__velmo.invoke("app_version")

The target: the bridge's median within 1.25x of the script-message floor's.
"""

import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "e2e"))

from harness import ClientTestCase, _end_process  # noqa: E402
from local_server import REPORT_SCRIPT  # noqa: E402

TARGET_RATIO = 1.25
# A cross-origin isolated page gets a finer performance.now() than the 1 ms of others.
ISOLATION = {"Cross-Origin-Opener-Policy": "same-origin", "Cross-Origin-Embedder-Policy": "require-corp"}
WAYS = ("script-message", "user-message", "bridge")
SETTINGS = {"calls": 10000, "rounds": 1, "ways": WAYS}

# The page reads how to call from its query ("via"); the bridge is the default, as the
# client loads the landing page without one.
TIMING_PAGE = "<!doctype html><html><head><meta charset='utf-8'><title>bridge round trip</title>" + REPORT_SCRIPT + """
<script>
const CALLS = %(calls)d;
const WARM_UP = 500;
const via = new URLSearchParams(location.search).get("via") || "bridge";
const call = via === "script-message"
    ? () => window.webkit.messageHandlers.floor.postMessage("app_version")
    : () => window.__velmo.invoke("app_version");

// The smallest step performance.now() shows, so that the figures can be read against it.
function clockStep() {
  let step = Infinity;
  for (let i = 0; i < 1000; i++) {
    const a = performance.now();
    let b = performance.now();
    while (b === a) b = performance.now();
    step = Math.min(step, b - a);
  }
  return step;
}

async function run() {
  const value = await call();
  for (let i = 0; i < WARM_UP; i++) await call();
  const times = new Float64Array(CALLS);
  const start = performance.now();
  for (let i = 0; i < CALLS; i++) {
    const before = performance.now();
    await call();
    times[i] = performance.now() - before;
  }
  const total = performance.now() - start;
  times.sort();
  const at = (q) => times[Math.min(CALLS - 1, Math.ceil(q * CALLS) - 1)];
  return {via, value, calls: CALLS, median_ms: (times[CALLS / 2 - 1] + times[CALLS / 2]) / 2,
          p99_ms: at(0.99), max_ms: times[CALLS - 1], total_ms: total, calls_per_second: CALLS / (total / 1000),
          clock_step_ms: clockStep(), isolated: self.crossOriginIsolated === true};
}

addEventListener("load", () => setTimeout(() => run().then(report, (error) => report({via, error: String(error)})), 1000));
</script></head><body>timing</body></html>
"""


def build_dir():
    path = os.environ.get("VELMO_BUILD_DIR")
    if not path:
        raise RuntimeError("VELMO_BUILD_DIR must name the build folder (configured with -DVELMO_BENCH=ON)")
    return pathlib.Path(path)


class BridgeRoundTrip(ClientTestCase):
    def run_floor(self, via):
        floor = build_dir() / "bench" / "bridge_floor"
        extension = pathlib.Path(os.environ["VELMO_BINARY"]).resolve().parent / "webext"
        url = self.server.url + "channels/me?via=" + via
        command = [str(floor), via, url] if via == "script-message" else [str(floor), via, str(extension), url]
        with open(self._root / f"floor-{via}.stderr", "wb") as stderr:
            process = self._spawn(command, group=True, env=self.env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=stderr)
        try:
            return self.server.wait_report(timeout=300)
        finally:
            _end_process(process, group=True)

    def run_bridge(self):
        self.choose_server(self.server.url)
        client = self.start_client()
        try:
            return self.server.wait_report(timeout=300)
        finally:
            client.terminate()
            client.wait()

    def test_round_trip(self):
        self.server.set_response("/channels/me", TIMING_PAGE % {"calls": SETTINGS["calls"]}, headers=ISOLATION)
        results = {via: [] for via in SETTINGS["ways"]}
        for _ in range(SETTINGS["rounds"]):
            for via in results:
                results[via].append(self.run_bridge() if via == "bridge" else self.run_floor(via))
        for via, reports in results.items():
            for report in reports:
                self.assertNotIn("error", report, f"{via}: {report}")
                self.assertIsInstance(report["value"], str, via)  # a version text came back
                self.assertTrue(report["isolated"], f"{via}: the page was not cross-origin isolated")
        print_table(results)


def summary(reports):
    """The median over rounds of each figure."""
    return {key: statistics.median(r[key] for r in reports)
            for key in ("median_ms", "p99_ms", "max_ms", "calls_per_second", "clock_step_ms")}


def print_table(results):
    figures = {via: summary(reports) for via, reports in results.items()}
    floor = figures.get("script-message", {}).get("median_ms")
    print(f"\n{SETTINGS['calls']} sequential calls, {SETTINGS['rounds']} round(s); median over rounds")
    print(f"{'':16}{'median ms':>12}{'p99 ms':>10}{'max ms':>10}{'calls/s':>10}{'x floor':>9}{'clock ms':>10}")
    for via, f in figures.items():
        ratio = f"{f['median_ms'] / floor:9.2f}" if floor else f"{'-':>9}"
        print(f"{via:16}{f['median_ms']:12.4f}{f['p99_ms']:10.4f}{f['max_ms']:10.3f}{f['calls_per_second']:10.0f}"
              f"{ratio}{f['clock_step_ms']:10.4f}")
    if floor and "bridge" in figures:
        ratio = figures["bridge"]["median_ms"] / floor
        verdict = "met" if ratio <= TARGET_RATIO else "missed"
        print(f"target (bridge median within {TARGET_RATIO}x of the script-message floor): {verdict}, {ratio:.2f}x")
    print(json.dumps(results))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--calls", type=int, default=SETTINGS["calls"], help="timed calls per page (even)")
    parser.add_argument("--rounds", type=int, default=SETTINGS["rounds"], help="times to load each page")
    parser.add_argument("--only", choices=WAYS, action="append", help="measure only this way (repeatable)")
    options = parser.parse_args()
    SETTINGS.update(calls=options.calls - options.calls % 2, rounds=options.rounds, ways=options.only or WAYS)
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(BridgeRoundTrip)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
