#!/usr/bin/env bash
# Times "Add All TIFF File(s) In Folder" (bench/scan_driver.cc: extension "tif", the folder
# answered, the window shown offscreen) against `find DIR -iname '*.tif*'` on the same trees of
# 100,000 files: 100 folders of 1,000 files, and one flat folder of 100,000. Prints the median
# seconds of each, the scan's time over find's, the longest time the window did not process
# events during the scan, the resident memory before the scan, after it and after Clear List,
# and the time Clear List took. The processor seconds of both (user + system) are shown too:
# on a machine busy with other work they say more than the wall times.
# Targets: ratio at most 3, longest pause at most 100 ms, the memory of the rows given back.
#   bench/scan.sh
#   BENCH_RUNS (default 3) runs of each, the median counts.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${BENCH_RUNS:-3}"
build="$root/build-scan-bench"

# The driver links the program's own libraries; it is built (Release) only when asked for.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2 --target scan_driver >/dev/null
driver="$build/scan_driver"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# 100 folders of 1,000 files, and one folder of 100,000; empty files, names as a scanner gives.
for ((d = 0; d < 100; d++)); do
  folder="$work/tree/batch-$(printf '%03d' "$d")"
  mkdir -p "$folder"
  (cd "$folder" && seq -f 'page-%06g.tif' 1 1000 | xargs touch)
done
mkdir -p "$work/flat"
(cd "$work/flat" && seq -f 'page-%06g.tif' 1 100000 | xargs touch)

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "Medians of $runs runs, but the pause: the longest of all runs. RSS in MiB."
printf '%-6s %7s %8s %8s %6s %10s %10s %6s %9s %11s %11s %12s %8s\n' tree files "find s" \
  "scan s" ratio "find cpu" "scan cpu" ratio "pause ms" "RSS before" "RSS filled" \
  "RSS cleared" "clear s"
for name in tree flat; do
  dir="$work/$name"
  files=$(find "$dir" -iname '*.tif*' | wc -l)
  find_times=() find_cpus=()
  for ((i = 0; i < runs; i++)); do
    TIMEFORMAT='%3R %3U %3S'
    { time find "$dir" -iname '*.tif*' >/dev/null; } 2>"$work/find.time"
    read -r wall user system <"$work/find.time"
    find_times+=("$wall") find_cpus+=("$(awk -v a="$user" -v b="$system" 'BEGIN { print a + b }')")
  done
  scan_times=() scan_cpus=() pauses=() before=() filled=() cleared=() clears=()
  for ((i = 0; i < runs; i++)); do
    "$driver" "$dir" >"$work/driver.out" 2>"$work/driver.err" || {
      cat "$work/driver.err" >&2
      exit 1
    }
    read -r seconds rows pause rss_before rss_filled rss_cleared clear_s cpu <"$work/driver.out"
    if [[ "$rows" != "$files" ]]; then
      echo "scan of $name added $rows rows, find lists $files files" >&2
      exit 1
    fi
    scan_times+=("$seconds") scan_cpus+=("$cpu") pauses+=("$pause") before+=("$rss_before")
    filled+=("$rss_filled") cleared+=("$rss_cleared") clears+=("$clear_s")
  done
  find_s=$(printf '%s\n' "${find_times[@]}" | median)
  scan_s=$(printf '%s\n' "${scan_times[@]}" | median)
  find_cpu=$(printf '%s\n' "${find_cpus[@]}" | median)
  scan_cpu=$(printf '%s\n' "${scan_cpus[@]}" | median)
  printf '%-6s %7s %8s %8s %6s %10s %10s %6s %9s %11s %11s %12s %8s\n' "$name" "$files" \
    "$find_s" "$scan_s" "$(ratio "$scan_s" "$find_s")" "$find_cpu" "$scan_cpu" \
    "$(ratio "$scan_cpu" "$find_cpu")" \
    "$(printf '%s\n' "${pauses[@]}" | sort -n | tail -1)" "$(printf '%s\n' "${before[@]}" | median)" \
    "$(printf '%s\n' "${filled[@]}" | median)" "$(printf '%s\n' "${cleared[@]}" | median)" \
    "$(printf '%s\n' "${clears[@]}" | median)"
done
