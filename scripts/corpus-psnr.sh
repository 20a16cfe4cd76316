#!/usr/bin/env bash
# Converts the first page of every TIFF under CORPUS_DIR at quality 95 and
# compares each JPEG with an independent decode of the page: libtiff's RGBA
# reader (bench/page_psnr; gray float pages, which that reader refuses, from
# libtiff's scanlines), or libvips where neither can decode the page. Prints one line per file and then the pages below 30 dB. The "cjpeg"
# column is cjpeg -quality 95 on the reference's own pixels against that
# reference: what JPEG alone costs on the page (chroma subsampling of sharp
# colour edges, for one), so a page whose PSNR is close to it lost nothing
# in our decoding.
#   scripts/corpus-psnr.sh CORPUS_DIR
# Needs libvips-tools (vips), libjpeg-turbo-progs (cjpeg) and the build tools
# of scripts/install-deps.sh.
set -euo pipefail
[ $# -eq 1 ] && [ -d "$1" ] || {
  echo "usage: $0 CORPUS_DIR" >&2
  exit 2
}
corpus="$(cd "$1" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-corpus"
threshold=30

cmake -S "$root" -B "$build" -G Ninja -DHALCYRA_BUILD_GUI=OFF -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target nconvert page_psnr >/dev/null
nconvert="$build/tools/page_converter/nconvert"
page_psnr="$build/tools/page_converter/bench/page_psnr"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# vips_reference TIFF OUT_BASE: the first page as 8-bit PGM/PPM, alpha
# flattened onto white, colour through libvips' sRGB conversion, other
# non-8-bit samples scaled from their own range.
# Prints the file written.
vips_reference() {
  local input=$1 out=$2 current="$work/v0.tif" bands format
  cp "$input" "$current"
  bands=$(vipsheader -f bands "$current" 2>/dev/null) || return 1
  if [ "$bands" -ge 3 ]; then
    vips colourspace "$current" "$work/v1.v" srgb >/dev/null 2>&1 || return 1
    current="$work/v1.v"
    bands=$(vipsheader -f bands "$current")
  fi
  if [ "$bands" = 2 ] || [ "$bands" = 4 ]; then
    vips flatten "$current" "$work/v2.v" --background 255 >/dev/null 2>&1 || return 1
    current="$work/v2.v"
    bands=$((bands - 1))
  fi
  format=$(vipsheader -f format "$current" 2>/dev/null) || return 1
  # Colour is already 0..255 after the sRGB conversion, if not yet 8-bit.
  if [ "$bands" = 1 ] && [ "$format" != uchar ]; then
    vips scale "$current" "$work/v3.v" >/dev/null 2>&1 || return 1
    current="$work/v3.v"
  fi
  local ext=ppm
  [ "$bands" = 1 ] && ext=pgm
  vips cast "$current" "$out.$ext" uchar >/dev/null 2>&1 || return 1
  echo "$out.$ext"
}

low=()
row() { printf '%-50s %8s %8s  %s\n' "$@"; }
row file "PSNR dB" cjpeg reference
while IFS= read -r -d '' input; do
  name="${input#"$corpus"/}"
  rm -rf "$work/in" && mkdir "$work/in"
  cp "$input" "$work/in/page.tif"
  if ! message=$("$nconvert" -q 95 -out jpeg "$work/in/page.tif" 2>&1); then
    row "$name" refused "" "${message#*page.tif: }"
    continue
  fi
  reference="libtiff RGBA"
  ref="$work/ref.pnm"
  status=0
  psnr=$("$page_psnr" "$work/in/page.tif" "$work/in/page.jpg" "$ref" 2>"$work/err") || status=$?
  if [ $status -eq 2 ]; then
    status=1
    if ref=$(vips_reference "$input" "$work/vref"); then
      reference="libvips"
      status=0
      psnr=$("$page_psnr" "$ref" "$work/in/page.jpg" 2>"$work/err") || status=$?
    fi
  fi
  if [ $status -ne 0 ]; then
    row "$name" "-" "" "no comparison: $(tr '\n' ' ' <"$work/err")"
    continue
  fi
  floor="-"
  if cjpeg -quality 95 "$ref" >"$work/floor.jpg" 2>/dev/null; then
    floor=$("$page_psnr" "$ref" "$work/floor.jpg" 2>/dev/null || echo "-")
  fi
  row "$name" "$psnr" "$floor" "$reference"
  if [ "$psnr" != inf ] && awk -v p="$psnr" -v t="$threshold" 'BEGIN { exit !(p < t) }'; then
    low+=("$name: $psnr dB against $reference (cjpeg on the reference: $floor dB)")
  fi
done < <(find "$corpus" -type f \( -name '*.tif' -o -name '*.tiff' \) -print0 | sort -z)

echo
if [ ${#low[@]} -eq 0 ]; then
  echo "No page below $threshold dB."
else
  echo "Pages below $threshold dB:"
  printf '  %s\n' "${low[@]}"
fi
