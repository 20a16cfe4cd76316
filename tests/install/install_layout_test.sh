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
# One main category, so that a menu lists the program once.
expect 'grep -qx "Name=Halcyra Software" "$desktop" && grep -qx "Categories=Graphics;" "$desktop"' \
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
expect 'grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  "$prefix/share/doc/halcyra/copyright" && grep -q "basICColor" "$prefix/share/doc/halcyra/copyright"' \
  "the Debian copyright file"
expect 'gzip -dc "$man" | grep -qE "^\.TH HALCYRA 1 \"[0-9]{4}-[0-9]{2}-[0-9]{2}\" "' \
  "the date of the manual page"
# The installed program answers through its bin link, without a display.
expect '[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/halcyra" --version)" = "halcyra $version" ]' \
  "the version $version from the installed program"
for size in 32 48 128 256; do
  expect "[ -f \"$prefix/share/icons/hicolor/${size}x${size}/apps/example.halcyra.Halcyra.png\" ]" \
    "the ${size} px icon"
done
# A placeholder web address is no page a software centre can show.
expect '! grep -q "\.example[/\"<]" "$metainfo"' "no placeholder web address in the AppStream metadata"
# Both files pass their validators without a word: no error, warning or hint. AppStream's one
# allowed note is that it does not know the component ID's first label as a top-level domain
# (the ID also names the desktop entry and the icons).
desktop_report=$(desktop-file-validate "$desktop" 2>&1) || fail=1
[ -z "$desktop_report" ] || { echo "$desktop_report" >&2; fail=1; }
appstream_report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail=1
if grep -E '^[A-Z]: ' <<<"$appstream_report" | grep -qv ' cid-maybe-not-rdns '; then
  echo "$appstream_report" >&2
  fail=1
fi
[ $fail -eq 0 ] && echo "install layout: ok"
exit $fail
