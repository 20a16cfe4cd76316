#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that everything lands where a desktop
# expects it, with valid desktop and AppStream files.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
expect() {  # test-expression description
  if ! eval "$1"; then echo "missing: $2" >&2; fail=1; fi
}
lib=$prefix/lib/halcyra
expect '[ -x "$lib/halcyra" ] && [ -f "$lib/halcyra" ]' "the program in lib/halcyra"
expect '[ -f "$lib/HAND-M.CUR" ] && [ -f "$lib/drag.ico" ]' "the pointer files beside the program"
expect '[ -d "$lib/Samples" ] && [ -n "$(ls -A "$lib/Samples")" ]' "the sample files beside the program"
expect '[ -L "$prefix/bin/halcyra" ] && [ "$(readlink -f "$prefix/bin/halcyra")" = "$(readlink -f "$lib/halcyra")" ]' \
  "bin/halcyra linking to the program"
desktop=$prefix/share/applications/example.halcyra.Halcyra.desktop
metainfo=$prefix/share/metainfo/example.halcyra.Halcyra.metainfo.xml
expect '[ -f "$desktop" ]' "the desktop entry"
expect 'grep -qx "Name=Halcyra Software" "$desktop" && grep -qx "Categories=Graphics;Utility;" "$desktop"' \
  "name and categories in the desktop entry"
expect '! grep -q "^MimeType=" "$desktop"' "no file associations"
expect '[ -f "$metainfo" ]' "the AppStream metadata"
for size in 32 48 128 256; do
  expect "[ -f \"$prefix/share/icons/hicolor/${size}x${size}/apps/example.halcyra.Halcyra.png\" ]" \
    "the ${size} px icon"
done
desktop-file-validate "$desktop" || fail=1
appstreamcli validate --no-net "$metainfo" >/dev/null || { appstreamcli validate --no-net "$metainfo"; fail=1; }
[ $fail -eq 0 ] && echo "install layout: ok"
exit $fail
