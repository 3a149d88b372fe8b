#!/usr/bin/env bash
# A surface round trip against drawing to the screen: 1,000 sprites of 16×16 drawn every step in a
# 640×480 room, straight to the screen, into a 640×480 surface (set the target, draw the sprites,
# reset, draw the surface as one quad), and straight to the screen followed by that one quad.
# Headless; prints the milliseconds per step of each: the best CPU time (user + system, llvmpipe's threads included) of BENCH_RUNS
# runs, minus the best of a run of one step (start-up and shut-down cancel out).
#   bench/surfaces.sh PATH/TO/brindle [STEPS]   (default 1000)
set -euo pipefail
brindle=${1:?usage: bench/surfaces.sh PATH/TO/brindle [STEPS]}
steps=${2:-1000}
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=/dev/null
source "$here/../scripts/headless-env.sh" "$work/headless"
source "$here/lib.sh"
printf '%-44s %12s\n' "1,000 sprites a step (${steps} steps)" "ms per step"
declare -A ms
for mode in 0 1 2; do
    p="$work/p$mode"
    cp -r "$here/surfaces/project" "$p"
    sed -i "s/mode = 0;/mode = $mode;/" "$p/objects/painter.json"
    "$brindle" build "$p" -o "$p.bin" >/dev/null
    long=$(bench_best "$brindle" run "$p.bin" --headless --frames "$steps" --seed 1)
    short=$(bench_best "$brindle" run "$p.bin" --headless --frames 1 --seed 1)
    ms[$mode]=$(awk -v a="$long" -v b="$short" -v n="$steps" 'BEGIN { d = (a - b) * 1000 / (n - 1); printf "%.3f", (d > 0 ? d : 0) }')
done
printf '%-44s %12s\n' "to the screen" "${ms[0]}"
printf '%-44s %12s\n' "to the screen, then one 640×480 quad" "${ms[2]}"
printf '%-44s %12s\n' "into a surface, then the surface as that quad" "${ms[1]}"

