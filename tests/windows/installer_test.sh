#!/usr/bin/env bash
# The Windows packages of scripts/windows/package.sh, checked under wine in a fresh prefix:
# - the portable zip: one folder halcyra-VERSION/ with the stripped program (which names the
#   version), its data files and samples as in resources/, the manual and the licences;
# - the installer, silently per user (/S /CurrentUser) and then for all users (/S /AllUsers):
#   per user into a folder given with /D over an older version in the default folder that had
#   one more file, which goes; then its files (the
#   zip's, byte for byte, and the uninstaller), the Start-menu shortcuts, the
#   "Open with" entries (the default program of .tif stays), the Add/Remove Programs entry; then
#   its uninstaller, the first time as Add/Remove Programs runs it (QuietUninstallString), the
#   second time in place (_?=): afterwards the registry and drive C: are as before the
#   installation, but for the program's settings, which stay.
# Prints each failed check; exit status 1 when one failed.
#   tests/windows/installer_test.sh DIST_DIR [VERSION]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: installer_test.sh DIST_DIR [VERSION]" >&2
  exit 2
fi
dist=$(cd "$1" && pwd) || exit 2
version=${2:-$(sed -nE 's/^project\([^)]*VERSION ([0-9][0-9.]*).*/\1/p' "$root/CMakeLists.txt")}
zip_file=$dist/halcyra-$version-windows-x64.zip
setup=$dist/halcyra-$version-setup.exe
folder=halcyra-$version

# No desktop entries for the host (winemenubuilder), no Mono or Gecko prompt for the new prefix.
export WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
WINEPREFIX=$(mktemp -d)
export WINEPREFIX
work=$(mktemp -d)
cleanup() {
  wineserver -k 2>/dev/null
  rm -rf "$WINEPREFIX" "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# pass SINCE MESSAGE: says MESSAGE when no check failed since the count SINCE.
pass() { [ "$failures" -gt "$1" ] || echo "ok: $2"; }

# ---- The portable zip.
check_zip() {
  local since=$failures
  [ -f "$zip_file" ] || { fail "no $zip_file"; return; }
  local outside
  outside=$(cmake -E tar tf "$zip_file" | grep -v "^$folder/" || true)
  [ -z "$outside" ] || fail "zip entries outside $folder/: $outside"
  mkdir -p "$work/zip"
  (cd "$work/zip" && cmake -E tar xf "$zip_file") || { fail "the zip does not unpack"; return; }
  local top=$work/zip/$folder
  local name
  for name in HAND-M.CUR drag.ico; do
    cmp -s "$top/$name" "$root/resources/$name" || fail "zip: $name is not resources/$name"
  done
  if [ -d "$root/resources/Samples" ]; then
    local listed expected
    listed=$(cd "$top/Samples" 2>/dev/null && find . | LC_ALL=C sort)
    expected=$(cd "$root/resources/Samples" && find . | LC_ALL=C sort)
    [ "$listed" = "$expected" ] || fail "zip: Samples holds $(echo "$listed" | tr '\n' ' ')"
    for name in "$root"/resources/Samples/*; do
      cmp -s "$name" "$top/Samples/$(basename "$name")" || fail "zip: Samples/$(basename "$name") differs"
    done
  fi
  # The manual: HTML with Windows line ends, naming the version.
  grep -q "Halcyra Software $version" "$top/Manual.html" 2>/dev/null ||
    fail "zip: Manual.html does not name version $version"
  [ "$(grep -c $'\r$' "$top/Manual.html" 2>/dev/null)" = "$(wc -l <"$top/Manual.html" 2>/dev/null)" ] ||
    fail "zip: Manual.html has lines without CR LF"
  grep -q '@VERSION@' "$top/Manual.html" 2>/dev/null && fail "zip: Manual.html keeps a placeholder"
  # The licences: the press profile's notice and one file per library, none empty.
  for name in NOTICE-nconvert qt6-base tiff libjpeg-turbo zlib libdeflate libzstd xz-utils libwebp \
    lcms2 expat exiv2 mingw-w64 GPL-2 LGPL-2.1; do
    [ -s "$top/Licenses/$name.txt" ] || fail "zip: no Licenses/$name.txt"
  done
  grep -q "basICColor" "$top/Licenses/NOTICE-nconvert.txt" 2>/dev/null ||
    fail "zip: NOTICE-nconvert.txt is not the press profile's notice"
  # The program: 64-bit, stripped, and it runs from the unpacked folder.
  case $(file -b "$top/halcyra.exe") in
    *PE32+*x86-64*) ;;
    *) fail "zip: halcyra.exe is no 64-bit Windows program: $(file -b "$top/halcyra.exe")" ;;
  esac
  if x86_64-w64-mingw32-objdump -h "$top/halcyra.exe" | grep -q '\.debug_'; then
    fail "zip: halcyra.exe carries debug sections"
  fi
  local said
  said=$(cd "$top" && wine halcyra.exe --version 2>/dev/null | tr -d '\r')
  [ "$said" = "halcyra $version" ] || fail "zip: halcyra.exe --version says '$said'"
  pass "$since" "zip $(basename "$zip_file") checked"
}

# ---- Wine helpers.
# unix_path WINDOWS_PATH
unix_path() { winepath -u "$1" 2>/dev/null; }
# windows_env NAME: a variable of wine's environment.
windows_env() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
# reg_value KEY NAME: the value's data as `reg query` prints it ("" for the default value).
reg_value() {
  local output
  if [ -z "$2" ]; then
    output=$(wine reg query "$1" /ve 2>/dev/null) || return 1
  else
    output=$(wine reg query "$1" /v "$2" 2>/dev/null) || return 1
  fi
  printf '%s\n' "$output" | tr -d '\r' |
    sed -nE 's/^    (.*)    (REG_[A-Z_]+)    ?(.*)$/\3/p' | head -1
}
# run_command_line LINE: runs a Windows command line as it stands, as Windows runs an
# UninstallString (wine would quote each argument of its own command line, and the uninstaller's
# "_?=" must stand unquoted, spaces and all). Its exit status.
run_command_line() {
  printf '@%s\r\nexit /b %%errorlevel%%\r\n' "$1" >"$work/run.cmd"
  wine cmd /c "$(winepath -w "$work/run.cmd")" >/dev/null 2>&1
}
# programs_list: what Add/Remove Programs lists, a KEY|||NAME line each.
programs_list() { wine uninstaller --list 2>/dev/null | tr -d '\r'; }
reg_has() { wine reg query "$1" >/dev/null 2>&1; }
# expect_value KEY NAME EXPECTED
expect_value() {
  local got
  got=$(reg_value "$1" "$2") || { fail "no value '${2:-(Default)}' in $1"; return; }
  [ "$got" = "$3" ] || fail "$1 '${2:-(Default)}' is '$got', not '$3'"
}
# snapshot NAME: every key and value below Software of HKCU and HKLM (each value's line naming
# its key) and every path of drive C: but C:\windows, without what wine changes by itself.
snapshot() {
  local hive
  for hive in HKCU HKLM; do
    wine reg export "$hive" "$work/$1-$hive.reg" /y >/dev/null 2>&1 || fail "reg export $hive"
  done
  for hive in HKCU HKLM; do
    iconv -f UTF-16 -t UTF-8 "$work/$1-$hive.reg" | tr -d '\r' |
      awk '/^\[/ { key = $0; print key; next } /^$/ { next } { print key " " $0 }'
  done | grep -E '^\[HKEY_(CURRENT_USER|LOCAL_MACHINE)\\Software[\\]' |
    grep -v -E '\\Software\\Wine\\|NetworkCards' |
    LC_ALL=C sort >"$work/$1.registry"
  (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -print | LC_ALL=C sort) >"$work/$1.files"
}

# make_older: WORK/older-dist/halcyra-0.9.0-setup.exe, packed by the same script from the
# zip's program, with one file more than this version (a skin file beside the program).
make_older() {
  local tree=$work/older-tree
  mkdir -p "$tree/scripts" "$tree/tools/page_converter" "$work/older-build"
  cp "$root/CMakeLists.txt" "$tree/"
  cp -r "$root/scripts/windows" "$tree/scripts/"
  cp -r "$root/resources" "$tree/"
  cp "$root/tools/page_converter/NOTICE.md" "$tree/tools/page_converter/"
  mkdir -p "$tree/resources/x"
  echo "/* a skin of an older version */" >"$tree/resources/x/older-only.cjs"
  cp "$work/zip/$folder/halcyra.exe" "$work/older-build/"
  bash "$tree/scripts/windows/package.sh" "$work/older-build" "$work/older-dist" 0.9.0 \
    >/dev/null || { fail "could not pack an older version"; return 1; }
}

# ---- One installation and its removal: MODE is CurrentUser or AllUsers.
check_installer() {
  local mode=$1 hive instdir_w menu_w
  if [ "$mode" = CurrentUser ]; then
    hive=HKCU
    instdir_w="$(windows_env LOCALAPPDATA)\\Programs\\Halcyra"
    menu_w="$(windows_env APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Halcyra Software"
  else
    hive=HKLM
    instdir_w="$(windows_env ProgramW6432)\\Halcyra"
    menu_w="$(windows_env ProgramData)\\Microsoft\\Windows\\Start Menu\\Programs\\Halcyra Software"
  fi
  local since=$failures other=HKLM
  [ "$hive" = HKLM ] && other=HKCU
  local uninstall_key="$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Halcyra"
  local application_key="$hive\\Software\\Classes\\Applications\\halcyra.exe"
  local settings_key='HKCU\Software\Quenfield\Halcyra Software'

  # The user's settings, and a default program for .tif in both hives, as Windows has one.
  wine reg add "$settings_key" /v Slider1 /d 77 /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Classes\.tif' /ve /d Viewer.tif /f >/dev/null 2>&1
  wine reg add 'HKLM\Software\Classes\.tif' /ve /d Viewer.tif /f >/dev/null 2>&1
  wineserver -w
  snapshot "before-$mode"

  local instdir menu
  instdir=$(unix_path "$instdir_w")
  menu=$(unix_path "$menu_w")
  if [ "$mode" = CurrentUser ] && make_older; then
    # Per user, an older version is there first, in the default folder; the new one goes into
    # a folder given with /D (unquoted, spaces and all) and removes the older one and its extra
    # file.
    wine "$work/older-dist/halcyra-0.9.0-setup.exe" /S "/$mode" >/dev/null 2>&1 ||
      fail "$mode: the older installer exited with $?"
    expect_value "$uninstall_key" DisplayVersion 0.9.0
    [ -f "$instdir/x/older-only.cjs" ] || fail "$mode: the older version's extra file is not there"
    local older=$instdir
    instdir_w="$(windows_env PUBLIC)\\Halcyra Test"
    instdir=$(unix_path "$instdir_w")
    run_command_line "\"$(winepath -w "$setup")\" /S /$mode /D=$instdir_w" ||
      fail "$mode: the installer exited with $?"
    [ -e "$older" ] && fail "$mode: the older version's folder is still there"
  else
    wine "$setup" /S "/$mode" >/dev/null 2>&1 || fail "$mode: the installer exited with $?"
  fi

  # Files: the zip's folder, byte for byte, and the uninstaller; nothing else.
  local expected installed
  expected=$( (cd "$work/zip/$folder" && find . -type f; echo ./uninstall.exe) | LC_ALL=C sort)
  installed=$( (cd "$instdir" 2>/dev/null && find . -type f) | LC_ALL=C sort)
  [ "$installed" = "$expected" ] ||
    fail "$mode: files in $instdir_w differ from the zip's:"$'\n'"$(diff <(echo "$expected") <(echo "$installed"))"
  local file
  while IFS= read -r file; do
    [ "$file" = ./uninstall.exe ] && continue
    [ -f "$instdir/$file" ] && ! cmp -s "$work/zip/$folder/$file" "$instdir/$file" &&
      fail "$mode: $file differs from the zip's"
  done <<<"$expected"
  [ "$(file -b "$instdir/uninstall.exe" 2>/dev/null | cut -c1-6)" = "PE32+ " ] ||
    fail "$mode: no 64-bit uninstall.exe"

  # Start menu: the program and the manual, each pointing at its installed file.
  local link target
  for link in "Halcyra Software.lnk:halcyra.exe" "Halcyra Software Manual.lnk:Manual.html"; do
    target="$instdir_w\\${link#*:}"
    link=${link%%:*}
    if [ ! -f "$menu/$link" ]; then
      fail "$mode: no shortcut $menu_w\\$link"
    elif ! grep -a -q -F "$target" "$menu/$link"; then
      fail "$mode: $link does not point at $target"
    fi
  done

  # "Open with": the application, its command and types, listed for both extensions; the
  # default program of .tif is untouched.
  expect_value "$application_key" FriendlyAppName "Halcyra Software"
  expect_value "$application_key\\shell\\open\\command" "" "\"$instdir_w\\halcyra.exe\" \"%1\""
  reg_has "$application_key\\SupportedTypes" || fail "$mode: no SupportedTypes"
  expect_value "$application_key\\SupportedTypes" .tif ""
  expect_value "$application_key\\SupportedTypes" .tiff ""
  local extension
  for extension in .tif .tiff; do
    reg_has "$hive\\Software\\Classes\\$extension\\OpenWithList\\halcyra.exe" ||
      fail "$mode: halcyra.exe is not in the OpenWithList of $extension"
  done
  expect_value 'HKCU\Software\Classes\.tif' "" Viewer.tif
  expect_value 'HKLM\Software\Classes\.tif' "" Viewer.tif

  # Add/Remove Programs, in this mode's hive only.
  expect_value "$uninstall_key" DisplayName "Halcyra Software"
  expect_value "$uninstall_key" DisplayVersion "$version"
  expect_value "$uninstall_key" Publisher "Halcyra"
  expect_value "$uninstall_key" InstallLocation "$instdir_w"
  expect_value "$uninstall_key" UninstallString "\"$instdir_w\\uninstall.exe\" /$mode"
  expect_value "$uninstall_key" QuietUninstallString "\"$instdir_w\\uninstall.exe\" /$mode /S"
  local size kilobytes
  size=$(reg_value "$uninstall_key" EstimatedSize) || fail "$mode: no EstimatedSize"
  kilobytes=$(du -sk "$instdir" 2>/dev/null | cut -f1)
  if ! [[ $size =~ ^0x[0-9a-f]+$ ]] || [ $((size)) -lt $((kilobytes / 2)) ] ||
    [ $((size)) -gt $((kilobytes * 2)) ]; then
    fail "$mode: EstimatedSize $size for $kilobytes KB on disk"
  fi
  programs_list | grep -qx 'Halcyra|||Halcyra Software' ||
    fail "$mode: wine's Add/Remove Programs does not list Halcyra Software"
  reg_has "${uninstall_key/#$hive/$other}" && fail "$mode: an Uninstall entry in $other too"
  reg_has "${application_key/#$hive/$other}" && fail "$mode: an application entry in $other too"
  pass "$since" "$mode: installed into $instdir_w"
  since=$failures

  # A file of the user's own in the folder stays, and so does the folder, until it is gone.
  if [ "$mode" = CurrentUser ]; then
    [ -d "$instdir/Samples" ] && echo mine >"$instdir/Samples/mine.jpg"
  fi

  # The removal. Per user, as Add/Remove Programs runs it (the uninstaller runs a copy of itself
  # from TEMP and returns at once: wait until wine's processes are done); for all users in place,
  # where it waits but cannot delete itself.
  if [ "$mode" = CurrentUser ]; then
    run_command_line "$(reg_value "$uninstall_key" QuietUninstallString)" ||
      fail "$mode: the uninstaller exited with $?"
    wineserver -w
    [ "$(cd "$instdir" 2>/dev/null && find . | LC_ALL=C sort | tr '\n' ' ')" = ". ./Samples ./Samples/mine.jpg " ] ||
      fail "$mode: after the removal $instdir_w holds $(cd "$instdir" 2>/dev/null && find . | tr '\n' ' ')"
    rm -rf "$instdir"
  else
    run_command_line "$(reg_value "$uninstall_key" UninstallString) /S _?=$instdir_w" ||
      fail "$mode: the uninstaller exited with $?"
    [ "$(cd "$instdir" 2>/dev/null && find . | LC_ALL=C sort | tr '\n' ' ')" = ". ./uninstall.exe " ] ||
      fail "$mode: after the removal $instdir_w holds $(cd "$instdir" 2>/dev/null && find . | tr '\n' ' ')"
    rm -rf "$instdir"
    wineserver -w
  fi

  # Nothing is left but the settings, which are as they were.
  expect_value "$settings_key" Slider1 77
  programs_list | grep -q 'Halcyra' && fail "$mode: Add/Remove Programs still lists Halcyra"
  snapshot "after-$mode"
  # Windows' own places, made by the installer when missing, may stay (empty): the folder for
  # per-user programs (%LOCALAPPDATA%\Programs), the keys of applications and of Add/Remove
  # Programs; and the uninstaller's copy in TEMP, which goes at the next boot.
  local changes
  changes=$(diff "$work/before-$mode.files" "$work/after-$mode.files" |
    grep -v -E '^> \./users/[^/]+/Temp/~nsu[^/]*\.tmp$|^> \./users/[^/]+/AppData/Local/Programs$' |
    grep '^[<>]')
  [ -z "$changes" ] || fail "$mode: drive C: differs after the removal:"$'\n'"$changes"
  changes=$(diff "$work/before-$mode.registry" "$work/after-$mode.registry" |
    grep -v -x -E '> \[HKEY_[A-Z_]+\\Software\\(Classes\\Applications|Microsoft\\Windows\\CurrentVersion\\Uninstall)\]' |
    grep '^[<>]')
  [ -z "$changes" ] || fail "$mode: the registry differs after the removal:"$'\n'"$changes"
  pass "$since" "$mode: removed; the settings stay"
}

[ -f "$setup" ] || fail "no $setup"
wine wineboot --init >/dev/null 2>&1
wineserver -w
check_zip
if [ -f "$setup" ] && [ -d "$work/zip/$folder" ]; then
  check_installer CurrentUser
  check_installer AllUsers
fi
if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
