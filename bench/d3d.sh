#!/usr/bin/env bash
# 3D drawing at 640×480 under llvmpipe, headless: 2,000 textured blocks in view, each with its own
# transform, lit by two lights (one directional, one point) with fog; and a model of 100,000
# triangles drawn 10 times a step. Prints the frames per second (from the best CPU time, user +
# system with llvmpipe's threads, of BENCH_RUNS runs, minus that of a run of one step) and the
# draw calls per frame.
#   bench/d3d.sh PATH/TO/brindle [STEPS]   (default 200)
set -euo pipefail
brindle=${1:?usage: bench/d3d.sh PATH/TO/brindle [STEPS]}
steps=${2:-200}
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=/dev/null
source "$here/../scripts/headless-env.sh" "$work/headless"
source "$here/lib.sh"
printf '%-52s %8s %12s\n' "3D at 640×480 (${steps} steps)" "fps" "draw calls"
names=("2,000 textured blocks, own transforms, 2 lights, fog" "a 100,000-triangle model drawn 10 times")
for mode in 0 1; do
    p="$work/p$mode"
    cp -r "$here/d3d/project" "$p"
    sed -i "s/mode = 0;/mode = $mode;/" "$p/objects/painter.json"
    "$brindle" build "$p" -o "$p.bin" >/dev/null
    long=$(bench_best "$brindle" run "$p.bin" --headless --frames "$steps" --seed 1)
    short=$(bench_best "$brindle" run "$p.bin" --headless --frames 1 --seed 1)
    fps=$(awk -v a="$long" -v b="$short" -v n="$steps" 'BEGIN { d = a - b; printf "%.1f", (d > 0 ? (n - 1) / d : 0) }')
    BRINDLE_DRAW_STATS="$work/stats$mode" "$brindle" run "$p.bin" --headless --frames 20 --seed 1 >/dev/null 2>&1
    printf '%-52s %8s %12s\n' "${names[$mode]}" "$fps" "$(cat "$work/stats$mode")"
done
