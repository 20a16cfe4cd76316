#!/usr/bin/env bash
# Deterministic fuzz check (part of scripts/test.sh): builds every libFuzzer target in
# build-fuzz/ and runs each once over its seeds and its committed regressions/ inputs, every
# input exactly once and no mutation. Exits non-zero when an input crashes, leaks, hangs or
# trips a sanitizer. Timed fuzzing for new finds is scripts/fuzz.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
. "$root/scripts/lib/fuzz-build.sh"
symbolizer=$(command -v llvm-symbolizer || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$symbolizer}

fuzz_build "$root" || { echo "fuzz-replay: the fuzz build failed" >&2; exit 1; }
mapfile -t targets < <(fuzz_targets "$build")
[ ${#targets[@]} -gt 0 ] || { echo "fuzz-replay: no fuzz_* target was built" >&2; exit 1; }

status=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  rm -rf "$build/replay/$name"
  mapfile -t dirs < <(fuzz_inputs "$root" "$build" "$target" "$build/replay/$name")
  inputs=()
  for d in "${dirs[@]}"; do
    while IFS= read -r -d '' f; do inputs+=("$f"); done < <(find "$d" -maxdepth 1 -type f -print0 | sort -z)
  done
  if [ ${#inputs[@]} -eq 0 ]; then
    echo "fuzz-replay: $name has no inputs to replay" >&2
    status=1
    continue
  fi
  # Files (not folders) as arguments: libFuzzer runs each once (-runs=0: no fuzzing) and stops
  # at the first failure.
  # The time-out only catches a hang, far above any input's normal time.
  log=$build/replay/$name.log
  if "$target" -timeout=120 -rss_limit_mb=2048 -runs=0 "${inputs[@]}" >"$log" 2>&1; then
    echo "fuzz-replay: $name: ${#inputs[@]} inputs replayed, no failure"
  else
    tail -n 60 "$log" >&2
    echo "fuzz-replay: $name FAILED on an input (log: $log)" >&2
    status=1
  fi
done
exit $status
