#!/usr/bin/env bash
# Starts the built client on a page for the start-up and memory measurements: writes the
# page's origin as the saved server into the run's fresh configuration folder and execs the
# client. VELMO_BINARY names the client (default: build/src/velmo beside this folder).
# With VELMO_WITHOUT_SANDBOX=1 it runs where the web-process sandbox cannot start (a mount
# namespace in which bwrap always fails), to compare the sandbox's cost.
set -euo pipefail
url=$1
binary=${VELMO_BINARY:-${BASH_SOURCE%/*}/../build/src/velmo}
# scheme://host[:port]/ of the page's address, without starting another program
rest=${url#*://}
origin="${url%%://*}://${rest%%/*}/"
folder="${XDG_CONFIG_HOME:-$HOME/.config}/chat.velmo.client"
mkdir -p "$folder"
printf '{"url":"%s"}' "$origin" > "$folder/server.json"
# The main window's title ends in its page's, so the tool sees the page's own "READY".
export VELMO_BENCH_PAGE_TITLE=1
if [ "${VELMO_WITHOUT_SANDBOX:-0}" = 1 ]; then
  exec unshare --mount sh -c 'mount --bind /bin/false /usr/bin/bwrap && exec "$0"' "$binary"
fi
exec "$binary"
