#!/usr/bin/env bash
# `halcyra --convert` as a batch worker:
# 1. A --files-from list of 1,000,000 paths (a TIFF first, the rest missing, as a list made
#    before files were moved away would be) against one of 1,000: the program's peak resident
#    memory, the time to its first conversion (the first input's line on stdout, which comes
#    once its JPEG is delivered) and the whole run.
# 2. --report against none on 2,000 pages (500 four-page TIFFs, one tool run at a time): the
#    median wall and processor seconds of each, and the difference per page; then the report's
#    lines alone (bench/report_driver.cc: 200,000 lines, each whole and flushed), in
#    microseconds per line, which a busy machine's noise in the first figure does not hide.
#   bench/worker.sh
#   HALCYRA=path/to/halcyra REPORT_DRIVER=path/to/report_driver to time programs already built;
#   BENCH_RUNS (default 3).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${BENCH_RUNS:-3}"
if [[ -z "${HALCYRA:-}" || -z "${REPORT_DRIVER:-}" ]]; then
  build="$root/build-worker-bench"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" -j2 --target halcyra report_driver >/dev/null
  HALCYRA="$build/src/program/halcyra"
  REPORT_DRIVER="$build/report_driver"
fi
command -v vips >/dev/null && command -v tiffcp >/dev/null || {
  echo "needs vips and tiffcp (scripts/install-deps.sh --test)" >&2
  exit 1
}
export QT_QPA_PLATFORM=offscreen
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

vips black page.tif 640 480 --bands 3 >/dev/null
tiffcp page.tif page.tif page.tif page.tif four.tif

# 1. The list.
echo "--files-from: a TIFF, then missing paths; RSS in MiB, seconds (medians of $runs runs)"
printf '%10s %8s %14s %9s\n' paths "peak RSS" "first convert" "whole run"
for count in 1000 1000000; do
  {
    echo "$work/page.tif"
    awk -v n="$((count - 1))" 'BEGIN { for (i = 0; i < n; i++)
      printf "archive/box%04d/missing-%07d.tif\n", i / 1000, i }'
  } >list
  rss=() first=() whole=()
  for ((i = 0; i < runs; i++)); do
    rm -rf out
    start=$(date +%s.%N)
    /usr/bin/time -f '%M %e' -o time.txt "$HALCYRA" --convert --files-from list --output out \
      2>/dev/null | {
      read -r _
      date +%s.%N >first.txt
      cat >/dev/null
    } || true
    read -r kib wall < <(tail -n 1 time.txt)
    rss+=("$(awk -v k="$kib" 'BEGIN { printf "%.1f", k / 1024 }')")
    first+=("$(awk -v a="$start" -v b="$(cat first.txt)" 'BEGIN { printf "%.2f", b - a }')")
    whole+=("$wall")
  done
  printf '%10s %8s %14s %9s\n' "$count" "$(printf '%s\n' "${rss[@]}" | median)" \
    "$(printf '%s\n' "${first[@]}" | median)" "$(printf '%s\n' "${whole[@]}" | median)"
done

# 1b. A list of files that all exist (100,000 links to one TIFF): each is a row of the job's list,
# so the memory grows with them. The peak memory and the time when the first JPEG is delivered;
# the run is stopped there.
mkdir -p many
(cd many && perl -e 'symlink("../page.tif", sprintf("scan-%06d.tif", $_)) for 1 .. 100000')
find "$work/many" -name '*.tif' | sort >list
count=$(wc -l <list)
rss=() first=()
for ((i = 0; i < runs; i++)); do
  rm -rf out
  start=$(date +%s.%N)
  "$HALCYRA" --convert --jobs 1 --files-from list --output out 2>/dev/null >fifo.out &
  pid=$!
  until [[ -s fifo.out ]] || ! kill -0 "$pid" 2>/dev/null; do sleep 0.01; done
  now=$(date +%s.%N)
  kib=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rss+=("$(awk -v k="$kib" 'BEGIN { printf "%.1f", k / 1024 }')")
  first+=("$(awk -v a="$start" -v b="$now" 'BEGIN { printf "%.2f", b - a }')")
done
printf '%10s %8s %14s %9s\n' "$count*" "$(printf '%s\n' "${rss[@]}" | median)" \
  "$(printf '%s\n' "${first[@]}" | median)" "stopped"
echo "* files that exist, each a row of the job's list"

# 2. The report.
mkdir -p in
for ((i = 0; i < 500; i++)); do cp four.tif "in/$(printf 'scan-%04d' "$i").tif"; done
pages=2000
echo
echo "--report on $pages pages, --jobs 1 (medians of $runs runs)"
printf '%-8s %8s %8s\n' report "wall s" "cpu s"
declare -A wall_of cpu_of
for mode in none report; do
  walls=() cpus=()
  for ((i = 0; i < runs; i++)); do
    rm -rf out report.jsonl
    extra=()
    [[ "$mode" == report ]] && extra=(--report report.jsonl)
    /usr/bin/time -f '%e %U %S' -o time.txt "$HALCYRA" --convert --jobs 1 --output out \
      "${extra[@]}" in >/dev/null 2>&1
    read -r wall user system < <(tail -n 1 time.txt)
    walls+=("$wall") cpus+=("$(awk -v a="$user" -v b="$system" 'BEGIN { print a + b }')")
  done
  [[ "$mode" == report ]] && [[ "$(wc -l <report.jsonl)" == "$pages" ]] || [[ "$mode" == none ]]
  wall_of[$mode]=$(printf '%s\n' "${walls[@]}" | median)
  cpu_of[$mode]=$(printf '%s\n' "${cpus[@]}" | median)
  printf '%-8s %8s %8s\n' "$mode" "${wall_of[$mode]}" "${cpu_of[$mode]}"
done
awk -v a="${wall_of[report]}" -v b="${wall_of[none]}" -v c="${cpu_of[report]}" \
  -v d="${cpu_of[none]}" -v p="$pages" \
  'BEGIN { printf "per page: %+.1f us wall, %+.1f us processor\n", (a - b) / p * 1e6, (c - d) / p * 1e6 }'
lines=()
for ((i = 0; i < runs; i++)); do
  read -r micros written < <("$REPORT_DRIVER" "$work" 50000)
  lines+=("$micros")
done
echo "the report's lines alone: $(printf '%s\n' "${lines[@]}" | median) us per line ($written lines)"
