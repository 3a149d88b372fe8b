#!/usr/bin/env bash
# Runs each language benchmark in brindle and in Lua 5.4 side by side and prints the times and
# their ratio (best CPU time of five runs each, or BENCH_RUNS: on a shared machine, wall time mostly
# measures the neighbours). Usage: bench/run.sh PATH/TO/brindle [PATTERN]
# With a PATTERN (a shell pattern such as 'ds_*'), only the benchmarks whose names match run.
set -euo pipefail
brindle=${1:?usage: bench/run.sh PATH/TO/brindle [PATTERN]}
pattern=${2:-*}
dir="$(cd "$(dirname "$0")" && pwd)/programs"
lua=$(command -v lua5.4 || true)
[ -n "$lua" ] || { echo "lua5.4 is missing (scripts/setup-deps.sh installs it)"; exit 1; }

source "$(dirname "$0")/lib.sh"
best() { printf '%.3f' "$(bench_best "$@")"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Start-up (loading the executable and its libraries, an empty program) is subtracted on both
# sides: the ratios compare the work of each program.
: >"$work/empty.bscript"
: >"$work/empty.lua"
ours0=$(best "$brindle" exec "$work/empty.bscript")
theirs0=$(best "$lua" "$work/empty.lua")
minus() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; printf "%.3f", (d > 0.001) ? d : 0.001 }'; }

ratios=()
printf 'start-up subtracted: brindle %s s, lua %s s\n' "$ours0" "$theirs0"
printf '%-20s %10s %10s %8s\n' program brindle lua ratio
for prog in "$dir"/*.bscript; do
    name=$(basename "$prog" .bscript)
    case "$name" in *.lib) continue ;; esac
    # shellcheck disable=SC2254
    case "$name" in $pattern) ;; *) continue ;; esac
    scripts=()
    for s in "$dir"/*.lib.bscript; do
        scripts+=(--script "$s")
    done
    ours=$(minus "$(best "$brindle" exec "${scripts[@]}" "$prog")" "$ours0")
    theirs=$(minus "$(best "$lua" "$dir/$name.lua")" "$theirs0")
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print a / b }')
    ratios+=("$ratio")
    printf '%-20s %10s %10s %8.2f\n' "$name" "$ours" "$theirs" "$ratio"
done

# World benchmarks: each folder under world/ is a game project run headless, against the Lua
# program of the same name. Start-up is subtracted on both sides: each is also run for a single
# step, and the ratio compares the time the further steps took. The games turn automatic drawing
# off: what is compared is the game code and the instances, not the renderer.
wdir="$(cd "$(dirname "$0")" && pwd)/world"
steps=2000
# shellcheck source=/dev/null
source "$(dirname "$0")/../scripts/headless-env.sh" "$work/headless"
for project in "$wdir"/*/; do
    name=$(basename "$project")
    # shellcheck disable=SC2254
    case "$name" in $pattern) ;; *) continue ;; esac
    "$brindle" build "$project" -o "$work/$name.bin" >/dev/null
    ours=$(best "$brindle" run "$work/$name.bin" --headless --frames "$steps" --seed 1)
    ours1=$(best "$brindle" run "$work/$name.bin" --headless --frames 1 --seed 1)
    theirs=$(best "$lua" "$wdir/$name.lua" "$steps")
    theirs1=$(best "$lua" "$wdir/$name.lua" 1)
    ours=$(minus "$ours" "$ours1")
    theirs=$(minus "$theirs" "$theirs1")
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print a / b }')
    ratios+=("$ratio")
    printf '%-20s %10s %10s %8.2f\n' "$name" "$ours" "$theirs" "$ratio"
done
[ ${#ratios[@]} -eq 0 ] || printf '%-20s %10s %10s %8.2f\n' "geometric mean" "" "" \
    "$(printf '%s\n' "${ratios[@]}" | awk '{ s += log($1); n++ } END { print exp(s / n) }')"

# Sound: 32 overlapping looped sounds with effects mixed through the loopback device.
audio="$(dirname "$brindle")/bench_audio"
if [ -x "$audio" ] && [ "$pattern" = "*" ]; then
    "$audio" 60
fi
