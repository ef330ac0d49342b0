#!/usr/bin/env bash
# Lays out the self-contained bundle and packs it as a .tar.gz whose one top-level folder
# is the bundle: the program at its root with the web-process extension, the icons, the
# launcher entry with the script that adds it to the user's launcher, the polkit action, the
# catalogues of the client's texts (the "locale" folder the build writes beside the program)
# and the marker that updates check.
#   make-bundle.sh ARCHIVE STAGE VERSION IDENTIFIER SOURCE_DIR PROGRAM WEBEXT [HELPER]
set -euo pipefail
archive=$1 stage=$2 version=$3 identifier=$4 source=$5 program=$6 webext=$7 helper=${8:-}

rm -rf "$stage"
bundle="$stage/velmo"
mkdir -p "$bundle/webext" "$bundle/icons"
install -m 0755 "$program" "$bundle/velmo"
install -m 0644 "$webext" "$bundle/webext/"
[ -n "$helper" ] && install -m 0755 "$helper" "$bundle/velmo-update-helper"
install -m 0644 "$source"/icons/32x32.png "$source"/icons/128x128.png "$source"/icons/128x128@2x.png \
  "$source"/icons/velmo.svg "$bundle/icons/"
install -m 0644 "$source/packaging/$identifier.desktop" "$source/packaging/$identifier.update.policy" "$bundle/"
install -m 0755 "$source/packaging/install.sh" "$bundle/install.sh"
if [ -d "$(dirname "$program")/locale" ]; then
  cp -R "$(dirname "$program")/locale" "$bundle/locale"
  chmod -R u=rwX,go=rX "$bundle/locale"
fi
printf '{"identifier": "%s", "version": "%s"}\n' "$identifier" "$version" > "$bundle/velmo-bundle.json"

# Owned by nobody in particular, so that unpacking as any user gives that user's files.
tar -C "$stage" --owner=0 --group=0 --numeric-owner --sort=name -czf "$archive.partial" velmo
mv "$archive.partial" "$archive"
echo "$archive"
