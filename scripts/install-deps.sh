#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent and non-interactive; needs root (or sudo).
set -euo pipefail

packages=(
  # build
  cmake g++ ninja-build pkg-config clang-format
  # the CMYK press profile built into the page converter (ISO Coated v2, zlib licence), for CMYK
  # pages without their own; the tests read the same file
  scribus-data
  # program
  qt6-base-dev libqt6test6 libgl-dev libtiff-dev libtiff-tools libjpeg62-turbo-dev liblcms2-dev
  libjpeg-turbo-progs fonts-liberation libexiv2-dev
  # libtiff's codec libraries, whose static archives the page converter and splitter link
  libwebp-dev libzstd-dev liblzma-dev liblerc-dev libjbig-dev libdeflate-dev zlib1g-dev
  # tests (exiftool reads the metadata written into the JPEGs; xvfb-run for the xcb GUI run;
  # libvips-tools: a second reference decode in scripts/corpus-psnr.sh; fusefat and dosfstools
  # mount a FAT image, a folder that ignores letter case, for the output tests)
  libgtest-dev xvfb xauth x11-utils libimage-exiftool-perl libvips-tools fusefat dosfstools
  # fuzzing (clang with its sanitizer and fuzzer runtimes); llvm-symbolizer for readable traces
  clang libclang-rt-dev llvm
  # packaging checks (CPack's DEB generator runs `file` and dpkg-shlibdeps; groff checks the
  # manual page)
  desktop-file-utils appstream dpkg-dev file groff-base
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
