#!/usr/bin/env bash
# Takes the README's picture of the Windows program running under wine on a virtual X server,
# with three inputs on its list: docs/windows.png. Also the proof that halcyra.exe starts, shows
# its window there and converts its list through it. Needs wine, xvfb, x11-utils, xdotool,
# imagemagick and libjpeg-turbo-progs.
#   scripts/windows/screenshot.sh [HALCYRA_EXE] [OUTPUT_PNG]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=${1:-$root/build-windows/program/src/program/halcyra.exe}
out=${2:-$root/docs/windows.png}
work=$(mktemp -d)
display=:$((140 + RANDOM % 50))
Xvfb "$display" -screen 0 800x700x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=
trap 'kill $app 2>/dev/null; WINEPREFIX=$work/wine wineserver -k 2>/dev/null; kill $xvfb; rm -rf "$work"' EXIT
export DISPLAY=$display WINEPREFIX=$work/wine WINEDEBUG=-all
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
wineboot -i >/dev/null 2>&1
# The window asks for Arial, which Windows has and wine has not; Liberation Sans has its metrics.
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /t REG_SZ \
  /d 'Liberation Sans' /f >/dev/null 2>&1

mkdir -p "$work/Scans"
for name in "invoice 2024-03.tif" "fax from Zürich.tif" "plans (3 pages).tif"; do
  cp "$root/tests/data/libtiff/rgb-3c-8b.tiff" "$work/Scans/$name"
done
wine "$exe" "Z:${work//\//\\}\\Scans" >/dev/null 2>&1 &
app=$!
window=
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name '^Halcyra Software$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "halcyra.exe showed no window under wine" >&2; exit 1; }
sleep 2
mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "wrote $out"

# Then the list is converted through the window, beside the originals: the second save option,
# then Start Converting (places as in the picture). Each JPEG must decode whole to its page.
xdotool mousemove --window "$window" 100 447 click 1
sleep 0.5
xdotool mousemove --window "$window" 268 488 click 1
expected=(fax\ from\ Zürich.jpg invoice\ 2024-03.jpg plans\ \(3\ pages\).jpg)
for _ in $(seq 600); do
  [ "$(find "$work/Scans" -name '*.jpg' | wc -l)" -ge ${#expected[@]} ] && break
  sleep 0.2
done
for name in "${expected[@]}"; do
  size=
  if djpeg -pnm "$work/Scans/$name" >"$work/page.pnm" 2>"$work/djpeg.txt" &&
    [ ! -s "$work/djpeg.txt" ]; then
    size=$(head -c 20 "$work/page.pnm" | tr '\n' ' ' | awk '{print $2, $3}')
  fi
  if [ "$size" != "157 151" ]; then
    echo "the window's conversion gave no whole $name: $(ls "$work/Scans")" >&2
    exit 1
  fi
done
# As Explorer and the file dialogs see the folder: dir leaves hidden files out.
listed=$(wine cmd /c dir /b "Z:${work//\//\\}\\Scans" 2>/dev/null | tr -d '\r')
# (Counted, not matched: cmd writes the names in the console's code page.)
if [ "$(grep -ac '\.jpg$' <<<"$listed")" -ne ${#expected[@]} ]; then
  echo "dir does not list every JPEG (hidden?): $listed" >&2
  exit 1
fi
echo "converted ${#expected[@]} files through the window, each listed by dir"
