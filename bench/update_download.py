"""Downloads a 200 MB archive from a local HTTPS server with the updater (update_download)
and with the curl program (curl -o FILE), in turns, both into the same folder on disk, and
prints the throughput ratio and the updater's peak memory above its idle memory.
Needs root (private mount namespace for the test authority).
Usage: update_download.py BUILD_DIR [size_mb] [rounds] [folder]
The folder (default: BUILD_DIR/bench-downloads) must be on the disk the cache lives on."""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "net"))
from https_server import make_certificates, run_trusting, start_server, trust_bundle  # noqa: E402

RSS_GOAL = 16 * 1024 * 1024


def main():
    build = os.path.abspath(sys.argv[1])
    size_mb = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    downloads = sys.argv[4] if len(sys.argv) > 4 else os.path.join(build, "bench-downloads")
    size = size_mb * 1000 * 1000
    os.makedirs(downloads, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="velmo-bench-") as folder:
        make_certificates(folder)
        server = start_server(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
        base = f"https://127.0.0.1:{server.server_address[1]}"
        url = f"{base}/bytes?size={size}"
        program = os.path.join(build, "bench", "update_download")
        script = os.path.join(folder, "round.sh")
        results = os.path.join(folder, "results")
        curl_file = os.path.join(downloads, "curl-archive")
        with open(script, "w") as out:
            out.write(f"""set -e
for i in $(seq {rounds}); do
  curl -sS -o '{curl_file}' -w '{{"curl_bytes_per_s": %{{speed_download}}}}\\n' '{url}' >> {results}
  rm -f '{curl_file}'
  sync
  {program} '{base}/downloads/desktop/latest.json' '{url}' '{downloads}' >> {results}
  sync
done
""")
        try:
            if run_trusting(trust_bundle(folder), ["sh", script], dict(os.environ)) != 0:
                sys.exit("a round failed")
        finally:
            server.shutdown()
            shutil.rmtree(downloads, ignore_errors=True)
        curl, ours = [], []
        for line in open(results):
            record = json.loads(line)
            if "curl_bytes_per_s" in record:
                curl.append(record["curl_bytes_per_s"])
            else:
                assert record["bytes"] == size
                ours.append(record)
    curl_rate = statistics.median(curl)
    our_rate = statistics.median(size / r["seconds"] for r in ours)
    above_idle = max((r["peak_kib"] - r["idle_kib"]) * 1024 for r in ours)
    idle = max(r["idle_kib"] for r in ours) * 1024
    start = max(r["start_kib"] for r in ours) * 1024
    print(f"archive {size / 1e6:.0f} MB, {rounds} rounds, both written to {downloads}")
    curl_rounds = ", ".join(f"{c / 1e6:.0f}" for c in curl)
    our_rounds = ", ".join(f"{size / r['seconds'] / 1e6:.0f}" for r in ours)
    print(f"curl -o FILE  {curl_rate / 1e6:8.1f} MB/s (median; rounds {curl_rounds})")
    print(f"updater       {our_rate / 1e6:8.1f} MB/s (median; rounds {our_rounds})  "
          f"ratio {our_rate / curl_rate:.2f}x (goal >= 0.9x)")
    print(f"resident      at start {start / 1e6:.1f} MB, idle after the manifest request {idle / 1e6:.1f} MB, "
          f"peak above idle {above_idle / 1e6:.1f} MB (goal <= {RSS_GOAL / 1e6:.1f} MB)")


if __name__ == "__main__":
    main()
