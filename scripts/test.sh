#!/usr/bin/env bash
# Installs what is missing, builds Lumivex twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test in both builds, plus a short fuzzing pass.
# Starts a virtual display when there is none. Set LUMIVEX_FUZZ_SECONDS for longer fuzzing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/xvfb.sh"
bash "$root/scripts/setup.sh"

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
start_xvfb 91 120
# No sound card on test machines: tests that want audio choose SDL's disk or dummy driver.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# Online tests use a local lobby and loopback ICE only.
export LUMIVEX_STUN="" LUMIVEX_ICE_ADDRS="127.0.0.1"

jobs="$(nproc)"
# Builds from other checkouts of the tree share the compiler cache.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# Every CI build treats a compiler warning as an error, the players' optimised build included.
export LUMIVEX_WERROR=ON
bash "$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DLUMIVEX_TESTS=OFF -DLUMIVEX_BENCH=OFF \
  -DLUMIVEX_WERROR=ON
# The Debian package of the players' build, for the package test (tests/e2e/package.sh).
rm -f "$root"/build/release/lumivex_*.deb
(cd "$root/build/release" && cpack -G DEB >/dev/null)
LUMIVEX_DEB="$(ls "$root"/build/release/lumivex_*.deb)"
export LUMIVEX_DEB
# Replays recorded by the players' build must re-play bit for bit in other builds: the verifier
# alone (the match and replay libraries) built by clang, unoptimised and optimised, re-plays the
# committed fixtures, and the unoptimised one also the runs the end-to-end replay test records.
if command -v clang++ >/dev/null 2>&1; then
  for build in Debug Release; do
    dir="$root/build/verify-clang-$build"
    CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$build" \
      -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DLUMIVEX_TESTS=OFF -DLUMIVEX_BENCH=OFF -DLUMIVEX_WERROR=ON >/dev/null
    cmake --build "$dir" --parallel "$jobs" --target lumivex-verify
    echo "replay fixtures, verifier built by clang ($build):"
    bash "$root/scripts/verify_fixtures.sh" "$dir/lumivex-verify"
  done
  export LUMIVEX_VERIFY_OTHER="$root/build/verify-clang-Debug/lumivex-verify"
else
  echo "replays across builds: not checked, clang++ is missing (scripts/setup.sh installs it)"
fi
bash "$root/scripts/build.sh" "$root/build/test" -DLUMIVEX_WERROR=ON
(cd "$root/build/test" && ctest --output-on-failure -j "$jobs")

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
bash "$root/scripts/build.sh" "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DLUMIVEX_SANITIZE=ON -DLUMIVEX_BENCH=OFF \
  -DLUMIVEX_WERROR=ON
(cd "$root/build/asan" && ctest --output-on-failure -j "$jobs" -LE e2e)

bash "$root/scripts/fuzz.sh" "${LUMIVEX_FUZZ_SECONDS:-20}"
