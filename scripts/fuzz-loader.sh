#!/usr/bin/env bash
# Fuzzes the game-data loader with libFuzzer for a while (not part of the test suite).
#   scripts/fuzz-loader.sh [SECONDS] [extra libFuzzer options...]
# Needs clang (clang-16 preferred when installed). Crashes land in build/fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
shift || true
cxx=$(command -v clang++-16 || command -v clang++ || true)
if [ -z "$cxx" ]; then echo "fuzz-loader: clang++ is needed (apt-get install clang)"; exit 1; fi
cc=${cxx/clang++/clang}
dir=build/fuzz
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLE_TESTS=OFF -DBRINDLE_FUZZ=ON \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" >/dev/null
cmake --build "$dir" --target loader_fuzz loader_fuzz_seeds
mkdir -p "$dir/corpus" "$dir/crashes"
"$dir/tests/fuzz/loader_fuzz_seeds" "$dir/corpus"
"$dir/tests/fuzz/loader_fuzz" "$dir/corpus" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
  -artifact_prefix="$dir/crashes/" "$@"
