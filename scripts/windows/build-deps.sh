#!/bin/bash
# Cross-builds the page tools' dependencies for 64-bit Windows as static archives, from the
# Debian 12 source packages (their Debian patches applied by dpkg-source), into $WIN_PREFIX.
#
#   SRC=folder-with-.dsc-files WORK=scratch-folder WIN_PREFIX=install-prefix bash build-deps.sh [names...]
#
# The source packages come from `apt-get source --download-only` with deb-src lines for
# bookworm (scripts/build-windows.sh fetches them). Needs: mingw-w64 (posix variants), nasm,
# cmake, ninja, pkg-config.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${SRC:?folder holding the .dsc files}" "${WORK:?scratch folder}" "${WIN_PREFIX:?install prefix}"
JOBS=${JOBS:-2}
NICE=${NICE:-nice -n 10}
export WIN_PREFIX
toolchain="$here/toolchain-mingw64.cmake"
host=x86_64-w64-mingw32
mkdir -p "$WORK" "$WIN_PREFIX"

unpack() {  # unpack PACKAGE: the source tree with Debian's patches, once
  local pkg=$1 dsc dir
  dsc=$(ls "$SRC"/${pkg}_*.dsc | head -1)
  dir="$WORK/$pkg"
  if [ ! -d "$dir" ]; then dpkg-source --no-check -x "$dsc" "$dir" >/dev/null; fi
  echo "$dir"
}

cmake_build() {  # cmake_build SOURCE BUILD [cmake args...]
  local src=$1 bld=$2; shift 2
  $NICE cmake -S "$src" -B "$bld" -G Ninja --toolchain "$toolchain" -DWIN_PREFIX="$WIN_PREFIX" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WIN_PREFIX" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  $NICE cmake --build "$bld" -j "$JOBS" >/dev/null
  $NICE cmake --install "$bld" >/dev/null
}

build_zlib() {
  local s; s=$(unpack zlib)
  # Debian's dfsg tarball has no win32/ folder, so the DLL's resource file is missing: only the
  # static library is built, and installed by hand. zlib names it libzlibstatic.a on Windows;
  # -lz and FindZLIB want libz.a.
  $NICE cmake -S "$s" -B "$WORK/b-zlib" -G Ninja --toolchain "$toolchain" -DWIN_PREFIX="$WIN_PREFIX" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WIN_PREFIX" >/dev/null
  $NICE cmake --build "$WORK/b-zlib" -j "$JOBS" --target zlibstatic >/dev/null
  cp "$WORK/b-zlib/libzlibstatic.a" "$WIN_PREFIX/lib/libz.a"
  cp "$s/zlib.h" "$WORK/b-zlib/zconf.h" "$WIN_PREFIX/include/"
  sed -e "s|^prefix=.*|prefix=$WIN_PREFIX|" "$WORK/b-zlib/zlib.pc" > "$WIN_PREFIX/lib/pkgconfig/zlib.pc"
}

build_jpeg() {
  local s; s=$(unpack libjpeg-turbo)
  cmake_build "$s" "$WORK/b-jpeg" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
}

build_deflate() {  # 1.14 has only a Makefile
  local s; s=$(unpack libdeflate)
  (cd "$s" && $NICE make -j "$JOBS" CC=$host-gcc-posix AR=$host-ar libdeflatestatic.lib >/dev/null)
  cp "$s/libdeflatestatic.lib" "$WIN_PREFIX/lib/libdeflate.a"
  cp "$s/libdeflate.h" "$WIN_PREFIX/include/"
  cat > "$WIN_PREFIX/lib/pkgconfig/libdeflate.pc" <<PC
prefix=$WIN_PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: libdeflate
Description: Fast implementation of DEFLATE, zlib, and gzip
Version: 1.14
Libs: -L\${libdir} -ldeflate
Cflags: -I\${includedir}
PC
}

build_zstd() {
  local s; s=$(unpack libzstd)
  cmake_build "$s/build/cmake" "$WORK/b-zstd" -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON \
    -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF -DZSTD_MULTITHREAD_SUPPORT=OFF
}

build_lzma() {
  local s; s=$(unpack xz-utils)
  cmake_build "$s" "$WORK/b-lzma"
  # xz 5.4's CMake build installs no liblzma.pc; libtiff-4.pc requires one.
  cat > "$WIN_PREFIX/lib/pkgconfig/liblzma.pc" <<PC
prefix=$WIN_PREFIX
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: liblzma
Description: General purpose data compression library
Version: 5.4.1
Libs: -L\${libdir} -llzma
Cflags: -I\${includedir} -DLZMA_API_STATIC
PC
}

build_webp() {
  local s; s=$(unpack libwebp)
  cmake_build "$s" "$WORK/b-webp" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF \
    -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF \
    -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_LIBWEBPMUX=OFF \
    -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF
}

build_tiff() {
  local s; s=$(unpack tiff)
  # jbig and lerc are left out (not asked for); every other codec Debian's libtiff has.
  # liblzma's header imports its functions from a DLL unless LZMA_API_STATIC is defined (xz's
  # CMake build installs no liblzma.pc that would say so).
  cmake_build "$s" "$WORK/b-tiff" -DCMAKE_C_FLAGS=-DLZMA_API_STATIC -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF \
    -Dtiff-docs=OFF -Dcxx=OFF -Djbig=OFF -Dlerc=OFF -Dzlib=ON -Dlibdeflate=ON -Djpeg=ON \
    -Dold-jpeg=ON -Dlzma=ON -Dzstd=ON -Dwebp=ON -Dpixarlog=ON
}

build_lcms2() {  # 2.14 has only autotools
  local s; s=$(unpack lcms2)
  (cd "$s" && $NICE ./configure --host=$host CC=$host-gcc-posix --prefix="$WIN_PREFIX" \
      --disable-shared --enable-static --without-jpeg --without-tiff --without-zlib >/dev/null &&
    $NICE make -j "$JOBS" >/dev/null && make install >/dev/null)
}

build_expat() {
  local s; s=$(unpack expat)
  [ -f "$s/CMakeLists.txt" ] || s="$s/expat"
  $NICE cmake -S "$s" -B "$WORK/b-expat" -G Ninja --toolchain "$toolchain" -DWIN_PREFIX="$WIN_PREFIX" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WIN_PREFIX" -DEXPAT_SHARED_LIBS=OFF \
    -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
    -DEXPAT_BUILD_DOCS=OFF >/dev/null
  # Debian's security patches test `#if XML_DTD == 1`, which the autotools build defines as 1
  # and expat's own CMake build as empty.
  sed -i 's/^#define XML_DTD$/#define XML_DTD 1/; s/^#define XML_NS$/#define XML_NS 1/' \
    "$WORK/b-expat/expat_config.h"
  $NICE cmake --build "$WORK/b-expat" -j "$JOBS" >/dev/null
  $NICE cmake --install "$WORK/b-expat" >/dev/null
}

build_exiv2() {  # the metadata module's library; needs expat (XMP) and zlib
  local s; s=$(unpack exiv2)
  # XML_STATIC: expat.h imports from a DLL otherwise.
  cmake_build "$s" "$WORK/b-exiv2" -DCMAKE_CXX_FLAGS=-DXML_STATIC -DCMAKE_C_FLAGS=-DXML_STATIC \
    -DEXIV2_ENABLE_DYNAMIC_RUNTIME=OFF -DEXIV2_ENABLE_XMP=ON -DEXIV2_ENABLE_PNG=OFF \
    -DEXIV2_ENABLE_NLS=OFF -DEXIV2_ENABLE_PRINTUCS2=OFF -DEXIV2_ENABLE_LENSDATA=OFF \
    -DEXIV2_ENABLE_VIDEO=OFF -DEXIV2_ENABLE_WEBREADY=OFF -DEXIV2_ENABLE_CURL=OFF \
    -DEXIV2_ENABLE_BMFF=OFF -DEXIV2_BUILD_SAMPLES=OFF -DEXIV2_BUILD_EXIV2_COMMAND=OFF \
    -DEXIV2_BUILD_UNIT_TESTS=OFF -DEXIV2_ENABLE_WIN_UNICODE=OFF -DEXIV2_BUILD_DOC=OFF
  # exiv2.pc names only -lexiv2; a static link needs what exiv2's CMake links privately.
  grep -q '^Libs.private' "$WIN_PREFIX/lib/pkgconfig/exiv2.pc" ||
    echo 'Libs.private: -lexiv2-xmp -lexpat -lpsapi -lws2_32 -lshell32' >> "$WIN_PREFIX/lib/pkgconfig/exiv2.pc"
}

mkdir -p "$WIN_PREFIX/lib/pkgconfig" "$WIN_PREFIX/include"
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(zlib jpeg deflate zstd lzma webp tiff lcms2 expat exiv2)
for step in "${steps[@]}"; do
  start=$(date +%s)
  "build_$step"
  echo "$step: $(( $(date +%s) - start )) s"
done
