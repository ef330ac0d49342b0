#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the client need.
# Idempotent, and quiet when everything is present already.
set -euo pipefail

packages=(
  cmake g++ pkg-config gettext python3
  libgtk-3-dev libwebkit2gtk-4.1-dev libnotify-dev libdbusmenu-glib-dev
  libcurl4-openssl-dev libsodium-dev libarchive-dev nlohmann-json3-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth dbus dbus-x11 openbox xdotool wmctrl x11-utils imagemagick weston
  python3-dbus python3-dbusmock python3-gi minisign libglib2.0-bin openssl
  at-spi2-core python3-pyatspi
  bubblewrap xdg-dbus-proxy
  hunspell-en-us
  dpkg-dev file fakeroot lintian appstream desktop-file-utils
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
else
  sudo=""
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
