#!/usr/bin/env bash
# Runs the whole Start Converting job headless (bench/job_driver.cc) on each file of the bench
# corpus and, for comparison, a plain loop of the same nconvert runs on the same pages (split
# beforehand, untimed). Prints pages per second for both and the job's time over the loop's.
# Target: at most 1.25 on the multi-page file and on the A4 pages.
#   bench/job.sh [CORPUS_DIR]
#   BENCH_SIZE=small|full (default full) picks the generated corpus when no folder is given;
#   BENCH_RUNS (default 3) runs per file, the median counts.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
size="${BENCH_SIZE:-full}"
runs="${BENCH_RUNS:-3}"
build="$root/build-job-bench"
# shellcheck source=bench/corpus.sh
. "$root/bench/corpus.sh"
corpus="${1:-$(bench_corpus_dir "$root" "$size")}"

# The driver links the program's own libraries; it is built (Release) only when asked for.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j2 --target job_driver nconvert page_splitter make_bench_corpus >/dev/null
driver="$build/job_driver"
nconvert="$build/tools/page_converter/nconvert"
splitter="$build/tools/page_splitter/page_splitter"
ensure_corpus "$build/tools/page_converter/bench/make_bench_corpus" "$corpus" "$size"

bench_temp


printf '%-22s %5s %10s %9s %10s %9s %6s\n' file pages "job s" "job p/s" "loop s" "loop p/s" ratio
declare -A sum
for input in "$corpus"/*.tif; do
  name="$(basename "$input" .tif)"
  # The job, whole: tools written, split, one script per page, JPEGs copied out.
  job_times=()
  for ((i = 0; i < runs; i++)); do
    rm -rf "$work/out" && mkdir "$work/out"
    result=$("$driver" "$work/out" "$input" 2>"$work/driver.err") || {
      cat "$work/driver.err" >&2
      exit 1
    }
    read -r seconds pages <<<"$result"
    job_times+=("$seconds")
  done
  job=$(printf '%s\n' "${job_times[@]}" | median)
  # The same nconvert runs on the same pages, in a plain loop.
  rm -rf "$work/pages" && mkdir "$work/pages"
  "$splitter" "$input" "$work/pages/quenfield" >/dev/null
  loop_times=()
  for ((i = 0; i < runs; i++)); do
    rm -f "$work/pages"/*.jpg
    start=$EPOCHREALTIME
    for page in "$work/pages"/quenfield*.tif; do "$nconvert" -q 85 -out jpeg "$page"; done
    end=$EPOCHREALTIME
    loop_times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')")
  done
  loop=$(printf '%s\n' "${loop_times[@]}" | median)
  printf '%-22s %5s %10s %9s %10s %9s %6s\n' "$name" "$pages" "$job" "$(rate "$pages" "$job")" \
    "$loop" "$(rate "$pages" "$loop")" "$(awk -v a="$job" -v b="$loop" 'BEGIN { printf "%.2f", a / b }')"
  case "$name" in
    [a-j]-* | k-*)
      sum[job]=$(awk -v a="${sum[job]:-0}" -v b="$job" 'BEGIN { print a + b }')
      sum[loop]=$(awk -v a="${sum[loop]:-0}" -v b="$loop" 'BEGIN { print a + b }')
      sum[pages]=$((${sum[pages]:-0} + pages)) ;;
  esac
done
echo
printf 'A4 pages and the multi-page file (a-k): %d pages, job %s p/s, loop %s p/s, job/loop %s (target at most 1.25)\n' \
  "${sum[pages]:-0}" "$(rate "${sum[pages]:-0}" "${sum[job]:-0}")" \
  "$(rate "${sum[pages]:-0}" "${sum[loop]:-0}")" \
  "$(awk -v a="${sum[job]:-0}" -v b="${sum[loop]:-1}" 'BEGIN { printf "%.2f", a / b }')"
