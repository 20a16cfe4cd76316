#!/usr/bin/env bash
# Installs the Debian packages Halcyra needs, in two lists:
#   install-deps.sh --run      what building and running the program needs (scripts/run.sh)
#   install-deps.sh [--test]   that and what the tests, fuzzing and packaging checks add
#                              (scripts/test.sh)
#   install-deps.sh --print [--run|--test]   prints the package names, one a line, instead
# Idempotent and non-interactive; needs root (or sudo) to install.
set -euo pipefail

# Building and running the program.
run_packages=(
  # build
  cmake g++ ninja-build pkg-config
  # the CMYK press profile built into the page converter (ISO Coated v2, zlib licence), for CMYK
  # pages without their own; the tests read the same file
  scribus-data
  # program
  qt6-base-dev libqt6test6 libgl-dev libtiff-dev libjpeg62-turbo-dev liblcms2-dev
  fonts-liberation libexiv2-dev
  # libtiff's codec libraries, whose static archives the page converter and splitter link
  libwebp-dev libzstd-dev liblzma-dev liblerc-dev libjbig-dev libdeflate-dev zlib1g-dev
)

# On top of those: the tests, fuzzing and the packaging checks.
test_packages=(
  # tests (exiftool reads the metadata written into the JPEGs; xvfb-run for the xcb GUI run;
  # libvips-tools: a second reference decode in scripts/corpus-psnr.sh; fusefat and dosfstools
  # mount a FAT image, a folder that ignores letter case, for the output tests)
  libgtest-dev xvfb xauth x11-utils libimage-exiftool-perl libvips-tools fusefat dosfstools
  # tests and checks (tiffinfo and tiffcp make and read fixtures; djpeg and cjpeg decode and
  # encode in scripts/conformance.sh and scripts/corpus-psnr.sh; clang-format: tests/style)
  libtiff-tools libjpeg-turbo-progs clang-format
  # GNU parallel drives several --convert workers over one list in the e2e tests
  parallel
  # fuzzing (clang with its sanitizer and fuzzer runtimes); llvm-symbolizer for readable traces
  clang libclang-rt-dev llvm
  # packaging checks (CPack's DEB generator runs `file` and dpkg-shlibdeps; groff checks the
  # manual page)
  desktop-file-utils appstream dpkg-dev file groff-base
)

print=0
lists=both
for arg in "$@"; do
  case $arg in
    --run) lists=run ;;
    --test) lists=both ;;
    --print) print=1 ;;
    *) echo "usage: install-deps.sh [--run|--test] [--print]" >&2; exit 2 ;;
  esac
done
packages=("${run_packages[@]}")
[ "$lists" = both ] && packages+=("${test_packages[@]}")
if [ $print -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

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
