#!/usr/bin/env bash
# Installs what building and running the program needs (not the test tools), builds the program
# (Release) and starts it. The build folder is the one scripts/package-test.sh packs, with the
# same settings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --run
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
# The first build takes long and says nothing until it is done; later ones rebuild what changed.
[ -x "$root/build-release/src/program/halcyra" ] ||
  echo "building Halcyra, about 3 minutes on 2 cores"
cmake --build "$root/build-release" -j"$(nproc)"
exec "$root/build-release/src/program/halcyra" "$@"
