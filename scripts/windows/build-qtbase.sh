#!/bin/bash
# Configures and builds Debian 12's qtbase 6.4.2 (source package qt6-base) for 64-bit Windows
# with mingw-w64: Core, Gui, Widgets and Test, static, without OpenGL, D-Bus, network, SQL or
# printing. The host tools (moc, rcc, uic) come from the installed Debian Qt 6.4.2
# (qt6-base-dev-tools), which must be the same version.
#
#   SRC=folder-with-.dsc WORK=scratch QT_PREFIX=install-prefix bash build-qtbase.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${SRC:?}" "${WORK:?}" "${QT_PREFIX:?}"
JOBS=${JOBS:-2}
NICE=${NICE:-nice -n 15}
mkdir -p "$WORK"
qtsrc="$WORK/qt6-base"
[ -d "$qtsrc" ] || dpkg-source --no-check -x "$(ls "$SRC"/qt6-base_*.dsc | head -1)" "$qtsrc" >/dev/null
bld="$WORK/b-qtbase"
mkdir -p "$bld"
cd "$bld"
# Debian's source package leaves out the tablet library's headers (their licence allows no
# changes), so tablet events are off. Direct2D stays on: Qt 6.4 builds its DirectWrite font
# database only with it, and the Windows platform plugin needs that. Qt uses its bundled zlib,
# libpng, libjpeg, pcre2 and harfbuzz, so any prefix will do.
export WIN_PREFIX=${WIN_PREFIX:-$WORK/empty-prefix}
mkdir -p "$WIN_PREFIX"
# A later rebuild (a new key) reuses the compiled objects when ccache is there.
launcher=()
command -v ccache >/dev/null &&
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
start=$(date +%s)
if ! $NICE "$qtsrc/configure" -prefix "$QT_PREFIX" -release -static -xplatform win32-g++ \
  -qt-host-path /usr -nomake examples -nomake tests \
  -no-opengl -no-dbus -no-icu -no-fontconfig -no-glib \
  -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-doubleconversion -qt-freetype \
  -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent \
  -no-feature-xml -no-feature-vulkan -no-feature-tabletevent \
  -- -DCMAKE_TOOLCHAIN_FILE="$here/toolchain-mingw64.cmake" -DWIN_PREFIX="$WIN_PREFIX" \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DCMAKE_CROSSCOMPILING_EMULATOR= "${launcher[@]}" \
  >configure.log 2>&1; then
  tail -30 configure.log >&2
  echo "qtbase configure failed (log: $bld/configure.log)" >&2
  exit 1
fi
echo "qtbase configure: $(($(date +%s) - start)) s"
start=$(date +%s)
if ! $NICE cmake --build . --parallel "$JOBS" >build.log 2>&1; then
  grep -m5 -B2 -A5 'error' build.log >&2 || tail -30 build.log >&2
  echo "qtbase build failed (log: $bld/build.log)" >&2
  exit 1
fi
echo "qtbase build: $(($(date +%s) - start)) s"
$NICE cmake --install . >/dev/null
