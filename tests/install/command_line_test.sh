#!/usr/bin/env bash
# Runs the built program with the options it answers without a window: the answers go to
# standard output with exit status 0, an unknown option gets one line on standard error and
# exit status 2. No display is offered, so a program that tried to open its window would fail.
set -uo pipefail
program=$1
version=$2
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
fail=0
say() { echo "$*" >&2; fail=1; }

run() {  # arguments...; sets status, fills $out and $err
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" "$@" >"$out" 2>"$err"
  status=$?
}

for option in --help -h; do
  run "$option"
  [ $status -eq 0 ] || say "$option: exit status $status"
  [ ! -s "$err" ] || say "$option: wrote to standard error: $(cat "$err")"
  head -n 1 "$out" | grep -qx 'Usage: halcyra \[options\] \[paths...\]' ||
    say "$option: no usage line: $(head -n 1 "$out")"
  grep -q -- '--version' "$out" || say "$option: the help names no --version"
done
# Help wins over paths given with it.
run --help /no/such.tif
[ $status -eq 0 ] && grep -q '^Usage: halcyra' "$out" || say "--help with a path: status $status"

for option in --version -v; do
  run "$option"
  [ $status -eq 0 ] || say "$option: exit status $status"
  [ ! -s "$err" ] || say "$option: wrote to standard error: $(cat "$err")"
  [ "$(cat "$out")" = "halcyra $version" ] || say "$option: printed '$(cat "$out")', not 'halcyra $version'"
done

for option in --bogus -x --help=yes; do
  run "$option" /no/such.tif
  [ $status -eq 2 ] || say "$option: exit status $status, not 2"
  [ ! -s "$out" ] || say "$option: wrote to standard output: $(cat "$out")"
  [ "$(wc -l <"$err")" -eq 1 ] || say "$option: error is not one line: $(cat "$err")"
  name=${option##*-}
  name=${name%%=*}
  grep -qE -- "'-*$name'" "$err" || say "$option: the error does not name the option: $(cat "$err")"
done

[ $fail -eq 0 ] && echo "command line: ok"
exit $fail
