#!/usr/bin/env bash
# Installs what is missing, builds the program (Release) and starts it. The build folder is
# the one scripts/package-test.sh packs, with the same settings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build "$root/build-release" -j"$(nproc)"
exec "$root/build-release/src/program/halcyra" "$@"
