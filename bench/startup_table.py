#!/usr/bin/python3
"""Start-up and idle memory beside WebKitGTK's MiniBrowser, with the shared measuring tool
(../shared/tools/measure-webview-anchors.sh): the same page, runs alternating, under a
private X display. Prints the issue's table with the ratios and keeps the raw data.

    /usr/bin/python3 bench/startup_table.py [--runs 7] [--out DIR] [--tool PATH]

Figures (medians): exec -> first window mapped (the client: its launch window),
exec -> page loaded and shown (the client: its main window mapped), and the PSS of the
whole process tree on the page, 3 s after it is shown; then, from first_frames.py's own
runs, exec -> launch window mapped, exec -> launch page painted and the gap between them
(MiniBrowser: the same page, loaded from the same server).
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

import first_frames
from bench_session import median

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "..", "shared", "tools", "measure-webview-anchors.sh")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--out")
    parser.add_argument("--tool", default=os.environ.get("MEASURE_TOOL", TOOL))
    parser.add_argument("--client", default=os.path.join(HERE, "start_client.sh") + " {URL}",
                        help="the client's start command for the tool ({URL}: the page)")
    parser.add_argument("--before", metavar="BINARY", help="an earlier build of the client, measured alongside")
    arguments = parser.parse_args()
    out = arguments.out or tempfile.mkdtemp(prefix="startup-table-")
    programs = ["--also", arguments.client, "--also-name", "velmo"]
    if arguments.before:
        programs = ["--also", "VELMO_BINARY=%s %s" % (arguments.before, arguments.client), "--also-name", "before"] + programs
    subprocess.run([arguments.tool, "-r", str(arguments.runs), "--no-chromium", *programs, "--out", out],
                   env=dict(os.environ, MEASURE_READY_ROLE="main"), check=True)
    runs = [json.loads(line) for line in open(os.path.join(out, "runs.jsonl")) if line.strip()]
    runs = [r for r in runs if not r.get("warmup") and r.get("ok")]

    def figure(program, key):
        values = [r[key] for r in runs if r.get("program") == program and r.get(key) is not None]
        return statistics.median(values) if values else None

    # The launch window's first frames, from first_frames.py's own runs (against a slow
    # landing page, so that the launch window stays up).
    frames = first_frames.measure(arguments.runs, out=os.path.join(out, "first-frames"), before=arguments.before)

    clients = (["before"] if arguments.before else []) + ["velmo"]
    print("\n| figure (median of %d) | MiniBrowser | %s |" % (arguments.runs, " | ".join(
        "%s | ratio" % ("Velmo before" if c == "before" else "Velmo") for c in clients)))
    print("|---|---|" + "---|---|" * len(clients))
    for key, text, unit in (("map_ms", "exec -> first window mapped", "ms"),
                            ("ready_ms", "exec -> page loaded and shown", "ms"),
                            ("pss_mib", "idle PSS of the whole tree on the page", "MiB")):
        mb = figure("MiniBrowser", key)
        fmt = "%.0f " + unit if unit == "ms" else "%.1f " + unit
        cells = [fmt % mb if mb else "-"]
        for client in clients:
            value = figure(client, key)
            cells += [fmt % value if value else "-", "%.2f" % (value / mb) if mb and value else "-"]
        print("| %s | %s |" % (text, " | ".join(cells)))
    for key, text in first_frames.FIGURES:
        mb = median(r[key] for r in frames["MiniBrowser"])
        cells = ["%.0f ms" % mb if mb is not None else "-"]
        for client in clients:
            value = median(r[key] for r in frames[client])
            cells += ["%.0f ms" % value if value is not None else "-",
                      "%.2f" % (value / mb) if mb and value is not None else "-"]
        print("| %s | %s |" % (text, " | ".join(cells)))
    print("\nPSS by process (median MiB; processes of one kind added up per run):")
    for program in ["MiniBrowser"] + clients:
        per_label = {}
        for r in (r for r in runs if r.get("program") == program):
            sums = {}
            for proc in r.get("procs", []):
                sums[proc["label"]] = sums.get(proc["label"], 0) + proc["pss_kb"] / 1024
            for name, value in sums.items():
                per_label.setdefault(name, []).append(value)
        print("  " + program + ": " + ", ".join("%s %.1f" % (name, statistics.median(values))
                                               for name, values in sorted(per_label.items(),
                                                                          key=lambda kv: -statistics.median(kv[1]))))
    print("\nraw data: " + out)


if __name__ == "__main__":
    sys.exit(main())
