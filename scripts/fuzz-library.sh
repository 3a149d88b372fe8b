#!/usr/bin/env bash
# Fuzzes the container texts of ds_*_read and the INI reader with libFuzzer for a while (not part
# of the test suite).   scripts/fuzz-library.sh [SECONDS] [extra libFuzzer options...]
# Needs clang (clang-16 preferred when installed). Crashes land in build/fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
cxx=$(command -v clang++-16 || command -v clang++ || true)
if [ -z "$cxx" ]; then echo "fuzz-library: clang++ is needed (apt-get install clang)"; exit 1; fi
cc=${cxx/clang++/clang}
dir=build/fuzz
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDLE_TESTS=OFF -DBRINDLE_FUZZ=ON \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_C_COMPILER="$cc" >/dev/null
cmake --build "$dir" --target library_fuzz
mkdir -p "$dir/library_corpus" "$dir/crashes"
# Seeds: a small text of each kind, and an INI file.
printf '\000650000000100000000000000000000000000F03F00000000' >"$dir/library_corpus/stack"
printf '\0022D01000001000000010000000000000000000000020000006162' >"$dir/library_corpus/list"
printf '\006[s]\r\nk = v\r\n; c\n[t]\nx=1,5e2\n' >"$dir/library_corpus/ini"
"$dir/tests/fuzz/library_fuzz" "$dir/library_corpus" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
  -artifact_prefix="$dir/crashes/" "$@"
