# shellcheck shell=bash
# Sourced by the bench scripts: one generated corpus per size, shared by them all.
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
