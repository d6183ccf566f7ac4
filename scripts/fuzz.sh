#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given seconds (default 20).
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
  "$dir/$target" -max_total_time="$seconds" -print_final_stats=0 "$corpus" 2>&1 | tail -n 2
done
