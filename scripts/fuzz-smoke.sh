#!/usr/bin/env bash
# Builds the page converter's and the page splitter's libFuzzer targets with
# clang in build-fuzz/ and runs them briefly (FUZZ_SECONDS, default 60, and
# FUZZ_SPLIT_SECONDS, default 30). Exits non-zero when the fuzzer
# finds a crash, a leak or a sanitizer error; the input is left in build-fuzz/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
seconds="${FUZZ_SECONDS:-60}"

cmake -S "$root" -B "$build" -G Ninja -DHALCYRA_BUILD_GUI=OFF -DBUILD_TESTING=OFF \
  -DHALCYRA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" --target fuzz_encode_page make_fuzz_seeds fuzz_split_file

fuzz_dir="$build/tools/page_converter/fuzz"
corpus="$build/fuzz-corpus"
mkdir -p "$corpus"
"$fuzz_dir/make_fuzz_seeds" "$corpus"
# New inputs go to the first folder; the committed regressions are replayed too.
"$fuzz_dir/fuzz_encode_page" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -artifact_prefix="$build/" -print_final_stats=1 \
  "$corpus" "$root/tools/page_converter/fuzz/regressions"
# The splitter, from the same seeds, with a corpus of its own.
split_corpus="$build/fuzz-corpus-split"
mkdir -p "$split_corpus"
"$build/tools/page_splitter/fuzz/fuzz_split_file" -max_total_time="${FUZZ_SPLIT_SECONDS:-30}" \
  -timeout=20 -rss_limit_mb=2048 -artifact_prefix="$build/split-" -print_final_stats=1 \
  "$split_corpus" "$corpus"
