#!/usr/bin/env bash
# Installs what is missing, builds the client and runs every test: the unit tests, the
# end-to-end tests (each starts its own Xvfb and private D-Bus), and the unit tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash scripts/install-deps.sh

# The update tests install bundles signed with the test-only key, so this build trusts it,
# and it runs privileged updates through the tests' stand-in for pkexec.
test_key=$(base64 -w0 tests/data/update-test-key/test-only.pub)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr -DVELMO_UPDATER_PUBLIC_KEY="$test_key" \
  -DVELMO_PKEXEC="$PWD/build/tests/velmo-test-authorise" >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVELMO_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs" --target velmo_unit_tests velmo_desktop_unit_tests velmo_webkitgtk_unit_tests velmo_updater_net_tests
(cd build-asan && ctest --output-on-failure -j"$jobs" -L "unit|net")
