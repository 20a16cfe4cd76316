#!/usr/bin/env bash
# halcyra.exe under wine, looked at as Windows shows it: --version answers; --convert turns a
# 3-page TIFF named "Ünïcödé 日本.tif" in a folder with a space into three JPEGs, each of its
# page's size, given by a drive-letter path and by a long-path (\\?\) one; the JPEGs are plain
# files to attrib and dir; every option of --convert is honoured; names ending in a space or a dot
# and a path past 260 characters convert as themselves; a rooted output path is understood and
# shown with backslashes; the original can be renamed and deleted while it is converted; and
# once more resized, progressive, under a size cap and with the original's date.
# Exit 1 on any failure.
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

# What Windows itself says of a path: `attrib` and `dir` in wine's cmd, never a Linux listing
# (which sees no attribute).
win() { wine cmd /c "$@" 2>/dev/null | tr -d '\r'; }

# Delivered JPEGs are ordinary files: no hidden, system or read-only attribute, and `dir` (which
# leaves hidden files out) lists each.
attributes=$(win attrib "$(windows_path "$work/out drive")\\*.jpg")
listed=$(win dir /b "$(windows_path "$work/out drive")")
# (-a: the names come in the console's code page, which grep may take for binary.)
flags=$(grep -ai '\.jpg' <<<"$attributes" | sed -E 's/[A-Za-z]:\\.*//' || true)
if [ "$(grep -aci '\.jpg' <<<"$attributes")" -ne 3 ] || grep -aq '[HSR]' <<<"$flags" ||
  [ "$(grep -ac '\.jpg$' <<<"$listed")" -ne 3 ]; then
  fail "delivered JPEGs are not plain files: attrib says '$attributes', dir lists '$listed'"
else
  echo "ok   delivered JPEGs: plain files, each listed by dir"
fi

# single PAGE PATH: a one-page TIFF of the corpus page PAGE at PATH.
single() { mkdir -p "$(dirname "$2")" && tiffcp "$corpus/$1" "$2"; }
# size_of JPEG: its kind (P5 grey, P6 colour), width and height; "none" when it does not decode.
# (Decoded into a file: a head cut off djpeg would fail the pipe.)
size_of() {
  if djpeg -pnm "$1" >"$work/size.pnm" 2>/dev/null; then
    head -c 64 "$work/size.pnm" | tr '\n' ' ' | awk '{print $1, $2, $3}'
  else
    echo none
  fi
}
# page_size PAGE: what size_of says of that corpus page's JPEG (its grey pages stay grey).
page_size() {
  local kind=P6
  case $1 in minisblack*) kind=P5 ;; esac
  tiffinfo -0 "$corpus/$1" 2>/dev/null |
    sed -n "s/.*Image Width: \([0-9]*\) Image Length: \([0-9]*\).*/$kind \1 \2/p"
}

# Every option of --convert is honoured: an existing JPEG is kept by "rename" and "skip" (and
# the new one named "scan (2).jpg" by rename), --keep-folders rebuilds the tree, --jobs runs.
opts=$work/options
single rgb-3c-8b.tiff "$opts/in/scan.tif"
single minisblack-1c-8b.tiff "$opts/in/deep/deep.tif"
mkdir -p "$opts/out"
printf 'the user'"'"'s own JPEG' >"$opts/out/scan.jpg"
for mode in rename skip; do
  status=0
  wine "$exe" --convert --existing $mode --jobs 1 --output "$(windows_path "$opts/out")" \
    "$(windows_path "$opts/in/scan.tif")" >"$work/said.txt" 2>&1 || status=$?
  if [ $status -ne 0 ] || [ "$(cat "$opts/out/scan.jpg")" != "the user's own JPEG" ]; then
    fail "--existing $mode: exit $status, scan.jpg now $(head -c 40 "$opts/out/scan.jpg" | od -c | head -1): $(tr -d '\r' <"$work/said.txt")"
  else
    echo "ok   --existing $mode kept the JPEG there"
  fi
done
[ "$(size_of "$opts/out/scan (2).jpg")" = "$(page_size rgb-3c-8b.tiff)" ] ||
  fail "--existing rename wrote no 'scan (2).jpg' of the page"
[ ! -e "$opts/out/scan (3).jpg" ] || fail "--existing skip converted the file again"
status=0
wine "$exe" --convert --keep-folders --output "$(windows_path "$opts/tree")" \
  "$(windows_path "$opts/in")" >"$work/said.txt" 2>&1 || status=$?
if [ $status -ne 0 ] || [ "$(size_of "$opts/tree/deep/deep.jpg")" != "$(page_size minisblack-1c-8b.tiff)" ]; then
  fail "--keep-folders: exit $status, $(find "$opts/tree" -type f | sort | tr '\n' ' '): $(tr -d '\r' <"$work/said.txt")"
else
  echo "ok   --keep-folders: deep\\deep.jpg"
fi

# Names are literal: "a.tif " (trailing space) and "b.tif." (trailing dot) are not "a.tif" and
# "b.tif" (each pair a grey and a colour page, told apart by the JPEG), and a path past 260
# characters converts without the registry's long-path setting.
lit=$work/literal
single rgb-3c-8b.tiff "$lit/a.tif"
single minisblack-1c-8b.tiff "$lit/a.tif "
single minisblack-1c-8b.tiff "$lit/b.tif"
single rgb-3c-8b.tiff "$lit/b.tif."
long_folder=$lit/$(printf 'f%.0s' {1..120})/$(printf 'g%.0s' {1..120})
single minisblack-1c-8b.tiff "$long_folder/long.tif"
for case in "a.tif |minisblack-1c-8b.tiff|$lit/a.tif |$lit/out-a" \
  "b.tif.|rgb-3c-8b.tiff|$lit/b.tif.|$lit/out-b" \
  "a 300-character path|minisblack-1c-8b.tiff|$long_folder/long.tif|$lit/out-long"; do
  IFS='|' read -r what page path out <<<"$case"
  status=0
  wine "$exe" --convert --output "$(windows_path "$out")" "$(windows_path "$path")" \
    >"$work/said.txt" 2>&1 || status=$?
  mapfile -t jpegs < <(find "$out" -name '*.jpg' 2>/dev/null)
  if [ $status -ne 0 ] || [ ${#jpegs[@]} -ne 1 ] ||
    [ "$(size_of "${jpegs[0]}")" != "$(page_size "$page")" ]; then
    fail "'$what': exit $status, ${#jpegs[*]} JPEG(s) ${jpegs[*]}: $(tr -d '\r' <"$work/said.txt")"
  else
    echo "ok   '$what' converted as itself"
  fi
done

# A path typed the Windows way: rooted on the current drive ("\scans\out"), shown with "\".
rooted=$work/rooted
single rgb-3c-8b.tiff "$rooted/scan.tif"
status=0
rooted_out=$(windows_path "$rooted/out")
(cd "$rooted" && wine "$exe" --convert --output "${rooted_out#Z:}" scan.tif) >"$work/said.txt" \
  2>&1 || status=$?
said=$(tr -d '\r' <"$work/said.txt")
if [ $status -ne 0 ] || [ ! -e "$rooted/out/scan.jpg" ] || ! grep -qF "$rooted_out" <<<"$said"; then
  fail "--output ${rooted_out#Z:}: exit $status, said: $said"
else
  echo "ok   --output ${rooted_out#Z:} is $rooted_out, and said so"
fi

# The original stays free while its pages are split and converted: it can be renamed and
# deleted from Windows while the run goes on.
free=$work/free
mkdir -p "$free"
many=()
for _ in $(seq 1 60); do many+=("$corpus/rgb-3c-8b.tiff"); done
tiffcp "${many[@]}" "$free/many.tif"
wine "$exe" --convert --jobs 1 --output "$(windows_path "$free/out")" \
  "$(windows_path "$free/many.tif")" >"$work/free.txt" 2>&1 &
run=$!
for _ in $(seq 1 600); do
  [ -n "$(find "$free/out" -name '*.jpg' 2>/dev/null | head -1)" ] && break
  sleep 0.1
done
renamed=$(win move "$(windows_path "$free/many.tif")" "$(windows_path "$free/renamed.tif")")
still_running=0
kill -0 $run 2>/dev/null && still_running=1
deleted=$(win del "$(windows_path "$free/renamed.tif")")
status=0
wait $run || status=$?
if [ $still_running -ne 1 ]; then
  echo "note the run ended before the original could be renamed during it: not checked"
elif [ -e "$free/many.tif" ] || [ -e "$free/renamed.tif" ]; then
  fail "the original was locked while it was converted: move said '$renamed', del said '$deleted'"
else
  echo "ok   the original was renamed and deleted while it was converted (exit $status)"
fi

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
