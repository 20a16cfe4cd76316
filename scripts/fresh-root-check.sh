#!/usr/bin/env bash
# Runs scripts/test.sh in a fresh minimal Debian 12 root, to prove that scripts/install-deps.sh
# installs everything the tests use. Run by hand (not by CI); needs root and the Debian mirror.
#   sudo scripts/fresh-root-check.sh [NAME=VALUE ...]
# NAME=VALUE pairs are passed to test.sh, e.g. HALCYRA_SKIP_SANITIZERS=1 HALCYRA_SKIP_FUZZ=1.
# FRESH_ROOT_SCRIPT=scripts/build-windows.sh runs the Windows build there instead, to prove that it
# installs all it needs; this machine's cache of the Windows dependencies and Qt
# (/var/cache/halcyra-windows) is lent to the root when there is one, unless
# FRESH_ROOT_WINDOWS_CACHE=0, so that only a first build from nothing takes its hour.
# The root is built in $FRESH_ROOT_DIR (default: a new folder under /var/tmp) and removed at the
# end unless FRESH_ROOT_KEEP=1. The repository is cloned at the checkout's current HEAD:
# uncommitted changes are not part of the check.
set -euo pipefail
script=${FRESH_ROOT_SCRIPT:-scripts/test.sh}
case $script in
  scripts/test.sh | scripts/build-windows.sh) ;;
  *) echo "fresh-root-check: FRESH_ROOT_SCRIPT is scripts/test.sh or scripts/build-windows.sh" >&2; exit 2 ;;
esac
repo=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "fresh-root-check: needs root (chroot, mount)" >&2; exit 2; }
for pair in "$@"; do
  [[ $pair =~ ^[A-Za-z_][A-Za-z0-9_]*= ]] || { echo "fresh-root-check: not NAME=VALUE: $pair" >&2; exit 2; }
done

# debootstrap builds the root; git clones the repository into it (both run here, not inside).
missing=()
command -v debootstrap >/dev/null || missing+=(debootstrap)
command -v git >/dev/null || missing+=(git)
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -q --no-install-recommends "${missing[@]}" ||
    { apt-get update -q && apt-get install -y -q --no-install-recommends "${missing[@]}"; }
fi

# The Debian mirror apt uses here: the first "deb" source carrying bookworm, one-line or deb822.
mirror=$(
  {
    cat /etc/apt/sources.list 2>/dev/null || true
    for f in /etc/apt/sources.list.d/*.list; do if [ -e "$f" ]; then cat "$f"; fi; done
  } | awk '$1 == "deb" && $0 ~ / bookworm( |$)/ { for (i = 2; i <= NF; i++) if ($i ~ /:\/\//) { print $i; exit } }'
)
if [ -z "$mirror" ]; then
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    # deb822: stanzas are separated by blank lines; the first "deb" stanza whose suites name bookworm.
    mirror=$(awk '
      function stanza_end() { if (!found && types ~ /(^| )deb( |$)/ && suites ~ /(^| )bookworm( |$)/ && uri != "") { print uri; found = 1; exit } types = suites = uri = "" }
      /^[ \t]*$/ { stanza_end(); next }
      /^#/ { next }
      $1 == "Types:" { $1 = ""; types = $0 }
      $1 == "Suites:" { $1 = ""; suites = $0 }
      $1 == "URIs:" { uri = $2 }
      END { stanza_end() }' "$f")
    [ -n "$mirror" ] && break
  done
fi
[ -n "$mirror" ] || { echo "fresh-root-check: no bookworm source in /etc/apt" >&2; exit 2; }

root=${FRESH_ROOT_DIR:-$(mktemp -d /var/tmp/halcyra-fresh-root.XXXXXX)}
# It becomes "/" inside: mktemp's 0700 would stop the tests' unprivileged child at the root.
mkdir -p "$root"
chmod 0755 "$root"
mkdir -p "$root"
mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -l "${mounted[i]}" 2>/dev/null || echo "fresh-root-check: could not unmount ${mounted[i]}" >&2
  done
  if [ "${FRESH_ROOT_KEEP:-0}" != 1 ]; then
    # Only remove the root once nothing is mounted below it any more.
    if ! grep -q " $root/" /proc/mounts; then rm -rf "$root"; else echo "left $root (still mounted)" >&2; fi
  else
    echo "kept $root"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start=$(date +%s)
head=$(git -C "$repo" rev-parse HEAD)
git -C "$repo" diff --quiet HEAD 2>/dev/null || echo "fresh-root-check: uncommitted changes in $repo are not checked"
echo "fresh-root-check: debootstrap bookworm from $mirror into $root; repository at $head"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
  { tail -n 30 "$root.debootstrap.log" >&2; rm -f "$root.debootstrap.log"; exit 1; }
rm -f "$root.debootstrap.log"

# The same sources as here, where the root has the keyring they are signed by.
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -s "$f" ] || continue
  keys=$(grep -ohE '(Signed-By:|signed-by=)[[:space:]]*[^] ]+' "$f" | sed -E 's/^(Signed-By:|signed-by=)[[:space:]]*//' | sort -u || true)
  usable=1
  for key in $keys; do [ -e "$root$key" ] || usable=0; done
  if [ $usable -eq 1 ]; then
    mkdir -p "$root$(dirname "$f")" && cp "$f" "$root$f"
  else
    echo "fresh-root-check: leaving out $f (its keyring is not in the new root)"
  fi
done
[ -s "$root/etc/apt/sources.list" ] || [ -n "$(ls "$root"/etc/apt/sources.list.d/ 2>/dev/null)" ] ||
  echo "deb $mirror bookworm main" >"$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf"

mount_in() {  # type source target [options]
  mkdir -p "$root$3"
  mount -t "$1" ${4:+-o "$4"} "$2" "$root$3"
  mounted+=("$root$3")
}
mount_in proc proc /proc
mount_in sysfs sys /sys
mkdir -p "$root/dev" && mount --bind /dev "$root/dev" && mounted+=("$root/dev")
mount_in devpts devpts /dev/pts newinstance,ptmxmode=0666
mount_in tmpfs tmpfs /dev/shm mode=1777

windows_cache=/var/cache/halcyra-windows
if [ "$script" = scripts/build-windows.sh ] && [ "${FRESH_ROOT_WINDOWS_CACHE:-1}" = 1 ] &&
  [ -d "$windows_cache" ]; then
  mkdir -p "$root$windows_cache" && mount --bind "$windows_cache" "$root$windows_cache" &&
    mounted+=("$root$windows_cache")
fi

git clone -q --no-checkout "$repo" "$root/root/halcyra"
git -C "$root/root/halcyra" checkout -q --detach "$head"

set +e
env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root CI=true \
  LANG=C.UTF-8 TERM=dumb "$@" \
  chroot "$root" /bin/bash -c "cd /root/halcyra && bash $script" </dev/null
result=$?
set -e
elapsed=$(($(date +%s) - start))
printf 'fresh-root-check: %dm%02ds, ' $((elapsed / 60)) $((elapsed % 60))
if [ $result -eq 0 ]; then echo "$script passed in a fresh root"; else echo "$script FAILED (exit $result) in a fresh root"; fi
exit $result
