#!/usr/bin/env bash
# Installs what is missing, builds the client and starts it.
#   scripts/run.sh [OPTION…]          the client, with the user's own configuration
#   scripts/run.sh --demo [OPTION…]   the demo server (scripts/demo-server) and the client
#                                     connected to it in a throwaway configuration
set -euo pipefail
cd "$(dirname "$0")/.."

demo=false
if [ "${1:-}" = "--demo" ]; then
  demo=true
  shift
fi

bash scripts/install-deps.sh
# scripts/test.sh builds this folder with the test-only update key and the tests' stand-in
# for pkexec; the client run here trusts the release key alone (an empty setting) and asks
# the real pkexec, whatever the folder held before.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr -DVELMO_UPDATER_PUBLIC_KEY= -DVELMO_PKEXEC=/usr/bin/pkexec >/dev/null
cmake --build build -j"$(nproc)" --target velmo
$demo || exec build/src/velmo "$@"

identifier=chat.velmo.client
# One copy runs per session: a running client would be handed this start instead.
if gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
     --method org.freedesktop.DBus.NameHasOwner "$identifier" 2>/dev/null | grep -q true; then
  echo "run.sh: Velmo is running already; quit it from its tray menu to try the demo" >&2
  exit 1
fi

scratch=$(mktemp -d -t velmo-demo.XXXXXX)
server_pid=
finish() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap finish EXIT
python3 scripts/demo-server --port 0 > "$scratch/address" &
server_pid=$!
for _ in $(seq 100); do [ -s "$scratch/address" ] && break; sleep 0.1; done
address=$(head -n 1 "$scratch/address")
[ -n "$address" ] || { echo "run.sh: the demo server did not start" >&2; exit 1; }
echo "Demo server: $address"

# The demo's server choice, cookies and caches live in the scratch folder; the user's own
# server choice stays as it is. The desktop's default programs are still the user's.
mkdir -p "$scratch/config/$identifier"
printf '{"url": "%s"}\n' "$address" > "$scratch/config/$identifier/server.json"
config_home=${XDG_CONFIG_HOME:-$HOME/.config}
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
[ -e "$config_home/mimeapps.list" ] && ln -s "$config_home/mimeapps.list" "$scratch/config/mimeapps.list"
XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" \
  XDG_DATA_DIRS="$data_home:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" build/src/velmo "$@"
