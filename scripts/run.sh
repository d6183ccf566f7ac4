#!/usr/bin/env bash
# Installs what is missing, builds Lumivex and starts it. Extra arguments go to the game.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DLUMIVEX_TESTS=OFF -DLUMIVEX_BENCH=OFF \
  -DLUMIVEX_WERROR=OFF
exec "$root/build/release/lumivex" "$@"
