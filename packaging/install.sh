#!/bin/sh
# Puts this bundle in the desktop's launcher for the current user: the launcher entry (which
# also claims velmo:// links), the D-Bus service that starts the bundle for the desktop, and
# the icons, all under ~/.local/share and all pointing at this folder. Run it again after
# moving the bundle; `install.sh --remove` takes the entries away again.
set -eu

identifier=chat.velmo.client
bundle=$(cd "$(dirname "$0")" && pwd -P)
data=${XDG_DATA_HOME:-$HOME/.local/share}
entry="$data/applications/$identifier.desktop"
service="$data/dbus-1/services/$identifier.service"

refresh() {
  if command -v update-desktop-database >/dev/null 2>&1; then
    update-desktop-database -q "$data/applications" || true
  fi
  if command -v gtk-update-icon-cache >/dev/null 2>&1 && [ -f "$data/icons/hicolor/index.theme" ]; then
    gtk-update-icon-cache -q -t "$data/icons/hicolor" || true
  fi
}

if [ "${1:-}" = "--remove" ]; then
  rm -f "$entry" "$service"
  for size in 32x32 128x128 256x256; do rm -f "$data/icons/hicolor/$size/apps/$identifier.png"; done
  rm -f "$data/icons/hicolor/scalable/apps/$identifier.svg"
  refresh
  echo "Removed the launcher entry of $bundle"
  exit 0
fi

# The path goes into the entry's Exec line unescaped, so it must need no escaping there.
case $bundle in
  *[[:space:]\"\'\`\$\\%\|\&]*)
    echo "install.sh: move the bundle to a folder whose path has no spaces, quotes, \$, %, |, & or backslashes" >&2
    exit 1 ;;
esac
[ -x "$bundle/velmo" ] || { echo "install.sh: $bundle/velmo is missing" >&2; exit 1; }

mkdir -p "$data/applications" "$data/dbus-1/services"
sed -e "s|^Exec=velmo |Exec=$bundle/velmo |" -e "s|^TryExec=velmo\$|TryExec=$bundle/velmo|" \
  "$bundle/$identifier.desktop" > "$entry.partial"
mv "$entry.partial" "$entry"
printf '[D-BUS Service]\nName=%s\nExec=%s/velmo --gapplication-service\n' "$identifier" "$bundle" > "$service"

install_icon() {
  mkdir -p "$data/icons/hicolor/$2/apps"
  cp "$bundle/icons/$1" "$data/icons/hicolor/$2/apps/$identifier.${1##*.}"
}
install_icon 32x32.png 32x32
install_icon 128x128.png 128x128
install_icon 128x128@2x.png 256x256
install_icon velmo.svg scalable
refresh
echo "Added $bundle/velmo to the launcher as $entry"
