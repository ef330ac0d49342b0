#!/usr/bin/env bash
# Installs what is missing, builds the client and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMO_PKEXEC=/usr/bin/pkexec >/dev/null
cmake --build build -j"$(nproc)" --target velmo
exec build/src/velmo "$@"
