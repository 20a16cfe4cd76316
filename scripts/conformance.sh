#!/usr/bin/env bash
# Runs nconvert over every TIFF in a folder (on copies, in a temporary folder)
# and prints, per file, converted or refused with the message, the page's size
# (tiffinfo) against the JPEG's (djpeg), and whether libtiff's own tiffcp can
# decode the page. Exits non-zero when a page libtiff decodes is refused or a
# JPEG has the wrong size.
#   scripts/conformance.sh DIR        (NCONVERT=path overrides the program)
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:?usage: scripts/conformance.sh DIR}"
nconvert="${NCONVERT:-}"
if [ -z "$nconvert" ]; then
  for candidate in "$root"/build/tools/page_converter/nconvert "$root"/build-*/tools/page_converter/nconvert; do
    [ -x "$candidate" ] && nconvert="$candidate" && break
  done
fi
[ -x "$nconvert" ] || { echo "nconvert not built (set NCONVERT)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Size of the first page as displayed: width and height swap for orientations 5..8.
page_size() {
  tiffinfo "$1" 2>/dev/null | awk '
    /Image Width:/ && !w { w = $3; h = $6 }
    /Orientation:/ && !o { o = 1; if ($0 ~ /row 0 (lhs|rhs)/) turned = 1 }
    /TIFF Directory at offset/ { n++ } n > 1 { exit }
    END { if (turned) print h "x" w; else print w "x" h }'
}

jpeg_size() { djpeg "$1" 2>/dev/null | head -c 64 | awk 'NR == 2 { print $1 "x" $2; exit }'; }

failures=0
converted=0
refused=0
shopt -s nullglob nocaseglob
for source in "$dir"/*.tif "$dir"/*.tiff; do
  name="$(basename "$source")"
  mkdir "$work/case" && cp "$source" "$work/case/$name"
  input="$work/case/$name"
  output="$work/case/${name%%.*}.jpg"
  if tiffcp -c none "$input" "$work/decoded.tif" >/dev/null 2>&1; then decodes=yes; else decodes=no; fi
  rm -f "$work/decoded.tif"
  message="$("$nconvert" -q 85 -out jpeg "$input" 2>&1 >/dev/null)"
  status=$?
  page="$(page_size "$input")"
  if [ $status -eq 0 ]; then
    converted=$((converted + 1))
    got="$(jpeg_size "$output")"
    verdict=ok
    [ "$got" = "$page" ] || { verdict="WRONG SIZE"; failures=$((failures + 1)); }
    printf 'converted  %-46s page %-11s jpeg %-11s libtiff decodes: %-3s %s\n' "$name" "$page" "$got" "$decodes" "$verdict"
  else
    refused=$((refused + 1))
    verdict=""
    [ "$decodes" = yes ] && { verdict="  UNEXPECTED: libtiff decodes it"; failures=$((failures + 1)); }
    [ -e "$output" ] && { verdict="$verdict  LEFT AN OUTPUT FILE"; failures=$((failures + 1)); }
    printf 'refused    %-46s page %-11s libtiff decodes: %-3s exit %d: %s%s\n' "$name" "$page" "$decodes" "$status" "${message#nconvert: $input: }" "$verdict"
  fi
  rm -rf "$work/case"
done
echo "converted $converted, refused $refused, problems $failures"
[ $failures -eq 0 ]
