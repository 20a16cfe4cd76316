#!/usr/bin/env bash
# Builds the program as it ships (Release, in the build folder that scripts/run.sh shares), or
# brings the Release build folder given up to date, packs the .deb with stripped binaries,
# unpacks it into a temporary root, checks that its binaries are stripped and its dependencies
# are known to the package system, that its program names the package's version and that it is
# offered for TIFF files, and starts the installed program under a virtual X server until its
# window comes up.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$source_dir/build-release}
# A test build (RelWithDebInfo) carries debug data and is never packed.
if [ -f "$build/CMakeCache.txt" ] &&
  ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt"; then
  echo "note: $build is no Release build; packing $source_dir/build-release instead" >&2
  build=$source_dir/build-release
fi
work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A new folder gets the settings of scripts/run.sh, so the two share one build; a folder that is
# set up already (scripts/test.sh's build/, whose tests install nothing) keeps its settings and
# is only brought up to date, so a build just made is packed as it is.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/halcyra_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb -I "$deb" | sed -n 's/^ *\(Package\|Version\|Architecture\|Depends\):/  &/p'

# Every dependency must name a package the system knows (first alternative of each).
depends=$(dpkg-deb -f "$deb" Depends)
missing=0
IFS=',' read -ra items <<<"$depends"
for item in "${items[@]}"; do
  name=$(sed -E 's/^ *([^ |(]+).*/\1/' <<<"$item")
  if ! apt-cache show "$name" >/dev/null 2>&1 && ! dpkg-query -W "$name" >/dev/null 2>&1; then
    echo "unknown dependency: $name" >&2
    missing=1
  fi
done
[ $missing -eq 0 ] || exit 1

root=$work/root
dpkg-deb -x "$deb" "$root"
[ -x "$root/usr/lib/halcyra/halcyra" ] || { echo "no program in the package" >&2; exit 1; }
# Every binary ships stripped: `file` says "stripped" (and not "not stripped").
elves=0
while IFS= read -r -d '' f; do
  kind=$(file -b "$f")
  case $kind in
    ELF*) elves=$((elves + 1)) ;;
    *) continue ;;
  esac
  if [[ $kind != *", stripped"* ]]; then
    echo "not stripped: ${f#"$root"}: $kind" >&2
    exit 1
  fi
done < <(find "$root" -type f -print0)
[ $elves -gt 0 ] || { echo "no binary found in the package" >&2; exit 1; }
echo "binaries: $elves, all stripped ($(du -h "$root/usr/lib/halcyra/halcyra" | cut -f1) program)"

# The packaged program names the version of its package, without needing a display.
package_version=$(dpkg-deb -f "$deb" Version)
program_version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/lib/halcyra/halcyra" --version)
if [ "$program_version" != "halcyra $package_version" ]; then
  echo "the packaged program says '$program_version'; the package is $package_version" >&2
  exit 1
fi
echo "installed program: --version says $package_version"
# The file manager offers it for TIFF files; the manual page comes with it.
desktop=$root/usr/share/applications/example.halcyra.Halcyra.desktop
desktop-file-validate "$desktop"
grep -qx 'MimeType=image/tiff;' "$desktop" || { echo "the desktop entry names no TIFF type" >&2; exit 1; }
[ -f "$root/usr/share/man/man1/halcyra.1.gz" ] || { echo "no manual page in the package" >&2; exit 1; }

# The server picks a free display itself and names it once it accepts clients; the waits below
# only give up on a server or program that hangs, far beyond a slow start.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1200); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "the virtual X server did not start" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/display" ] || { echo "the virtual X server gave no display" >&2; exit 1; }
display=:$(tr -dc 0-9 <"$work/display")
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config DISPLAY=$display
mkdir -p "$HOME"
# Started as the file manager starts it, with a folder to put on the list.
"$root/usr/lib/halcyra/halcyra" "$root/usr/lib/halcyra/Samples" >"$work/program.log" 2>&1 &
app_pid=$!
for _ in $(seq 1200); do
  if xwininfo -root -tree 2>/dev/null | grep -q '"Halcyra Software"'; then
    echo "installed program: window \"Halcyra Software\" is up"
    exit 0
  fi
  if ! kill -0 "$app_pid" 2>/dev/null; then
    echo "the installed program ended early:" >&2
    tail -n 20 "$work/program.log" >&2
    exit 1
  fi
  sleep 0.1
done
echo "the installed program showed no window" >&2
exit 1
