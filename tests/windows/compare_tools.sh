#!/usr/bin/env bash
# The Windows page tools under wine against the Linux ones, on every file of libtiff's test
# images: the same exit status, byte-identical page files and byte-identical JPEGs (image data
# and metadata). Prints one line per difference and a count; exit 1 on any difference.
#   tests/windows/compare_tools.sh LINUX_BUILD WINDOWS_BUILD [CORPUS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
corpus=${3:-$root/tests/data/libtiff}
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
differences=0
files=0
pages=0
jpegs=0
differ() {
  echo "DIFFERENT $*"
  differences=$((differences + 1))
}
# run SYSTEM TOOL ARGS...: the tool's exit status; its output goes to files of its own.
run() {
  local system=$1 tool=$2 status=0
  shift 2
  case $system in
    linux) "$linux/tools/$tool" "$@" >/dev/null 2>&1 || status=$? ;;
    windows) wine "$windows/tools/$tool.exe" "$@" >/dev/null 2>&1 || status=$? ;;
  esac
  echo "$status"
}
for input in "$corpus"/*.tif "$corpus"/*.tiff; do
  [ -f "$input" ] || continue
  files=$((files + 1))
  name=$(basename "$input")
  for system in linux windows; do
    mkdir -p "$work/$system"
    rm -f "$work/$system"/*
    cp "$input" "$work/$system/in.tif"
  done
  # The splitter: every page file.
  l=$(cd "$work/linux" && run linux page_splitter/page_splitter in.tif page-)
  w=$(cd "$work/windows" && run windows page_splitter/page_splitter in.tif page-)
  [ "$l" = "$w" ] || differ "$name: splitter status linux $l, windows $w"
  for page in "$work"/linux/page-*.tif; do
    [ -e "$page" ] || continue
    other="$work/windows/$(basename "$page")"
    pages=$((pages + 1))
    cmp -s "$page" "$other" || differ "$name: $(basename "$page")"
  done
  [ "$(ls "$work"/linux | wc -l)" = "$(ls "$work"/windows | wc -l)" ] ||
    differ "$name: $(ls "$work"/linux | wc -l) files on linux, $(ls "$work"/windows | wc -l) on windows"
  # The converter: the whole input's first page and each page file.
  for file in in.tif $(cd "$work/linux" && ls page-*.tif 2>/dev/null); do
    l=$(cd "$work/linux" && run linux page_converter/nconvert -q 85 -out jpeg "$file")
    w=$(cd "$work/windows" && run windows page_converter/nconvert -q 85 -out jpeg "$file")
    [ "$l" = "$w" ] || differ "$name: converter status on $file linux $l, windows $w"
    jpeg=${file%.tif}.jpg
    if [ -e "$work/linux/$jpeg" ] || [ -e "$work/windows/$jpeg" ]; then
      jpegs=$((jpegs + 1))
      cmp -s "$work/linux/$jpeg" "$work/windows/$jpeg" || differ "$name: $jpeg"
    fi
  done
done
# A name beyond ASCII in a folder with a space: the same names and bytes on both.
unicode="Ünïcödé 日本"
for system in linux windows; do
  rm -rf "${work:?}/$system" && mkdir -p "$work/$system/fold er"
  cp "$corpus/rgb-3c-8b.tiff" "$work/$system/fold er/$unicode.tif"
  (cd "$work/$system/fold er" && run "$system" page_splitter/page_splitter "$unicode.tif" "$unicode-" &&
    run "$system" page_converter/nconvert -q 85 -out jpeg "$unicode.tif") >/dev/null
done
for file in "$unicode-1.tif" "$unicode.jpg"; do
  pages=$((pages + 1))
  [ -s "$work/windows/fold er/$file" ] && cmp -s "$work/linux/fold er/$file" "$work/windows/fold er/$file" ||
    differ "$file in a folder with a space"
done

echo "$files files, $pages page files and $jpegs JPEGs compared: $differences differences"
[ "$pages" -gt 0 ] && [ "$jpegs" -gt 0 ] && [ "$differences" -eq 0 ]
