#!/usr/bin/env bash
# halcyra.exe under wine: --version answers, and --convert turns a 3-page TIFF named
# "Ünïcödé 日本.tif" in a folder with a space into three JPEGs, each of its page's size, given
# by a drive-letter path and by a long-path (\\?\) one. Exit 1 on any failure.
#   tests/windows/program_test.sh HALCYRA_EXE
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
corpus=$root/tests/data/libtiff
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A wine prefix of its own: the program's settings go into its registry, not the user's.
export WINEPREFIX=$work/wine
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
windows_path() { echo "Z:${1//\//\\}"; }

version=$(wine "$exe" --version 2>/dev/null | tr -d '\r' || true)
case $version in
  *[0-9].[0-9]*) echo "ok   --version: $version" ;;
  *) fail "--version answered '$version'" ;;
esac

mkdir -p "$work/in folder"
input="$work/in folder/Ünïcödé 日本.tif"
pages=(rgb-3c-8b.tiff minisblack-1c-8b.tiff palette-1c-8b.tiff)
tiffcp "${pages[@]/#/$corpus/}" "$input"
# convert FORM OUTPUT_FOLDER: runs the conversion with the input's path in FORM.
convert() {
  local form=$1 out=$2 in_path status=0
  in_path=$(windows_path "$input")
  [ "$form" = long ] && in_path="\\\\?\\$in_path"
  mkdir -p "$out"
  wine "$exe" --convert --output "$(windows_path "$out")" "$in_path" >"$work/said.txt" 2>&1 ||
    status=$?
  if [ $status -ne 0 ]; then
    fail "$form path: exit status $status: $(tr -d '\r' <"$work/said.txt")"
    return
  fi
  mapfile -t jpegs < <(find "$out" -name '*.jpg' | LC_ALL=C sort)
  if [ ${#jpegs[@]} -ne 3 ]; then
    fail "$form path: ${#jpegs[@]} JPEGs instead of 3: ${jpegs[*]}"
    return
  fi
  local i=0 jpeg expected got
  for jpeg in "${jpegs[@]}"; do
    case $(basename "$jpeg") in Ünïcödé\ 日本*) ;; *) fail "$form path: JPEG named $jpeg" ;; esac
    expected=$(tiffinfo -0 "$corpus/${pages[$i]}" 2>/dev/null |
      sed -n 's/.*Image Width: \([0-9]*\) Image Length: \([0-9]*\).*/\1 \2/p')
    # Decoded whole into a file: a JPEG that does not decode to its end is a failure too.
    if ! djpeg -pnm "$jpeg" >"$work/page.pnm" 2>"$work/djpeg.txt" || [ -s "$work/djpeg.txt" ]; then
      fail "$form path: $jpeg does not decode: $(cat "$work/djpeg.txt")"
    fi
    got=$(head -c 64 "$work/page.pnm" | tr '\n' ' ' | awk '{print $2, $3}')
    [ "$expected" = "$got" ] || fail "$form path: $jpeg is $got, page $((i + 1)) is $expected"
    i=$((i + 1))
  done
  echo "ok   $form path: 3 JPEGs of the pages' sizes"
}
convert drive "$work/out drive"
convert long "$work/out long"

if [ $failures -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "halcyra.exe under wine: all checks passed"
