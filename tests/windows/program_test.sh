#!/usr/bin/env bash
# halcyra.exe under wine: --version answers, and --convert turns a 3-page TIFF named
# "Ünïcödé 日本.tif" in a folder with a space into three JPEGs, each of its page's size, given
# by a drive-letter path and by a long-path (\\?\) one, then once more resized, progressive,
# under a size cap and with the original's date. Exit 1 on any failure.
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

# The size, encoding, cap and date options: each page halved (its printed size kept), progressive,
# within the cap, with the original's modification time.
touch -d '2001-02-03 04:05:06' "$input"
out="$work/out options"
mkdir -p "$out"
status=0
wine "$exe" --convert --output "$(windows_path "$out")" --resize 50% --subsampling 444 \
  --progressive --max-size 30 --keep-date "$(windows_path "$input")" >"$work/said.txt" 2>&1 ||
  status=$?
if [ $status -ne 0 ]; then
  fail "options: exit status $status: $(tr -d '\r' <"$work/said.txt")"
else
  mapfile -t jpegs < <(find "$out" -name '*.jpg' | LC_ALL=C sort)
  [ ${#jpegs[@]} -eq 3 ] || fail "options: ${#jpegs[@]} JPEGs instead of 3: ${jpegs[*]}"
  i=0
  for jpeg in "${jpegs[@]}"; do
    expected=$(tiffinfo -0 "$corpus/${pages[$i]}" 2>/dev/null |
      sed -n 's/.*Image Width: \([0-9]*\) Image Length: \([0-9]*\).*/\1 \2/p' |
      awk '{ printf "%d %d", $1 / 2 + 0.5, $2 / 2 + 0.5 }')
    # "Start Of Frame 0xc2: width=W, height=H, components=N": 0xc2 is progressive.
    frame=$(djpeg -verbose -outfile /dev/null "$jpeg" 2>&1 | grep 'Start Of Frame' || true)
    got=$(echo "$frame" | sed -n 's/.*width=\([0-9]*\), height=\([0-9]*\).*/\1 \2/p')
    [ "$expected" = "$got" ] || fail "options: $jpeg is $got, half page $((i + 1)) is $expected"
    case $frame in *0xc2:*) ;; *) fail "options: $jpeg not progressive: $frame" ;; esac
    [ "$(stat -c %s "$jpeg")" -le $((30 * 1024)) ] || fail "options: $jpeg over 30 KB"
    [ "$(stat -c %Y "$jpeg")" = "$(stat -c %Y "$input")" ] ||
      fail "options: $jpeg modified $(stat -c %y "$jpeg"), the original $(stat -c %y "$input")"
    i=$((i + 1))
  done
  if [ $failures -eq 0 ]; then echo "ok   options: halved, progressive, within the cap, dates kept"; fi
fi

if [ $failures -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "halcyra.exe under wine: all checks passed"
