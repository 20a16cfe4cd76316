#!/usr/bin/env bash
# An untagged A4 8-bit CMYK LZW page (the corpus's h-cmyk8-lzw, shown through the built-in press
# profile) converted at quality 85: our nconvert run alone, the same page served BENCH_SERVED
# times (default 5) by one `nconvert -serve` process (the press profile's transform, and its
# results by colour, are made for the first page only), and libvips on one thread, in rounds so that load elsewhere hits each
# alike. Prints the median wall and CPU (user+system) seconds over BENCH_RUNS rounds (default 7)
# and our ratios to libvips. Timing on a busy machine is noisy: with BENCH_CALLGRIND=1 it also
# counts instructions under valgrind (a stable figure): one served page, three served pages, and
# what the transform's build and its use cost within the first. Each served page must have the
# bytes of the page converted alone.
#   bench/cmyk.sh
#   BENCH_BUILD=DIR uses an existing build (default build-bench, configured here).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${BENCH_RUNS:-7}"
served="${BENCH_SERVED:-5}"
build="${BENCH_BUILD:-$root/build-bench}"
# shellcheck source=bench/corpus.sh
. "$root/bench/corpus.sh"

need=()
command -v vips >/dev/null || need+=(libvips-tools)
[ -x /usr/bin/time ] || need+=(time)
[ "${BENCH_CALLGRIND:-0}" = 1 ] && ! command -v valgrind >/dev/null && need+=(valgrind)
if [ ${#need[@]} -gt 0 ]; then
  echo "bench/cmyk.sh needs: apt-get install ${need[*]}" >&2
  exit 1
fi

if [ -z "${BENCH_BUILD:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DHALCYRA_BUILD_GUI=OFF -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target nconvert make_bench_corpus >/dev/null
nconvert="$build/tools/page_converter/nconvert"
corpus="$(bench_corpus_dir "$root" full)"
ensure_corpus "$build/tools/page_converter/bench/make_bench_corpus" "$corpus" full
page="$corpus/h-cmyk8-lzw.tif"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$page" "$work/alone.tif"
requests=""
for ((k = 1; k <= served; k++)); do
  cp "$page" "$work/served$k.tif"
  requests+="$k $work/words$k.txt -q 85 -out jpeg $work/served$k.tif"$'\n'
done
printf '%s' "$requests" >"$work/requests"

# timed NAME COMMAND...: appends "wall cpu" of one run to $work/NAME.
timed() {
  local name=$1
  shift
  /usr/bin/time -f '%e %U %S' -o "$work/t" "$@" >/dev/null 2>&1 </dev/null
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' "$work/t" >>"$work/$name"
}

"$nconvert" -q 85 -out jpeg "$work/alone.tif" # warm-up
for ((run = 0; run < runs; run++)); do
  timed alone "$nconvert" -q 85 -out jpeg "$work/alone.tif"
  timed served sh -c '"$0" -serve <"$1" >"$2"' "$nconvert" "$work/requests" "$work/replies"
  timed vips env VIPS_CONCURRENCY=1 vips copy "$page" "$work/vips.jpg[Q=85]"
done
grep -c ' status 0$' "$work/replies" | grep -qx "$served" || {
  echo "the served run failed" >&2
  exit 1
}
# Every served page has the bytes of the page converted alone.
for ((k = 1; k <= served; k++)); do
  cmp -s "$work/alone.jpg" "$work/served$k.jpg" || {
    echo "served page $k differs from the page converted alone" >&2
    exit 1
  }
done

col() { awk -v c="$2" '{ print $c }' "$work/$1" | median; }
per_page() { awk -v a="$1" -v n="$served" 'BEGIN { printf "%.3f", a / n }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
alone_wall=$(col alone 1) alone_cpu=$(col alone 2)
served_wall=$(per_page "$(col served 1)") served_cpu=$(per_page "$(col served 2)")
vips_wall=$(col vips 1) vips_cpu=$(col vips 2)
echo "A4 8-bit CMYK LZW, untagged, quality 85; median of $runs rounds, load $(cut -d' ' -f1 /proc/loadavg)"
printf '%-34s %8s %8s %10s %10s\n' "" "wall s" "cpu s" "wall/vips" "cpu/vips"
printf '%-34s %8s %8s %10s %10s\n' "ours, a run alone" "$alone_wall" "$alone_cpu" \
  "$(ratio "$alone_wall" "$vips_wall")" "$(ratio "$alone_cpu" "$vips_cpu")"
printf '%-34s %8s %8s %10s %10s\n' "ours, per page of $served served" "$served_wall" "$served_cpu" \
  "$(ratio "$served_wall" "$vips_wall")" "$(ratio "$served_cpu" "$vips_cpu")"
printf '%-34s %8s %8s\n' "vips copy, one thread" "$vips_wall" "$vips_cpu"

if [ "${BENCH_CALLGRIND:-0}" = 1 ]; then
  # instructions N: valgrind's instruction count for serving the first N requests.
  instructions() {
    head -n "$1" "$work/requests" >"$work/some"
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.$1" "$nconvert" -serve \
      <"$work/some" >/dev/null 2>"$work/vg"
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/vg"
  }
  one=$(instructions 1)
  three=$(instructions 3)
  inclusive() {
    callgrind_annotate --inclusive=yes "$work/cg.1" 2>/dev/null |
      awk -v f="$1" '$0 ~ f { gsub(",", "", $1); print $1; exit }'
  }
  echo
  echo "instructions (callgrind): one served page $one; each further page $(((three - one) / 2))"
  echo "  of the first page: building the press transform $(inclusive ':cmsCreateTransform '), using it $(inclusive ':cmsDoTransform ')"
fi
