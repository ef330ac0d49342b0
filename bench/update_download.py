"""Downloads a 200 MB archive from a local HTTPS server with the updater (update_download)
and with the curl program, in turns, and prints the throughput ratio and the updater's peak
memory. Needs root (private mount namespace for the test authority).
Usage: update_download.py BUILD_DIR [size_mb] [rounds]"""

import json
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "net"))
from https_server import make_certificates, run_trusting, start_server, trust_bundle  # noqa: E402


def main():
    build = sys.argv[1]
    size_mb = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    size = size_mb * 1000 * 1000
    with tempfile.TemporaryDirectory(prefix="velmo-bench-") as folder:
        make_certificates(folder)
        server = start_server(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
        url = f"https://127.0.0.1:{server.server_address[1]}/bytes?size={size}"
        program = os.path.join(build, "bench", "update_download")
        script = os.path.join(folder, "round.sh")
        results = os.path.join(folder, "results")
        with open(script, "w") as out:
            out.write(f"""set -e
for i in $(seq {rounds}); do
  curl -sS -o /dev/null -w '{{"curl_bytes_per_s": %{{speed_download}}}}\\n' '{url}' >> {results}
  {program} '{url}' >> {results}
done
""")
        if run_trusting(trust_bundle(folder), ["sh", script], dict(os.environ)) != 0:
            sys.exit("a round failed")
        curl, ours = [], []
        for line in open(results):
            record = json.loads(line)
            if "curl_bytes_per_s" in record:
                curl.append(record["curl_bytes_per_s"])
            else:
                assert record["bytes"] == size
                ours.append(record)
        server.shutdown()
    curl_rate = statistics.median(curl)
    our_rate = statistics.median(size / r["seconds"] for r in ours)
    peak = max(r["peak_kib"] for r in ours) * 1024
    base = max(r["base_kib"] for r in ours) * 1024
    print(f"archive {size / 1e6:.0f} MB, {rounds} rounds, medians")
    print(f"curl program  {curl_rate / 1e6:8.1f} MB/s")
    print(f"updater       {our_rate / 1e6:8.1f} MB/s  ratio {our_rate / curl_rate:.2f}x (goal >= 0.9x)")
    print(f"peak resident {peak / 1e6:8.1f} MB = {(peak - base) / size:.3f} x archive + base {base / 1e6:.1f} MB "
          f"(goal <= 1.1 x archive + base)")


if __name__ == "__main__":
    main()
