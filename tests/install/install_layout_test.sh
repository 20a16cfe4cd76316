#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that everything lands where a desktop
# expects it, with valid desktop and AppStream files that offer the program for TIFF files, a
# manual page, and a program that names the project's version.
set -euo pipefail
build=$1
version=$2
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
# Offered for TIFF files, which the file manager passes as paths.
expect 'grep -qx "MimeType=image/tiff;" "$desktop" && grep -qx "Exec=halcyra %F" "$desktop"' \
  "the TIFF type and the paths on the command line in the desktop entry"
expect '[ -f "$metainfo" ]' "the AppStream metadata"
expect 'grep -q "<mediatype>image/tiff</mediatype>" "$metainfo"' "the TIFF type in the AppStream metadata"
man=$prefix/share/man/man1/halcyra.1.gz
expect '[ -f "$man" ]' "the manual page"
# The page renders without a warning and names the version and the options.
expect '[ -z "$(gzip -dc "$man" | groff -man -ww -z 2>&1)" ] &&
  gzip -dc "$man" | grep -qF "Halcyra $version" && gzip -dc "$man" | grep -qF -- "\\-\\-version"' \
  "a manual page that renders cleanly, with the version and the options"
expect 'grep -q "basICColor" "$prefix/share/doc/halcyra/NOTICE-nconvert.md"' \
  "the licence of the press profile built into the converter"
# The installed program answers through its bin link, without a display.
expect '[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/halcyra" --version)" = "halcyra $version" ]' \
  "the version $version from the installed program"
for size in 32 48 128 256; do
  expect "[ -f \"$prefix/share/icons/hicolor/${size}x${size}/apps/example.halcyra.Halcyra.png\" ]" \
    "the ${size} px icon"
done
desktop-file-validate "$desktop" || fail=1
appstreamcli validate --no-net "$metainfo" >/dev/null || { appstreamcli validate --no-net "$metainfo"; fail=1; }
[ $fail -eq 0 ] && echo "install layout: ok"
exit $fail
