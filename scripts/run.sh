#!/usr/bin/env bash
# Installs what is missing, builds the client and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# scripts/test.sh builds this folder with the test-only update key and the tests' stand-in
# for pkexec; the client run here trusts the release key alone (an empty setting) and asks
# the real pkexec, whatever the folder held before.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_UPDATER_PUBLIC_KEY= -DVELMO_PKEXEC=/usr/bin/pkexec >/dev/null
cmake --build build -j"$(nproc)" --target velmo
exec build/src/velmo "$@"
