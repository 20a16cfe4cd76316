#!/usr/bin/env bash
# What a folder of small single-page scans (make_batch_corpus's scans/: 640x480 grey LZW) costs
# `halcyra --convert` in the kernel and on the cores, against one `gm mogrify` process:
# - system calls of the whole process tree (strace -c -f), per input: the calls that change the
#   file tree (mkdir, rmdir, link, rename, unlink and their *at forms) and the opens and stats;
# - CPU time of the whole tree (user + system) and wall time, median of BENCH_RUNS (default 3),
#   on the machine as it is and with a CPU hog (`yes >/dev/null`) on each core.
# Timing on a machine busy with other work is noisy: compare ours with the peer of the same run.
#   bench/syscalls.sh
#   BENCH_SIZE=small|full (default full: 300 scans; small: 30); BENCH_JOBS (default 1) is given
#   to --jobs; BENCH_BUILD=DIR uses an existing build (default build-job-bench, as batch.sh).
# Needs strace and, for the peer, GraphicsMagick: apt-get install strace graphicsmagick.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
size="${BENCH_SIZE:-full}"
runs="${BENCH_RUNS:-3}"
jobs="${BENCH_JOBS:-1}"
build="${BENCH_BUILD:-$root/build-job-bench}"
# shellcheck source=bench/corpus.sh
. "$root/bench/corpus.sh"
gm=/usr/bin/gm
command -v strace >/dev/null || {
  echo "bench/syscalls.sh needs strace: apt-get install strace" >&2
  exit 1
}

if [ -z "${BENCH_BUILD:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" -j2 --target halcyra make_batch_corpus >/dev/null
program="$build/src/program/halcyra"
inputs="$(bench_batch_dir "$root" "$size")"
ensure_corpus "$build/tools/page_converter/bench/make_batch_corpus" "$inputs" "$size"
scans=("$inputs"/scans/*.tif)
count=${#scans[@]}

bench_temp
hogs=()
stop_hogs() {
  [ ${#hogs[@]} -gt 0 ] && kill "${hogs[@]}" 2>/dev/null
  hogs=()
}
trap 'stop_hogs; rm -rf "$work"' EXIT

ours() {
  rm -rf "$work/out" && mkdir "$work/out"
  HOME="$work" XDG_CONFIG_HOME="$work/config" "$@" "$program" --convert --output "$work/out" \
    --quality 85 --jobs "$jobs" "$inputs"/scans/*.tif >/dev/null 2>"$work/err"
}
peer() {
  rm -rf "$work/out" && mkdir "$work/out"
  (cd "$inputs/scans" && "$gm" mogrify -output-directory "$work/out" -format jpg -quality 85 ./*.tif)
}

export -f ours peer
export program work jobs gm inputs

# System calls, the whole tree.
ours strace -f -c -o "$work/strace"
[ "$(find "$work/out" -name '*.jpg' | wc -l)" -eq "$count" ] || {
  echo "halcyra --convert did not convert all $count scans" >&2
  exit 1
}
calls() {  # SYSCALL...: the calls of those names per input
  local pattern
  pattern="^($(
    IFS='|'
    echo "$*"
  ))\$"
  awk -v p="$pattern" -v n="$count" '$NF ~ p { s += $4 } END { printf "%.1f", s / n }' "$work/strace"
}
echo "halcyra --convert --jobs $jobs, $count single-page scans; system calls per input (strace -c -f)"
printf '  %-44s %s\n' "mkdir rmdir link rename unlink (*at):" \
  "$(calls mkdir mkdirat rmdir link linkat rename renameat renameat2 unlink unlinkat)"
for name in mkdir mkdirat rmdir linkat renameat2 rename unlink unlinkat; do
  printf '    %-42s %s\n' "$name" "$(calls "$name")"
done
printf '  %-44s %s\n' "open and stat calls:" \
  "$(calls open openat openat2 creat stat lstat fstat newfstatat statx access faccessat faccessat2)"
for name in openat newfstatat statx fstat access faccessat2; do
  printf '    %-42s %s\n' "$name" "$(calls "$name")"
done
printf '  %-44s %s\n' "every call:" "$(awk -v n="$count" '$NF == "total" { printf "%.1f", $4 / n }' "$work/strace")"

# timed NAME COMMAND...: "wall cpu" of one run appended to $work/NAME.
timed() {
  local name=$1
  shift
  /usr/bin/time -f '%e %U %S' -o "$work/t" "$@" >/dev/null 2>&1
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' "$work/t" >>"$work/$name"
}
col() { awk -v c="$2" '{ print $c }' "$work/$1" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
measure() {  # LABEL
  rm -f "$work/ours" "$work/peer"
  for ((run = 0; run < runs; run++)); do
    timed ours bash -c ours
    if [ -x "$gm" ]; then timed peer bash -c peer; fi
  done
  local wall cpu
  wall=$(col ours 1) cpu=$(col ours 2)
  if [ -x "$gm" ]; then
    printf '  %-24s ours %6s s wall %6s s cpu   gm mogrify %6s s wall %6s s cpu   ours/gm %s wall %s cpu\n' \
      "$1" "$wall" "$cpu" "$(col peer 1)" "$(col peer 2)" "$(ratio "$wall" "$(col peer 1)")" \
      "$(ratio "$cpu" "$(col peer 2)")"
  else
    printf '  %-24s ours %6s s wall %6s s cpu   (gm mogrify: apt-get install graphicsmagick)\n' \
      "$1" "$wall" "$cpu"
  fi
}
echo "whole tree, median of $runs (load $(cut -d' ' -f1 /proc/loadavg) before):"
measure "as the machine is"
for ((core = 0; core < $(nproc); core++)); do
  yes >/dev/null &
  hogs+=($!)
done
measure "a hog on each core"
stop_hogs
