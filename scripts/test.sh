#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest: first a normal build
# (whose program is then packed as a .deb, unpacked and started), then (unless
# HALCYRA_SKIP_SANITIZERS=1) a second build under AddressSanitizer and UBSan, then (unless
# HALCYRA_SKIP_FUZZ=1) a replay of every fuzz target's seeds and regressions.
# Every step runs even when an earlier one failed. The second-last line gives the ctest totals
# ("ctest: N passed, M failed, K skipped": a test that skipped itself or is disabled did not pass);
# when any step failed, a last line names the failed steps and the exit status is non-zero.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

passed=0
failed=0
skipped=0
failed_steps=()

finish() {
  echo
  echo "ctest: $passed passed, $failed failed, $skipped skipped"
  if [ ${#failed_steps[@]} -gt 0 ]; then
    local joined
    joined=$(printf ', %s' "${failed_steps[@]}")
    echo "FAILED steps: ${joined#, }"
    exit 1
  fi
  exit 0
}

if ! "$root/scripts/install-deps.sh" --test; then
  failed_steps+=("install-deps")
  finish
fi
symbolizer=$(command -v llvm-symbolizer || true)
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$symbolizer}

# Adds a ctest log's "NN% tests passed, F tests failed out of T" to the totals. ctest counts a
# test that skipped itself among the T and not among the F; its list "The following tests did
# not run:" names those (Skipped) and the disabled ones (Disabled, not among the T).
count_results() {
  local line total fails skips disabled
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1 || true)
  [ -n "$line" ] || return 0
  fails=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
  skips=$(did_not_run "$1" | grep -c '(Skipped)$' || true)
  disabled=$(did_not_run "$1" | grep -c '(Disabled)$' || true)
  passed=$((passed + total - fails - skips))
  failed=$((failed + fails))
  skipped=$((skipped + skips + disabled))
}

# The lines of a ctest log's "The following tests did not run:" list.
did_not_run() {
  sed -n '/^The following tests did not run:/,/^$/p' "$1" | grep -E '^[[:space:]]+[0-9]+ - ' || true
}

# Configures, builds and runs ctest in one build folder; each failed step is recorded and the
# steps after a failed configure or build are not run. Returns 0 when the build succeeded.
run_suite() {  # build-dir, build type, what is built, minutes on 2 cores, extra cmake arguments...
  local dir=$1 type=$2 what=$3 minutes=$4 name log
  name=$(basename "$1")
  shift 4
  # Warnings are errors here, so a warning that only the optimiser raises still stops CI.
  if ! cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DHALCYRA_WERROR=ON "$@"; then
    failed_steps+=("configure ($name)")
    return 1
  fi
  # The first build says nothing for a long time; later ones rebuild what changed.
  [ -x "$dir/src/program/halcyra" ] || echo "building $what, about $minutes minutes on 2 cores"
  if ! cmake --build "$dir" -j"$jobs"; then
    failed_steps+=("build ($name)")
    return 1
  fi
  log=$(mktemp)
  # --no-tests=error: a build that registered no test is a failure, not an empty success.
  if ! ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"$jobs" --timeout 900 \
    </dev/null | tee "$log"; then
    failed_steps+=("ctest ($name)")
  fi
  count_results "$log"
  rm -f "$log"
  return 0
}

# The normal suite is built as users build: Release. Its program is the one packed.
if run_suite "$root/build" Release "Halcyra and its tests" 6; then
  "$root/scripts/package-test.sh" "$root/build" || failed_steps+=("package test")
fi
if [ "${HALCYRA_SKIP_SANITIZERS:-0}" != 1 ]; then
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  run_suite "$root/build-asan" RelWithDebInfo "Halcyra and its tests under the sanitizers" \
    6 -DHALCYRA_SANITIZE=ON || true
fi
if [ "${HALCYRA_SKIP_FUZZ:-0}" != 1 ]; then
  "$root/scripts/fuzz-replay.sh" || failed_steps+=("fuzz replay")
fi
finish
