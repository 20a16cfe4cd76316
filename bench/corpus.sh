# shellcheck shell=bash
# Sourced by the bench scripts: one generated corpus per size, shared by them all, and the
# helpers they share.
bench_corpus_dir() {  # ROOT SIZE
  echo "$1/build-bench/corpus-$2"
}
# The whole-batch inputs (make_batch_corpus), one folder per size.
bench_batch_dir() {  # ROOT SIZE
  echo "$1/build-bench/batch-$2"
}
# ensure_corpus MAKER DIR SIZE: makes the corpus once; a run cut short leaves no half corpus.
ensure_corpus() {
  [ -d "$2" ] && return 0
  rm -rf "$2.partial"
  mkdir -p "$2.partial"
  "$1" "$2.partial" "$3" >/dev/null
  mv "$2.partial" "$2"
}
# bench_temp: a private TEMP for the job under a work folder removed on exit; sets $work.
bench_temp() {
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir -m 700 "$work/temp"
  export TEMP="$work/temp"
}
# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Pages per second: rate PAGES SECONDS.
rate() { awk -v p="$1" -v s="$2" 'BEGIN { if (s > 0) printf "%.2f", p / s; else print "-" }'; }
