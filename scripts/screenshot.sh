#!/usr/bin/env bash
# Takes the README's screenshots of the real program under a virtual X server: the window
# (docs/window.png), the window during a run (docs/running.png) and the final boxes of a run
# that ended (docs/done.png) and of one that was stopped (docs/stopped.png).
# Needs xvfb, x11-utils, xdotool, libtiff-tools and imagemagick; run after a build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/src/program/halcyra}
docs=${2:-$root/docs}
work=$(mktemp -d)
display=:$((190 + RANDOM % 50))
Xvfb "$display" -screen 0 800x700x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=
trap 'kill $app $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=$display HOME=$work XDG_CONFIG_HOME=$work/config
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

# The settings a user's first run shows, or with `folder` as the output folder.
settings() {
  mkdir -p "$work/config/Quenfield"
  printf '[General]\nText1=%s\n' "$1" >"$work/config/Quenfield/Halcyra Software.conf"
}
# Starts the program with the given arguments and waits for its window.
start() {
  "$program" "$@" >/dev/null 2>&1 &
  app=$!
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Halcyra Software$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no window" >&2; exit 1; }
  sleep 1
}
stop_program() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=
}
# Presses the button under the list that starts (and stops) a run.
press_start() {
  xdotool mousemove --window "$window" 268 487
  sleep 0.5
  xdotool click 1
  # No tooltip in the pictures.
  xdotool mousemove 795 695
}
# Waits for a second top-level window (the final box) and writes its picture to $1.
shoot_box() {
  local box=
  for _ in $(seq 600); do
    box=$(xdotool search --onlyvisible --name '^Halcyra' 2>/dev/null | grep -vx "$window" |
      head -1 || true)
    [ -n "$box" ] && break
    sleep 0.1
  done
  [ -n "$box" ] || { echo "no final box" >&2; exit 1; }
  sleep 0.5
  import -window "$box" "$1"
  echo "wrote $1"
}

settings /home/user/Desktop/
xdotool mousemove 795 695
start
import -window "$window" "$docs/window.png"
echo "wrote $docs/window.png"
stop_program

# A run of five inputs, the first a long fax, one no TIFF.
in=$work/scans
mkdir -p "$in" "$work/out"
convert -size 1728x2292 -density 204x196 xc:white -fill black \
  -draw 'rectangle 150,200 1500,240' -draw 'rectangle 150,300 1300,330' \
  -draw 'rectangle 150,380 1400,410' -compress Group4 "$work/page.tif"
pages=()
for _ in $(seq 1200); do pages+=("$work/page.tif"); done
tiffcp "${pages[@]}" "$in/fax.tif"
for name in invoice letter receipt; do
  convert -size 640x480 gradient:white-gray40 -compress lzw "$in/$name.tif"
done
convert -size 64x64 xc:gray50 "$in/photo.jpg"
cp "$in/photo.jpg" "$in/scan-of-cover.tif"
inputs=("$in/fax.tif" "$in/invoice.tif" "$in/letter.tif" "$in/receipt.tif"
  "$in/scan-of-cover.tif")

settings "$work/out/"
start "${inputs[@]}"
press_start
sleep 2
import -window "$window" "$docs/running.png"
echo "wrote $docs/running.png"
press_start
shoot_box "$docs/stopped.png"
stop_program

rm -f "$work"/out/*
settings "$work/out/"
start "${inputs[@]}"
press_start
shoot_box "$docs/done.png"
stop_program
