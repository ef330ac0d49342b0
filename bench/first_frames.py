#!/usr/bin/env python3
"""The first second on screen: how soon the launch window shows its page, and whether it
ever shows anything else first.

Five starts (--runs) against a server whose landing page answers slowly, so the launch
window stays up. The screen is read every few milliseconds (first_frames.c, XGetImage)
from exec until the launch page has painted its mark on its dark background. Alternating
with the client, WebKitGTK's MiniBrowser loads the same launch page from the same server:
its exec -> page painted is the yardstick.

    /usr/bin/python3 bench/first_frames.py [--runs 5] [--out DIR]

Prints per run: window mapped, page painted, the gap, and how many frames showed a colour
other than the page's background at a corner; then the medians. With --out, the raw lines
and the frames (PNG) of every run are kept there.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from bench_session import HERE, MINIBROWSER, ROOT, Session, median

SLOW_LANDING = 6.0  # seconds the landing page takes, so the launch window stays up


def build_sampler(folder):
    program = os.path.join(folder, "first_frames")
    subprocess.run(["cc", "-O2", "-o", program, os.path.join(HERE, "first_frames.c"), "-lX11"], check=True)
    return program


def launch_page_files():
    """The launch page as the client serves it, for MiniBrowser (without its polling script)."""
    with open(os.path.join(ROOT, "ui", "updater.html")) as f:
        html = f.read().replace("@VELMO_PRODUCT_NAME@", "Velmo")
    html = re.sub(r'<script src="updater.js"></script>', "", html)
    with open(os.path.join(ROOT, "ui", "updater.css")) as f:
        css = f.read()
    return html, css


def parse(output):
    frames, summary = [], {}
    for line in output.splitlines():
        if line.startswith("frame "):
            frames.append(line)
        elif line.startswith("mapped "):
            words = line.split()
            summary = dict(zip(words[0::2], words[1::2]))
    number = lambda key: None if summary.get(key, "none") in ("none", "-1.0") else float(summary[key])
    return {"mapped": number("mapped"), "painted": number("painted"),
            "wrong": int(summary.get("wrong_frames", -1)), "pid": int(summary.get("pid", 0)), "frames": frames}


def run_one(session, sampler, name, command, role, shots):
    os.makedirs(shots, exist_ok=True)
    env = session.fresh_profile()
    done = subprocess.run([sampler, "--timeout", "20", "--settle", "300", "--shots", shots]
                          + (["--role", role] if role else ["--any-corners"]) + ["--"] + command,
                          env=env, capture_output=True, text=True)
    result = parse(done.stdout)
    if result["pid"]:
        class Child:  # the sampler's child, now ours to end
            pid = result["pid"]

            def poll(self):
                return None if os.path.exists("/proc/%d" % self.pid) else 0

            def send_signal(self, number):
                os.kill(self.pid, number)

            def wait(self, timeout):
                end = time.monotonic() + timeout
                while self.poll() is None and time.monotonic() < end:
                    time.sleep(0.05)
                if self.poll() is None:
                    raise subprocess.TimeoutExpired("child", timeout)
        session.stop(Child())
    for ppm in sorted(os.listdir(shots)):
        if ppm.endswith(".ppm"):
            path = os.path.join(shots, ppm)
            if shutil.which("convert") and subprocess.run(["convert", path, path[:-4] + ".png"]).returncode == 0:
                os.remove(path)
    return result


def measure(runs, warmup=1, out=None, before=None):
    """Alternating starts of the client, MiniBrowser and (with before) an earlier build.
    Returns {name: [per-run results]} for the measured (not warm-up) runs."""
    out = out or tempfile.mkdtemp(prefix="first-frames-")
    os.makedirs(out, exist_ok=True)
    sampler = build_sampler(out)
    html, css = launch_page_files()
    rows = {"velmo": [], "MiniBrowser": []}
    with Session() as session:
        site = session.site
        site.serve("/channels/me", "<!doctype html><title>slow</title><p>landing", delay=SLOW_LANDING)
        site.serve("/launch/updater.html", html)
        site.serve("/launch/updater.css", css, kind="text/css")
        programs = [("velmo", session.client_command(), "updater"),
                    ("MiniBrowser", [MINIBROWSER, site.origin + "/launch/updater.html"], None)]
        if before:
            programs.append(("before", session.client_command(before), "updater"))
            rows["before"] = []
        for round_number in range(warmup + runs):
            warm = round_number < warmup
            for name, command, role in programs:
                shots = os.path.join(out, "%s-%s%d" % (name, "warmup" if warm else "run", round_number))
                result = run_one(session, sampler, name, command, role, shots)
                with open(os.path.join(shots, "frames.txt"), "w") as f:
                    f.write("\n".join(result["frames"]) + "\n")
                gap = None if result["painted"] is None or result["mapped"] is None \
                    else result["painted"] - result["mapped"]
                print("%-11s %s mapped %7s  painted %7s  gap %7s  wrong frames %d" % (
                    name, "warm-up" if warm else "run %d" % (round_number - warmup + 1),
                    result["mapped"], result["painted"], None if gap is None else round(gap, 1), result["wrong"]),
                    flush=True)
                if not warm:
                    rows[name].append(dict(result, gap=gap))
                time.sleep(1)
    return rows


FIGURES = (("mapped", "exec -> launch window mapped, ms"), ("painted", "exec -> launch page painted, ms"),
           ("gap", "launch window mapped -> page painted, ms"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--out")
    parser.add_argument("--before", metavar="BINARY", help="an earlier build of the client, measured alongside")
    arguments = parser.parse_args()
    out = arguments.out or tempfile.mkdtemp(prefix="first-frames-")
    rows = measure(arguments.runs, arguments.warmup, out, arguments.before)
    print()
    names = list(rows)
    print("| figure (median of %d) | %s |" % (arguments.runs, " | ".join(names)))
    print("|---|" + "---|" * len(names))
    for key, text in FIGURES:
        values = [median(r[key] for r in rows[name]) for name in names]
        print("| %s | %s |" % (text, " | ".join("-" if v is None else "%.0f" % v for v in values)))
    print("| runs with a frame of another colour | %s |" % " | ".join(
        "%d of %d" % (sum(r["wrong"] > 0 for r in rows[name]), len(rows[name])) for name in names))
    mb = median(r["painted"] for r in rows["MiniBrowser"])
    print("| page painted / MiniBrowser's | %s |" % " | ".join(
        "%.2f" % (median(r["painted"] for r in rows[name]) / mb)
        if mb and median(r["painted"] for r in rows[name]) else "-" for name in names))
    print("\nraw data and frames: " + out)


if __name__ == "__main__":
    sys.exit(main())
