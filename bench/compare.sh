#!/usr/bin/env bash
# Converts the benchmark pages at quality 85 with our nconvert, ImageMagick,
# GraphicsMagick and libvips (one thread), and prints per page the median
# seconds over BENCH_RUNS runs (default 5, whole process, warm cache), the peak
# memory, each tool's time relative to ours, the floor (tiffcp -c none to
# decode plus cjpeg -quality 85 on the same pixels) and our JPEG's size
# against cjpeg's.
#   bench/compare.sh [CORPUS_DIR]
#   BENCH_SIZE=small|full (default full) picks the generated corpus when no
#   folder is given; it is made with make_bench_corpus on first use.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
size="${BENCH_SIZE:-full}"
runs="${BENCH_RUNS:-5}"
build="$root/build-bench"
# shellcheck source=bench/corpus.sh
. "$root/bench/corpus.sh"
corpus="${1:-$(bench_corpus_dir "$root" "$size")}"

# Peers (bench dependencies only) and GNU time for peak memory.
need=()
command -v convert-im6.q16 >/dev/null || need+=(imagemagick)
command -v gm >/dev/null || need+=(graphicsmagick)
command -v vips >/dev/null || need+=(libvips-tools)
[ -x /usr/bin/time ] || need+=(time)
command -v cjpeg >/dev/null || need+=(libjpeg-turbo-progs)
command -v tiffcp >/dev/null || need+=(libtiff-tools)
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q >/dev/null
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${need[@]}" >/dev/null
fi
imagemagick=/usr/bin/convert-im6.q16

cmake -S "$root" -B "$build" -G Ninja -DHALCYRA_BUILD_GUI=OFF -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target nconvert make_bench_corpus >/dev/null
nconvert="$build/tools/page_converter/nconvert"
ensure_corpus "$build/tools/page_converter/bench/make_bench_corpus" "$corpus" "$size"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# run_once TOOL: runs the command in the array cmd_TOOL once, adding its wall
# time to times_TOOL and its peak memory (MB) to peak_TOOL; "fail" on error.
run_once() {
  local tool=$1 start end rss
  local -n command="cmd_$tool" times="times_$tool" peak="peak_$tool"
  [ "${times[0]:-}" = fail ] && return
  rm -f "$work"/out*.jpg "$work"/in/*.jpg
  start=$EPOCHREALTIME
  if ! /usr/bin/time -f %M -o "$work/rss" "${command[@]}" >/dev/null 2>&1; then
    times=(fail)
    return
  fi
  end=$EPOCHREALTIME
  times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')")
  rss=$(($(tail -1 "$work/rss") / 1024))
  if [ "$rss" -gt "${peak:-0}" ]; then peak=$rss; fi
}

median() {  # median VALUES...
  [ "${1:-}" = fail ] && { echo fail; return; }
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "fail" || b == "fail" || b == 0) print "-"; else printf "%.2f", a / b }'; }

printf '%-22s %15s %15s %5s %15s %5s %15s %5s %17s %6s %6s\n' page "ours s/MB" "vips s/MB" "x" \
  "IM s/MB" "x" "GM s/MB" "x" "floor dec+enc" "ours/" "size/"
printf '%-22s %15s %15s %5s %15s %5s %15s %5s %17s %6s %6s\n' "" "" "" "ours" "" "ours" "" "ours" "" "floor" "cjpeg"
declare -A sum
for input in "$corpus"/*.tif; do
  name="$(basename "$input" .tif)"
  rm -rf "$work/in" && mkdir "$work/in" && cp "$input" "$work/in/"
  copy="$work/in/$(basename "$input")"
  # Warm-up run; our JPEG also tells whether the page is gray (cjpeg gets a PGM then).
  kind=ppm
  rm -f "$work/ours.jpg"
  if "$nconvert" -q 85 -out jpeg "$copy" 2>/dev/null; then
    cp "$work/in/${name%%.*}.jpg" "$work/ours.jpg"
    [ "$(djpeg "$work/ours.jpg" 2>/dev/null | head -c 2 || true)" = P5 ] && kind=pgm
  fi
  # Raw pixels for cjpeg (untimed); vips when ImageMagick's policy refuses a big page.
  rm -f "$work/raw.$kind"
  "$imagemagick" "$input[0]" -background white -flatten -depth 8 "$work/raw.$kind" 2>/dev/null ||
    vips copy "$input" "$work/raw.$kind" >/dev/null 2>&1 || true
  cmd_ours=("$nconvert" -q 85 -out jpeg "$copy")
  cmd_vips=(env VIPS_CONCURRENCY=1 vips copy "$input" "$work/out.jpg[Q=85]")
  cmd_im=("$imagemagick" "$input[0]" -quality 85 "$work/out.jpg")
  cmd_gm=(gm convert "$input[0]" -quality 85 "$work/out.jpg")
  # The floor: the same libraries decoding alone, then encoding the raw pixels alone.
  cmd_decode=(tiffcp -c none "$input,0" "$work/raw.tif")
  cmd_encode=(cjpeg -quality 85 -outfile "$work/out-floor.jpg" "$work/raw.$kind")
  tools=(ours vips im gm decode encode)
  for tool in ours vips im gm decode encode; do
    declare -a "times_$tool=()"
    declare "peak_$tool=0"
  done
  [ -s "$work/raw.$kind" ] || times_encode=(fail)
  # Round robin, so that a burst of load elsewhere hits every tool alike.
  for ((run = 0; run < runs; run++)); do
    for tool in "${tools[@]}"; do run_once "$tool"; done
  done
  ours=$(median "${times_ours[@]}") ours_mb=$peak_ours
  vips=$(median "${times_vips[@]}") vips_mb=$peak_vips
  im=$(median "${times_im[@]}") im_mb=$peak_im
  gm=$(median "${times_gm[@]}") gm_mb=$peak_gm
  decode=$(median "${times_decode[@]}")
  encode=$(median "${times_encode[@]}")
  floor=fail
  size=-
  if [ "$encode" != fail ] && [ "$decode" != fail ]; then
    floor=$(awk -v a="$decode" -v b="$encode" 'BEGIN { printf "%.4f", a + b }')
    cjpeg -quality 85 -outfile "$work/floor.jpg" "$work/raw.$kind"
    [ -s "$work/ours.jpg" ] && size=$(ratio "$(stat -c %s "$work/ours.jpg")" "$(stat -c %s "$work/floor.jpg")")
  fi
  rm -f "$work/raw.$kind"
  printf '%-22s %8s/%-6s %8s/%-6s %5s %8s/%-6s %5s %8s/%-6s %5s %6s+%-6s=%-6s %6s %6s\n' "$name" \
    "$ours" "$ours_mb" "$vips" "$vips_mb" "$(ratio "$vips" "$ours")" "$im" "$im_mb" \
    "$(ratio "$im" "$ours")" "$gm" "$gm_mb" "$(ratio "$gm" "$ours")" "$decode" "$encode" "$floor" \
    "$(ratio "$ours" "$floor")" "$size"
  case "$name" in
    [a-j]-*)
      for tool in ours vips im gm floor; do
        sum[$tool]=$(awk -v a="${sum[$tool]:-0}" -v b="${!tool}" 'BEGIN { if (a == "fail" || b == "fail") print "fail"; else printf "%.4f", a + b }')
      done ;;
  esac
done
echo
printf 'sum over the ten single-page variants (a-j), seconds: ours %s  vips %s  IM %s  GM %s  floor %s\n' \
  "${sum[ours]:-0}" "${sum[vips]:-0}" "${sum[im]:-0}" "${sum[gm]:-0}" "${sum[floor]:-0}"
printf 'ours / vips over the ten: %s (target at most 0.80)\n' "$(ratio "${sum[ours]:-0}" "${sum[vips]:-0}")"
