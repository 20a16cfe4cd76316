#!/usr/bin/env bash
# Timed fuzzing for developers (not part of scripts/test.sh): builds every libFuzzer target in
# build-fuzz/ and fuzzes each for SECONDS (default 60), from its seeds, its regressions and the
# corpus earlier runs grew in build-fuzz/corpus/TARGET/.
#   scripts/fuzz.sh [SECONDS] [TARGET]      e.g. scripts/fuzz.sh 600 fuzz_encode_page
# An input that crashes, leaks or hangs is written to build-fuzz/finds/TARGET/; once fixed, copy
# it into the regressions/ folder beside the target's sources with a name that says what it
# broke, so that scripts/test.sh replays it from then on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
seconds=${1:-60}
only=${2:-}
[[ $seconds =~ ^[0-9]+$ ]] || { echo "usage: scripts/fuzz.sh [SECONDS] [TARGET]" >&2; exit 2; }
. "$root/scripts/lib/fuzz-build.sh"
symbolizer=$(command -v llvm-symbolizer || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$symbolizer}

fuzz_build "$root" || { echo "fuzz: the fuzz build failed" >&2; exit 1; }
status=0
found=0
while IFS= read -r target; do
  name=$(basename "$target")
  [ -n "$only" ] && [ "$name" != "$only" ] && continue
  found=1
  mapfile -t dirs < <(fuzz_inputs "$root" "$build" "$target" "$build/corpus/$name")
  finds=$build/finds/$name
  mkdir -p "$finds"
  echo "fuzz: $name for ${seconds}s"
  # New inputs go to the first folder (in build-fuzz/), never into the committed regressions.
  "$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$finds/" -print_final_stats=1 "${dirs[@]}" || {
    status=1
    echo "fuzz: $name found a failure: $(ls -t "$finds" | head -n 1 | sed "s|^|$finds/|")" >&2
    echo "fuzz: fix it, then copy the input into the regressions/ folder beside the target's sources" >&2
  }
done < <(fuzz_targets "$build")
[ $found -eq 1 ] || { echo "fuzz: no target ${only:-fuzz_*} was built" >&2; exit 1; }
exit $status
