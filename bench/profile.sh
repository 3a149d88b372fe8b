#!/usr/bin/env bash
# What the profile and the debug window cost: 1,000 instances with a step event in a 640×480 room
# (bench/headless), drawing on, run headless for STEPS steps plain, with --profile FILE (every
# event and script timed) and with --debug (the window's commands served every round; the profile
# follows the overlay, which is shown). Prints the milliseconds per step: the best CPU time of
# BENCH_RUNS runs minus that of a one-step run.
#   bench/profile.sh PATH/TO/brindle [STEPS]   (default 3000)
set -euo pipefail
brindle=${1:?usage: bench/profile.sh PATH/TO/brindle [STEPS]}
steps=${2:-3000}
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=/dev/null
source "$here/../scripts/headless-env.sh" "$work/headless"
source "$here/lib.sh"
cp -r "$here/headless/project" "$work/p"
"$brindle" build "$work/p" -o "$work/p.bin" >/dev/null
printf '%-28s %12s\n' "1000 instances (${steps} steps)" "ms per step"
for mode in plain profile debug; do
    extra=()
    [ "$mode" = profile ] && extra=(--profile "$work/profile.json")
    [ "$mode" = debug ] && extra=(--debug)
    long=$(bench_best "$brindle" run "$work/p.bin" --headless --frames "$steps" --seed 1 "${extra[@]}")
    short=$(bench_best "$brindle" run "$work/p.bin" --headless --frames 1 --seed 1 "${extra[@]}")
    ms=$(awk -v a="$long" -v b="$short" -v n="$steps" 'BEGIN { d = (a - b) * 1000 / (n - 1); printf "%.3f", (d > 0 ? d : 0) }')
    printf '%-28s %12s\n' "$mode" "$ms"
done
