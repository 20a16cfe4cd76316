# Sourced by scripts/fuzz-replay.sh and scripts/fuzz.sh: builds every libFuzzer target and seed
# maker (targets named fuzz_* and make_*seeds) with clang in build-fuzz/ and lists them.
#   fuzz_build ROOT        builds into ROOT/build-fuzz (returns non-zero on a failed step)
#   fuzz_targets BUILD     prints the path of every fuzz_* program built, one a line
#   fuzz_inputs ROOT BUILD TARGET OUT
#                          adds the target's seeds to OUT (every make_*seeds program beside
#                          it) and prints the folders to replay: OUT and, when it exists, the
#                          regressions/ folder beside the target's sources.
fuzz_build() {
  local root=$1 build=$1/build-fuzz
  cmake -S "$root" -B "$build" -G Ninja -DHALCYRA_BUILD_GUI=OFF -DBUILD_TESTING=OFF -DHALCYRA_WERROR=ON \
    -DHALCYRA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null || return 1
  # Only the fuzz targets and seed makers: the rest of the tree links without the fuzzer flags.
  local targets
  targets=$(ninja -C "$build" -t targets all | sed -n -E 's/^(fuzz_[A-Za-z0-9_]+|make_[A-Za-z0-9_]*seeds): phony$/\1/p')
  [ -n "$targets" ] || { echo "no fuzz target in $build" >&2; return 1; }
  # shellcheck disable=SC2086  # one word per target
  cmake --build "$build" -j"$(nproc)" --target $targets || return 1
}

fuzz_targets() {
  find "$1" -name CMakeFiles -prune -o -type f -name 'fuzz_*' ! -name '*.*' -perm -u+x -print | sort
}

fuzz_inputs() {
  local root=$1 build=$2 target=$3 out=$4 dir maker
  dir=$(dirname "$target")
  mkdir -p "$out"
  for maker in "$dir"/make_*seeds; do
    [ -x "$maker" ] && { "$maker" "$out" >/dev/null || return 1; }
  done
  echo "$out"
  local sources=$root/${dir#"$build"/}
  [ -d "$sources/regressions" ] && echo "$sources/regressions"
  return 0
}
