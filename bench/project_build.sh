#!/usr/bin/env bash
# Project build benchmark: the CPU time of reading, checking and building the demo project
# (`brindle check`, which compiles all its code and resolves every name, and `brindle build`, which
# also writes the game file), against the time of `brindle --version` (start-up alone).
# Usage: bench/project_build.sh PATH/TO/brindle [PROJECT]
set -euo pipefail
brindle=${1:?usage: bench/project_build.sh PATH/TO/brindle [PROJECT]}
project=${2:-$(cd "$(dirname "$0")/.." && pwd)/examples/demo}
source "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
start=$(bench_best "$brindle" --version)
check=$(bench_best "$brindle" check "$project")
build=$(bench_best "$brindle" build "$project" -o "$work/game.bin")
printf '%-28s %8s\n' "" "CPU s"
printf '%-28s %8s\n' "start-up (--version)" "$start" "check" "$check" "build (and write the game)" "$build"
