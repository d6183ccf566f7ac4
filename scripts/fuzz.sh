#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given seconds (default 20).
# Long runs: bash scripts/fuzz.sh 600 (or run one target, e.g.
#   build/fuzz/fuzz_guest_session -max_total_time=600 build/fuzz/corpus-fuzz_guest_session fuzz/corpus/guest_session).
# LUMIVEX_WERROR=ON makes compiler warnings errors, as CI does.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
dir="$root/build/fuzz"
targets=()
for src in "$root"/fuzz/*.cpp; do targets+=("fuzz_$(basename "$src" .cpp)"); done
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DLUMIVEX_FUZZ=ON -DLUMIVEX_TESTS=OFF -DLUMIVEX_BENCH=OFF -DLUMIVEX_WERROR="${LUMIVEX_WERROR:-OFF}" >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target "${targets[@]}"
for target in "${targets[@]}"; do
  echo "fuzz: $target for ${seconds}s"
  corpus="$dir/corpus-$target"
  mkdir -p "$corpus"
  # Seeds kept with the sources (captured traffic) are read as a second corpus.
  seeds="$root/fuzz/corpus/${target#fuzz_}"
  [ -d "$seeds" ] || seeds=""
  # The session targets step whole frames and light up many features: the plain scheduler
  # runs them several times faster than the entropic one.
  extra=""
  case "$target" in fuzz_*_session) extra="-entropic=0" ;; esac
  log="$dir/$target.log"
  if ! "$dir/$target" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="$dir/" $extra "$corpus" $seeds >"$log" 2>&1; then
    # What failed and where, without the fuzzer's coverage chatter.
    grep -v -E '^(#[0-9]|[[:space:]]+NEW_FUNC)' "$log" | tail -n 40
    echo "fuzz: $target failed; the input that did it is in $dir (full log: $log)"
    exit 1
  fi
  tail -n 2 "$log"
done
