#!/usr/bin/env bash
# Runs each language benchmark in brindle and in Lua 5.4 side by side and prints the times and
# their ratio (best CPU time of five runs each: on a shared machine, wall time mostly measures the
# neighbours). Usage: bench/run.sh PATH/TO/brindle
set -euo pipefail
brindle=${1:?usage: bench/run.sh PATH/TO/brindle}
dir="$(cd "$(dirname "$0")" && pwd)/programs"
lua=$(command -v lua5.4 || true)
[ -n "$lua" ] || { echo "lua5.4 is missing (scripts/setup-deps.sh installs it)"; exit 1; }

best() {  # best CPU time (user + system) in seconds of five runs of "$@"
    local b="" t
    local TIMEFORMAT="%U %S"
    for _ in 1 2 3 4 5; do
        t=$( { time "$@" >/dev/null; } 2>&1 | awk '{ print $1 + $2 }')
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
    done
    printf '%.3f' "$b"
}

ratios=()
printf '%-20s %10s %10s %8s\n' program brindle lua ratio
for prog in "$dir"/*.bscript; do
    name=$(basename "$prog" .bscript)
    case "$name" in *.lib) continue ;; esac
    scripts=()
    for s in "$dir"/*.lib.bscript; do
        scripts+=(--script "$s")
    done
    ours=$(best "$brindle" exec "${scripts[@]}" "$prog")
    theirs=$(best "$lua" "$dir/$name.lua")
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print a / b }')
    ratios+=("$ratio")
    printf '%-20s %10s %10s %8.2f\n' "$name" "$ours" "$theirs" "$ratio"
done

# World benchmarks: each folder under world/ is a game project run headless for 1,000 steps,
# against the Lua program of the same name.
wdir="$(cd "$(dirname "$0")" && pwd)/world"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=/dev/null
source "$(dirname "$0")/../scripts/headless-env.sh" "$work/headless"
for project in "$wdir"/*/; do
    name=$(basename "$project")
    "$brindle" build "$project" -o "$work/$name.bin" >/dev/null
    ours=$(best "$brindle" run "$work/$name.bin" --headless --frames 1000 --seed 1)
    theirs=$(best "$lua" "$wdir/$name.lua")
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print a / b }')
    ratios+=("$ratio")
    printf '%-20s %10s %10s %8.2f\n' "$name" "$ours" "$theirs" "$ratio"
done
printf '%-20s %10s %10s %8.2f\n' "geometric mean" "" "" \
    "$(printf '%s\n' "${ratios[@]}" | awk '{ s += log($1); n++ } END { print exp(s / n) }')"

# Sound: 32 overlapping looped sounds with effects mixed through the loopback device.
audio="$(dirname "$brindle")/bench_audio"
if [ -x "$audio" ]; then
    "$audio" 60
fi
