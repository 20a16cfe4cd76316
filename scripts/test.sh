#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest: first a normal build
# (whose .deb is then built, unpacked and started), then (unless HALCYRA_SKIP_SANITIZERS=1) a second build under AddressSanitizer and UBSan, then
# a short fuzzing smoke run of the page converter (unless HALCYRA_SKIP_FUZZ=1).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/install-deps.sh"

passed=0
failed=0
run_suite() {  # build-dir, extra cmake arguments...
  local dir=$1 log
  shift
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j"$jobs"
  log=$(mktemp)
  local rc=0
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 900 | tee "$log" || rc=1
  # "NN% tests passed, F tests failed out of T"
  local line total fails
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  rm -f "$log"
  if [ -n "$line" ]; then
    fails=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + total - fails))
    failed=$((failed + fails))
  fi
  return $rc
}

status=0
run_suite "$root/build" || status=1
"$root/scripts/package-test.sh" "$root/build" || status=1
if [ "${HALCYRA_SKIP_SANITIZERS:-0}" != 1 ]; then
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  run_suite "$root/build-asan" -DHALCYRA_SANITIZE=ON || status=1
fi
if [ "${HALCYRA_SKIP_FUZZ:-0}" != 1 ] && [ -x "$root/scripts/fuzz-smoke.sh" ]; then
  "$root/scripts/fuzz-smoke.sh" || status=1
fi
echo
echo "ctest: $passed passed, $failed failed"
exit $status
