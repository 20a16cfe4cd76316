#!/usr/bin/env bash
# Takes the README's screenshot of the real program under a virtual X server.
# Needs xvfb, x11-utils and imagemagick (import); run after a build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/src/program/halcyra}
out=${2:-$root/docs/window.png}
work=$(mktemp -d)
display=:$((190 + RANDOM % 50))
Xvfb "$display" -screen 0 800x700x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=
trap 'kill $app $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=$display HOME=$work XDG_CONFIG_HOME=$work/config
# The output box shows what a user's first run shows, not the temporary home's path.
mkdir -p "$work/config/Quenfield"
printf '[General]\nText1=/home/user/Desktop/\n' >"$work/config/Quenfield/Halcyra Software.conf"
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
"$program" >/dev/null 2>&1 &
app=$!
for _ in $(seq 100); do
  id=$(xwininfo -root -tree | awk '/"Halcyra Software"/ {print $1; exit}')
  [ -n "$id" ] && break
  sleep 0.1
done
[ -n "$id" ] || { echo "no window" >&2; exit 1; }
sleep 1
import -window "$id" "$out"
echo "wrote $out"
