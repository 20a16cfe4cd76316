#!/usr/bin/env bash
# Packs the Windows build of Halcyra for users:
#   scripts/windows/package.sh BUILD_DIR DIST_DIR [VERSION]
# - DIST_DIR/halcyra-VERSION-windows-x64.zip: the folder halcyra-VERSION/ that runs where it is
#   unpacked: halcyra.exe (stripped), the files the program looks for beside itself (HAND-M.CUR,
#   drag.ico, Samples\), Manual.html and Licenses\ (the notice of the press profile built into
#   the page converter and the licences of every library linked into the programs);
# - DIST_DIR/halcyra-VERSION-setup.exe: the NSIS installer (resources/windows/installer.nsi) of
#   the same files, for the current user or for all users.
# VERSION defaults to the project's version in CMakeLists.txt. halcyra.exe is taken from
# BUILD_DIR/src/program (where CMake puts it) or BUILD_DIR itself. The libraries' licences are
# the copyright files of the Debian source packages they were built from, in the cache of
# scripts/build-windows.sh (HALCYRA_WINDOWS_CACHE, as there).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: package.sh BUILD_DIR DIST_DIR [VERSION]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
mkdir -p "$2"
dist=$(cd "$2" && pwd)
version=${3:-$(sed -nE 's/^project\([^)]*VERSION ([0-9][0-9.]*).*/\1/p' "$root/CMakeLists.txt")}
if ! [[ $version =~ ^[0-9]+(\.[0-9]+){0,3}$ ]]; then
  echo "not a version: '$version' (numbers and dots, as in CMakeLists.txt)" >&2
  exit 2
fi
if [ "$(id -u)" -eq 0 ]; then
  cache=${HALCYRA_WINDOWS_CACHE:-/var/cache/halcyra-windows}
else
  cache=${HALCYRA_WINDOWS_CACHE:-$HOME/.cache/halcyra-windows}
fi
# Every library in halcyra.exe (Qt) or in the page tools it carries; and the MinGW-w64 runtime.
libraries=(qt6-base tiff libjpeg-turbo zlib libdeflate libzstd xz-utils libwebp lcms2 expat exiv2)
# The full texts that those copyright files name.
common_licences=(GPL-2 GPL-3 LGPL-2.1 LGPL-3)

program=
for candidate in "$build/src/program/halcyra.exe" "$build/halcyra.exe"; do
  if [ -f "$candidate" ]; then
    program=$candidate
    break
  fi
done
[ -n "$program" ] || { echo "no halcyra.exe in $build/src/program or $build" >&2; exit 1; }
for tool in makensis zip x86_64-w64-mingw32-strip; do
  command -v "$tool" >/dev/null || { echo "missing $tool (bash scripts/build-windows.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=halcyra-$version
stage=$work/$name
mkdir -p "$stage/Licenses"

# Windows' own editors and browsers expect CR LF.
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }

x86_64-w64-mingw32-strip -o "$stage/halcyra.exe" "$program"
cp "$root/resources/HAND-M.CUR" "$root/resources/drag.ico" "$stage/"
[ -d "$root/resources/Samples" ] && cp -r "$root/resources/Samples" "$stage/Samples"
# An optional skin, as the Linux install ships it.
[ -d "$root/resources/x" ] && cp -r "$root/resources/x" "$stage/x"
sed "s/@VERSION@/$version/g" "$root/resources/windows/manual.html" >"$work/manual.html"
crlf "$work/manual.html" "$stage/Manual.html"
crlf "$root/tools/page_converter/NOTICE.md" "$stage/Licenses/NOTICE-nconvert.txt"
for library in "${libraries[@]}"; do
  debian=$(compgen -G "$cache/src/${library}_*.debian.tar.xz" | head -1 || true)
  [ -n "$debian" ] || { echo "no Debian source of $library in $cache/src (run scripts/build-windows.sh)" >&2; exit 1; }
  tar -xJOf "$debian" debian/copyright >"$work/copyright"
  crlf "$work/copyright" "$stage/Licenses/$library.txt"
done
crlf /usr/share/doc/mingw-w64-common/copyright "$stage/Licenses/mingw-w64.txt"
for licence in "${common_licences[@]}"; do
  crlf "/usr/share/common-licenses/$licence" "$stage/Licenses/$licence.txt"
done
# The same plain modes in the archive whatever the checkout's umask.
find "$stage" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +

# The portable zip: made beside and moved into place, so an older zip is never updated in place.
zip_file=$dist/$name-windows-x64.zip
rm -f "$work/out.zip"
(cd "$work" && zip -q -X -r -9 out.zip "$name")
mv "$work/out.zip" "$zip_file"

# The installer's file lists: what it writes, and what its uninstaller removes (nothing else, so
# files a user put in the folder stay, and so does the folder then).
while IFS= read -r -d '' path; do
  case $path in
    *'$'* | *'"'* | *'`'* | *$'\n'*) echo "a file name the installer cannot quote: $path" >&2 && exit 1 ;;
  esac
done < <(find "$stage" -print0)
windows_path() { local relative=${1#"$stage"}; printf '%s' "\$INSTDIR${relative//\//\\}"; }
{
  while IFS= read -r dir; do
    echo "SetOutPath \"$(windows_path "$dir")\""
    find "$dir" -maxdepth 1 -type f | LC_ALL=C sort | while IFS= read -r file; do
      echo "File \"$file\""
    done
  done < <(find "$stage" -type d | LC_ALL=C sort)
  echo "SetOutPath \"\$INSTDIR\""
} >"$work/install_files.nsh"
{
  find "$stage" -type f | LC_ALL=C sort | while IFS= read -r file; do
    echo "Delete /REBOOTOK \"$(windows_path "$file")\""
  done
  find "$stage" -mindepth 1 -type d | LC_ALL=C sort -r | while IFS= read -r dir; do
    echo "RMDir /REBOOTOK \"$(windows_path "$dir")\""
  done
} >"$work/uninstall_files.nsh"

# Windows wants four numbers for a file's version resource.
IFS=. read -ra numbers <<<"$version"
while [ ${#numbers[@]} -lt 4 ]; do numbers+=(0); done
four_part=$(IFS=.; echo "${numbers[*]}")
setup=$dist/$name-setup.exe
makensis -V2 -NOCD \
  -DVERSION="$version" -DFILE_VERSION="$four_part" \
  -DINSTALL_FILES="$work/install_files.nsh" -DUNINSTALL_FILES="$work/uninstall_files.nsh" \
  -DICON="$root/resources/app-icon.ico" -DOUTFILE="$work/$name-setup.exe" \
  "$root/resources/windows/installer.nsi"
mv "$work/$name-setup.exe" "$setup"
echo "$zip_file ($(du -k "$zip_file" | cut -f1) KB)"
echo "$setup ($(du -k "$setup" | cut -f1) KB)"
