"""Runs the updater's network tests against a local HTTPS server signed by a test authority
that only the test process trusts. Usage: run_net_tests.py TEST_BINARY [gtest arguments]."""

import os
import sys
import tempfile

from https_server import make_certificates, run_trusting, start_server, trust_bundle

SKIP = 77


def main():
    if os.geteuid() != 0:
        print("the network tests need root for a private mount namespace; skipped")
        return SKIP
    with tempfile.TemporaryDirectory(prefix="velmo-net-") as folder:
        make_certificates(folder)
        trusted = start_server(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
        untrusted = start_server(os.path.join(folder, "untrusted.pem"), os.path.join(folder, "untrusted.key"))
        env = dict(os.environ,
                   VELMO_TEST_HTTPS_PORT=str(trusted.server_address[1]),
                   VELMO_TEST_UNTRUSTED_PORT=str(untrusted.server_address[1]),
                   VELMO_TEST_CERTIFICATES=folder)
        code = run_trusting(trust_bundle(folder), sys.argv[1:], env)
        trusted.shutdown()
        untrusted.shutdown()
        return code


if __name__ == "__main__":
    sys.exit(main())
