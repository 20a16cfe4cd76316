#!/usr/bin/env bash
# Builds Halcyra for 64-bit Windows on Debian 12 with mingw-w64.
#   bash scripts/build-windows.sh [--tools | --deps-only]
# 1. Installs what the cross-build needs with apt (as root).
# 2. Fetches Debian's source packages of the dependencies and of Qt, and cross-builds them as
#    static libraries once per machine, into a cache outside the checkout keyed by their
#    versions and by the scripts that build them: HALCYRA_WINDOWS_CACHE, by default
#    /var/cache/halcyra-windows as root and ~/.cache/halcyra-windows otherwise.
# 3. Builds the page tools (nconvert.exe, page_splitter.exe) into build-windows/, and checks
#    them under wine against the Linux tools (built into build-windows/linux-tools) on libtiff's
#    test images (tests/windows/compare_tools.sh).
# 4. Builds the tools' own test programs for Windows (GoogleTest from Debian's sources) and runs
#    them with ctest under wine.
# 5. Builds the program, halcyra.exe, with the static Qt, runs the tests of its platform services
#    (tests/platform) under wine, checks that it starts and converts under wine, and makes
#    dist/halcyra-VERSION-windows-x64.zip and dist/halcyra-VERSION-setup.exe
#    (scripts/windows/package.sh), which it installs and removes again under wine.
# --tools: steps 1 to 4 without Qt; --deps-only: steps 1 and 2; --if-cached (what CI runs):
# everything when this machine has built its Qt for Windows before (the cache is there), else
# --tools, saying that the program's Windows build was not checked.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
here="$root/scripts/windows"
jobs=${JOBS:-$(nproc)}
mode=all
case "${1:-}" in
  --tools) mode=tools ;;
  --deps-only) mode=deps ;;
  --if-cached) mode=auto ;;
  "") ;;
  *) echo "usage: build-windows.sh [--tools | --deps-only | --if-cached]" >&2 && exit 2 ;;
esac
if [ "$(id -u)" -eq 0 ]; then
  cache=${HALCYRA_WINDOWS_CACHE:-/var/cache/halcyra-windows}
else
  cache=${HALCYRA_WINDOWS_CACHE:-$HOME/.cache/halcyra-windows}
fi
# --if-cached: the whole build when a Qt was built here before (its key is checked below).
if [ $mode = auto ]; then
  if compgen -G "$cache/qt-*/.done" >/dev/null; then mode=all; else mode=tools; fi
  [ $mode = tools ] && echo "note: no Qt for Windows in $cache: the program's Windows build" \
    "(halcyra.exe, its tests under wine, the zip and the installer) is not checked; the page" \
    "tools and their tests are"
  auto=1
fi
step_start=0
step() {
  step_start=$(date +%s)
  echo "== $*"
}
took() { echo "   took $(($(date +%s) - step_start)) s"; }
# wine_ctest BUILD_DIR WHAT CTEST_ARGS...: runs those tests of BUILD_DIR under wine, with their
# log in BUILD_DIR/Testing/wine-tests.log; names the failed ones and stops on a failure.
wine_ctest() {
  local dir=$1 what=$2 log=$1/Testing/wine-tests.log
  shift 2
  mkdir -p "$(dirname "$log")"
  if ! (cd "$dir" && WINEDEBUG=-all ctest "$@" --output-on-failure >"$log" 2>&1); then
    grep -E '^ *[0-9]+/[0-9]+ Test .*(Failed|Timeout|Not Run|Exception)' "$log" || true
    echo "$what failed under wine: $log" >&2
    exit 1
  fi
  echo "   $(grep -E 'tests passed' "$log"), $(grep -c '\*\*\*Skipped' "$log") skipped"
}

step "packages"
# scribus-data: the CMYK press profile the page converter carries, on Windows too.
packages=(mingw-w64 wine nasm nsis cmake ninja-build pkg-config dpkg-dev qt6-base-dev-tools
  qt6-base-dev zip file googletest scribus-data)
# For the checks of the program: the test pages and their JPEGs, and its window on Xvfb (in
# Liberation Sans where Windows has Arial).
[ $mode = all ] && packages+=(libtiff-tools libjpeg-turbo-progs xvfb x11-utils xdotool imagemagick
  fonts-liberation)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages (install them as root): ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi
took

step "source packages"
deps_sources=(zlib libjpeg-turbo libdeflate libzstd xz-utils libwebp tiff lcms2 expat exiv2)
sources=("${deps_sources[@]}")
[ $mode = tools ] || sources+=(qt6-base)
src="$cache/src"
mkdir -p "$src"
have_all=1
for package in "${sources[@]}"; do
  compgen -G "$src/${package}_*.dsc" >/dev/null || have_all=0
done
if [ $have_all = 0 ]; then
  # Debian's own sources of bookworm, beside the binary archive the machine already uses.
  list=/etc/apt/sources.list.d/halcyra-deb-src.sources
  if [ ! -e "$list" ] && [ "$(id -u)" -eq 0 ]; then
    mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
      /etc/apt/sources.list.d/*.sources 2>/dev/null |
      grep -oE 'https?://[^ ]+/debian/?( |$)' | head -1 | tr -d ' ' || true)
    cat >"$list" <<LIST
Types: deb-src
URIs: ${mirror:-http://deb.debian.org/debian}
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
LIST
    apt-get update -q >/dev/null
  fi
  (cd "$src" && apt-get source --download-only "${sources[@]}" >/dev/null) || {
    echo "could not fetch the source packages: ${sources[*]}" >&2
    exit 1
  }
fi
took

# The cache keys: the source packages' versions, the scripts that build them and the compiler.
key_of() {  # SCRIPT PACKAGE...
  local script=$1
  shift
  {
    for package in "$@"; do basename "$(compgen -G "$src/${package}_*.dsc" | head -1)"; done
    cat "$here/$script" "$here/toolchain-mingw64.cmake"
    x86_64-w64-mingw32-g++-posix --version | head -1
  } | sha256sum | cut -c1-16
}
deps="$cache/deps-$(key_of build-deps.sh "${deps_sources[@]}")"
qt="$cache/qt-$(key_of build-qtbase.sh qt6-base)"

step "static dependencies (cache $deps)"
if [ ! -e "$deps/.done" ]; then
  rm -rf "$deps" "$cache/work-deps"
  SRC="$src" WORK="$cache/work-deps" WIN_PREFIX="$deps" JOBS=$jobs bash "$here/build-deps.sh"
  touch "$deps/.done"
  rm -rf "$cache/work-deps"
else
  echo "   cached"
fi
took

if [ "${auto:-0}" = 1 ] && [ $mode = all ] && [ ! -e "$qt/.done" ]; then
  # A Qt of other sources or scripts: building it would take most of an hour.
  echo "note: the Qt for Windows in $cache is not the one these scripts build: the program's" \
    "Windows build (halcyra.exe, its tests under wine, the zip and the installer) is not" \
    "checked; the page tools and their tests are"
  mode=tools
fi
if [ $mode != tools ]; then
  step "Qt for Windows (cache $qt)"
  if [ ! -e "$qt/.done" ]; then
    rm -rf "$qt" "$cache/work-qt"
    SRC="$src" WORK="$cache/work-qt" QT_PREFIX="$qt" JOBS=$jobs bash "$here/build-qtbase.sh"
    touch "$qt/.done"
    rm -rf "$cache/work-qt"
  else
    echo "   cached"
  fi
  took
fi
[ $mode = deps ] && exit 0

step "Halcyra's page tools for Windows"
build="$root/build-windows"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja --toolchain "$here/toolchain-mingw64.cmake" \
  -DWIN_PREFIX="$deps" -DCMAKE_BUILD_TYPE=Release -DHALCYRA_BUILD_GUI=OFF -DBUILD_TESTING=OFF \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null
took

step "the same tools for Linux, to compare with"
[ "$(id -u)" -eq 0 ] && bash "$root/scripts/install-deps.sh" --run >/dev/null
cmake -S "$root" -B "$build/linux-tools" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DHALCYRA_BUILD_GUI=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build/linux-tools" -j"$jobs" >/dev/null
took

step "the Windows tools under wine against the Linux ones"
bash "$root/tests/windows/compare_tools.sh" "$build/linux-tools" "$build"
took

step "the tools' tests for Windows, under wine"
cmake -S "$root" -B "$build" -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" -j"$jobs" >/dev/null
# Left out here: the two stress cases (20,000 page files; a chain of 1,048,577 directories) cost
# wine five minutes and more each, for its cost per file call, where Linux takes seconds; the
# Linux suite runs them, and `ctest` in build-windows runs them under wine when asked.
stress='^(SplitManyPages\.TwentyThousandPages|SplitLimits\.MoreDirectoriesThanLibtiff)'
wine_ctest "$build" "the tools' tests" -j"$jobs" -E "$stress"
took
[ $mode = tools ] && exit 0

step "Halcyra for Windows (halcyra.exe)"
program="$root/build-windows/program"
# Qt's own toolchain file chains to ours and adds the Qt prefix to the places searched.
cmake -S "$root" -B "$program" -G Ninja --toolchain "$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$here/toolchain-mingw64.cmake" -DWIN_PREFIX="$deps" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$program" -j"$jobs" --target halcyra >/dev/null
took

step "the platform services' tests for Windows, under wine"
cmake -S "$root" -B "$program" -DBUILD_TESTING=ON >/dev/null
cmake --build "$program" -j"$jobs" --target platform_tests platform_child >/dev/null
wine_ctest "$program" "the platform services' tests" -L platform
took

step "halcyra.exe under wine: converts a 3-page TIFF, shows its window"
bash "$root/tests/windows/program_test.sh" "$program/src/program/halcyra.exe"
bash "$here/screenshot.sh" "$program/src/program/halcyra.exe" "$program/window.png"
took

step "the portable zip and the installer"
version=$(sed -n 's/^project(Halcyra VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
bash "$here/package.sh" "$program" "$root/dist" "$version"
took

step "the zip and the installer under wine: unpack, install, uninstall"
bash "$root/tests/windows/installer_test.sh" "$root/dist" "$version"
took
