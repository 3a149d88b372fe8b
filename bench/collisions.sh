#!/usr/bin/env bash
# Collision step benchmark: 1,000 and 10,000 moving instances of two objects with a collision
# event between them and a few solids, at the same density, run headless for 200 steps. Prints
# the CPU time per step of each and their ratio (near 10 when the step grows linearly, near 100
# when every pair were tested). Usage: bench/collisions.sh PATH/TO/brindle
set -euo pipefail
brindle=${1:?usage: bench/collisions.sh PATH/TO/brindle}
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
steps=200
best_cpu() {  # FRAMES -> best CPU seconds of three runs of the built game
    local b="" t TIMEFORMAT="%U %S"
    for _ in 1 2 3; do
        t=$( { time "$brindle" run "$work/game.bin" --headless --frames "$1" --seed 1 >/dev/null; } 2>&1 | awk '{ print $1 + $2 }')
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
    done
    echo "$b"
}
per_step() {  # N ROOMSIDE -> CPU seconds per step (a run of 10 steps subtracted: start-up and shut-down)
    local n=$1 side=$2
    rm -rf "$work/p"; cp -r "$here/collisions/project" "$work/p"
    sed -i "s/COUNT/$n/g; s/ROOMSIDE/$side/g" "$work/p/rooms/room0.json"
    "$brindle" build "$work/p" -o "$work/game.bin" >/dev/null
    local long short
    long=$(best_cpu $((steps + 10))); short=$(best_cpu 10)
    awk -v a="$long" -v b="$short" -v s="$steps" 'BEGIN { printf "%.6f", (a - b) / s }'
}
small=$(per_step 1000 1000)
large=$(per_step 10000 3162)
printf '%-24s %12s\n' instances "s/step"
printf '%-24s %12s\n' 1000 "$small" 10000 "$large"
awk -v a="$large" -v b="$small" 'BEGIN { printf "ratio 10000/1000: %.2f\n", a / b }'
