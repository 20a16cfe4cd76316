#!/usr/bin/env bash
# The page converter's resize, chroma and size-cap costs, side by side with libvips (one thread):
# - resize quality: PSNR of our resized page (quality 100, 4:4:4, so JPEG costs little) against
#   `vips resize` with Lanczos-3 to the very same size, decoded independently (page_psnr);
# - resize speed: our whole run with -resize (decode, resize, encode of the smaller picture)
#   against `vips resize` of the same page to a JPEG of the same quality, against vips resizing
#   alone (to its own raw format), and against our plain run (decode and encode, no resize);
# - the size cap: a run whose cap forces the whole search against one plain encode, with the
#   encodes it took;
# - optimised Huffman tables: cjpeg with and without -optimize on each page's pixels (size and
#   time), the figures the default was chosen from.
# Photographic pages: the bench corpus' grey and RGB document pages (a photo-like picture among text) and
# two fractal 1/f pictures made with vips (the spectrum of natural photographs).
# - the resize alone: our filter in process against vips' resize less its start and I/O;
#   bench/resize.sh [CORPUS_DIR]
#   BENCH_SIZE=small|full (default full), BENCH_RUNS (default 3), BENCH_BUILD (a build folder
#   with nconvert, make_bench_corpus and page_psnr already built; default: build-bench, made).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
size="${BENCH_SIZE:-full}"
runs="${BENCH_RUNS:-3}"
# shellcheck source=bench/corpus.sh
. "$root/bench/corpus.sh"
build="${BENCH_BUILD:-$root/build-bench}"
if [ -z "${BENCH_BUILD:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DHALCYRA_BUILD_GUI=OFF -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target nconvert make_bench_corpus page_psnr resize_speed >/dev/null
fi
for tool in vips cjpeg djpeg; do
  command -v "$tool" >/dev/null || { echo "resize.sh needs $tool (libvips-tools, libjpeg-turbo-progs)" >&2; exit 1; }
done
nconvert="$build/tools/page_converter/nconvert"
page_psnr="$build/tools/page_converter/bench/page_psnr"
resize_speed="$build/tools/page_converter/bench/resize_speed"
corpus="${1:-$(bench_corpus_dir "$root" "$size")}"
ensure_corpus "$build/tools/page_converter/bench/make_bench_corpus" "$corpus" "$size"
export VIPS_CONCURRENCY=1

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Fractal pictures: three 1/f surfaces as R, G and B.
if [ "$size" = full ]; then fw=3000 fh=2000; else fw=1200 fh=800; fi
for n in 1 2; do
  for band in r g b; do
    vips fractsurf "$work/$band.v" "$fw" "$fh" 2.$((n + 3)) >/dev/null
    vips scale "$work/$band.v" "$work/$band-8.v" >/dev/null
  done
  vips bandjoin "$work/r-8.v $work/g-8.v $work/b-8.v" "$work/rgb.v" >/dev/null
  vips copy "$work/rgb.v" "$work/fractal-$n.tif[compression=none]" --interpretation srgb >/dev/null
done
pages=("$work/fractal-1.tif" "$work/fractal-2.tif")
for page in "$corpus"/b-*.tif "$corpus"/c-*.tif "$corpus"/e-*.tif; do
  [ -e "$page" ] && pages+=("$page")
done

seconds() {  # seconds COMMAND...: wall time of one run
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || { echo fail; return; }
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f\n", b - a }'
}
timed() {  # timed COMMAND...: the median over $runs runs
  local k
  for ((k = 0; k < runs; k++)); do seconds "$@"; done | median
}
fastest() {  # fastest COMMAND...: the quickest of $runs runs, the least disturbed by other work
  local k
  for ((k = 0; k < runs; k++)); do seconds "$@"; done | sort -n | head -1
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "fail" || b == "fail" || b == 0) print "-"; else printf "%.2f", a / b }'; }

echo "resize: PSNR of ours against vips resize (Lanczos-3), and seconds (median of $runs, one thread)"
# ours: decode, resize, encode (quality 85); vips>jpg: the same with vips; plain: ours without
# resize; copy: vips decoding to its raw format; >raw: vips resizing to it. The resize's own cost:
# vips (>raw - copy), ours (ours - plain, which also saves encoding the bigger picture).
printf '%-20s %-5s %-9s %6s %7s %8s %7s %7s %7s %7s %7s %7s\n' page resize size "PSNR" ours \
  "vips>jpg" plain copy ">raw" "ours/" "resize" "resize"
printf '%-20s %-5s %-9s %6s %7s %8s %7s %7s %7s %7s %7s %7s\n' "" "" "" "dB" "" "" "" "vips" "vips" \
  "vips" "ours" "vips"
min_psnr=999
for page in "${pages[@]}"; do
  name="$(basename "$page" .tif)"
  rm -rf "$work/in" && mkdir "$work/in" && cp "$page" "$work/in/p.tif"
  width=$(vipsheader -f width "$page") height=$(vipsheader -f height "$page")
  plain=$(timed "$nconvert" -q 85 -out jpeg "$work/in/p.tif")
  copy=$(timed vips copy "$page" "$work/out.v")
  for resize in 1000 50% 25% 10%; do
    "$nconvert" -q 100 -subsampling 444 -resize "$resize" -out jpeg "$work/in/p.tif"
    ow=$(vipsheader -f width "$work/in/p.jpg") oh=$(vipsheader -f height "$work/in/p.jpg")
    hscale=$(awk -v o="$ow" -v i="$width" 'BEGIN { printf "%.10f", o / i }')
    vscale=$(awk -v o="$oh" -v i="$height" 'BEGIN { printf "%.10f", o / i }')
    vips resize "$page" "$work/ref.ppm" "$hscale" --vscale "$vscale" --kernel lanczos3
    psnr=$("$page_psnr" "$work/ref.ppm" "$work/in/p.jpg" || echo fail)
    min_psnr=$(awk -v a="$min_psnr" -v b="$psnr" 'BEGIN { print (b != "fail" && b + 0 < a + 0) ? b : a }')
    ours=$(timed "$nconvert" -q 85 -resize "$resize" -out jpeg "$work/in/p.tif")
    vips_jpeg=$(timed vips resize "$page" "$work/out.jpg[Q=85]" "$hscale" --vscale "$vscale")
    vips_alone=$(timed vips resize "$page" "$work/out.v" "$hscale" --vscale "$vscale")
    printf '%-20s %-5s %-9s %6s %7s %8s %7s %7s %7s %7s %7s %7s\n' "${name:0:20}" "$resize" \
      "${ow}x$oh" "$psnr" "$ours" "$vips_jpeg" "$plain" "$copy" "$vips_alone" \
      "$(ratio "$ours" "$vips_jpeg")" "$(awk -v a="$ours" -v b="$plain" 'BEGIN { printf "%.4f", a - b }')" \
      "$(awk -v a="$vips_alone" -v b="$copy" 'BEGIN { printf "%.4f", a - b }')"
  done
done
echo "lowest PSNR: $min_psnr dB (at least 38 wanted)"

echo
large=("$corpus"/l-large-*.tif)
[ -e "${large[0]}" ] && pages+=("${large[0]}")
echo "the resize alone: ours in process (resize_speed) against vips resize of its own raw"
echo "format minus vips copying it (its start and I/O), seconds, fastest of $runs, one thread"
printf '%-20s %-5s %-9s %8s %8s %7s\n' page resize size ours vips "ours/"
for page in "${pages[@]}"; do
  name="$(basename "$page" .tif)"
  vips copy "$page" "$work/raw.ppm" 2>/dev/null || vips copy "$page" "$work/raw.pgm"
  raw="$work/raw.ppm"
  [ -s "$raw" ] || raw="$work/raw.pgm"
  vips copy "$raw" "$work/raw.v"
  width=$(vipsheader -f width "$raw") height=$(vipsheader -f height "$raw")
  copy=$(fastest vips copy "$work/raw.v" "$work/copy.v")
  for percent in 50 25 10; do
    ow=$(awk -v w="$width" -v p="$percent" 'BEGIN { printf "%d", w * p / 100 + 0.5 }')
    oh=$(awk -v h="$height" -v p="$percent" 'BEGIN { printf "%d", h * p / 100 + 0.5 }')
    hscale=$(awk -v o="$ow" -v i="$width" 'BEGIN { printf "%.10f", o / i }')
    vscale=$(awk -v o="$oh" -v i="$height" 'BEGIN { printf "%.10f", o / i }')
    ours=$("$resize_speed" "$raw" "$ow" "$oh" "$runs")
    resized=$(fastest vips resize "$work/raw.v" "$work/out.v" "$hscale" --vscale "$vscale")
    vips_alone=$(awk -v a="$resized" -v b="$copy" 'BEGIN { printf "%.4f", a - b }')
    printf '%-20s %-5s %-9s %8s %8s %7s\n' "${name:0:20}" "$percent%" "${ow}x$oh" "$ours" \
      "$vips_alone" "$(ratio "$ours" "$vips_alone")"
  done
  rm -f "$work"/raw.* "$work"/copy.v "$work"/out.v
done

echo
echo "size cap: a cap of half the quality-85 file (the whole search) against one plain encode"
printf '%-24s %9s %9s %6s %9s %9s\n' page "plain s" "capped s" "x" "plain KB" "capped KB"
for page in "${pages[@]}"; do
  name="$(basename "$page" .tif)"
  rm -rf "$work/in" && mkdir "$work/in" && cp "$page" "$work/in/p.tif"
  plain=$(timed "$nconvert" -q 85 -out jpeg "$work/in/p.tif")
  plain_kb=$(($(stat -c %s "$work/in/p.jpg") / 1024))
  cap=$((plain_kb / 2 > 1 ? plain_kb / 2 : 1))
  capped=$(timed "$nconvert" -q 85 -maxsize "$cap" -out jpeg "$work/in/p.tif")
  capped_kb=$(($(stat -c %s "$work/in/p.jpg") / 1024))
  printf '%-24s %9s %9s %6s %9s %9s\n' "$name" "$plain" "$capped" "$(ratio "$capped" "$plain")" \
    "$plain_kb" "$capped_kb"
done

echo
echo "optimised Huffman tables (cjpeg -quality 85 on each page's pixels, 4:2:0)"
printf '%-24s %9s %9s %7s %8s %8s %6s\n' page "bytes" "optimised" "saved" "s" "s opt" "x"
total=0 total_opt=0
for page in "${pages[@]}"; do
  name="$(basename "$page" .tif)"
  rm -rf "$work/in" && mkdir "$work/in" && cp "$page" "$work/in/p.tif"
  "$nconvert" -q 85 -out jpeg "$work/in/p.tif"
  kind=ppm
  [ "$(djpeg "$work/in/p.jpg" | head -c 2)" = P5 ] && kind=pgm
  "$page_psnr" "$page" "$work/in/p.jpg" "$work/raw.$kind" >/dev/null || continue
  cjpeg -quality 85 -outfile "$work/std.jpg" "$work/raw.$kind"
  cjpeg -quality 85 -optimize -outfile "$work/opt.jpg" "$work/raw.$kind"
  bytes=$(stat -c %s "$work/std.jpg") opt=$(stat -c %s "$work/opt.jpg")
  total=$((total + bytes)) total_opt=$((total_opt + opt))
  t=$(timed cjpeg -quality 85 -outfile "$work/std.jpg" "$work/raw.$kind")
  t_opt=$(timed cjpeg -quality 85 -optimize -outfile "$work/opt.jpg" "$work/raw.$kind")
  printf '%-24s %9s %9s %6s%% %8s %8s %6s\n' "$name" "$bytes" "$opt" \
    "$(awk -v a="$bytes" -v b="$opt" 'BEGIN { printf "%.1f", 100 * (a - b) / a }')" "$t" "$t_opt" \
    "$(ratio "$t_opt" "$t")"
done
printf 'all pages: %s bytes, optimised %s (%s%% saved)\n' "$total" "$total_opt" \
  "$(awk -v a="$total" -v b="$total_opt" 'BEGIN { if (a > 0) printf "%.1f", 100 * (a - b) / a }')"
