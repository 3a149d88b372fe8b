#!/usr/bin/env bash
# Headless frames: what a step costs when nobody looks at it. A 640×480 room, empty and with 1,000
# instances without sprites, run for STEPS steps with automatic drawing on and off. Prints the
# milliseconds per step: the best CPU time (user + system, llvmpipe's threads included) of
# BENCH_RUNS runs, minus the best of a run of one step (start-up and shut-down cancel out).
#   bench/headless.sh PATH/TO/brindle [STEPS]   (default 3000)
set -euo pipefail
brindle=${1:?usage: bench/headless.sh PATH/TO/brindle [STEPS]}
steps=${2:-3000}
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=/dev/null
source "$here/../scripts/headless-env.sh" "$work/headless"
source "$here/lib.sh"
printf '%-28s %12s\n' "room (${steps} steps)" "ms per step"
for count in 0 1000; do
    for draw in true false; do
        p="$work/p${count}_$draw"
        cp -r "$here/headless/project" "$p"
        sed -i "s/set_automatic_draw(true)/set_automatic_draw($draw)/; s/i < 1000/i < $count/" "$p/objects/ctrl.json"
        "$brindle" build "$p" -o "$p.bin" >/dev/null
        long=$(bench_best "$brindle" run "$p.bin" --headless --frames "$steps" --seed 1)
        short=$(bench_best "$brindle" run "$p.bin" --headless --frames 1 --seed 1)
        ms=$(awk -v a="$long" -v b="$short" -v n="$steps" 'BEGIN { d = (a - b) * 1000 / (n - 1); printf "%.3f", (d > 0 ? d : 0) }')
        printf '%-28s %12s\n' "$count instances, drawing $([ "$draw" = true ] && echo on || echo off)" "$ms"
    done
done
