#!/usr/bin/env bash
# What the profile and the debug window cost: 1,000 instances with a step event in a 640×480 room
# (bench/headless), drawing on, run headless for STEPS steps plain, with --profile FILE (every
# event and script timed) and with --debug (the window's commands served every round; the profile
# follows the overlay, which is shown). Prints the milliseconds per step: the best CPU time of
# BENCH_RUNS runs minus that of a one-step run. Then, in a window under xvfb-run (when present), the
# same game at room speed 1000 (no wait between frames) with --debug and --profile: milliseconds
# per frame with the overlay shown and hidden (F12 before the first step), and the difference, what
# drawing the overlay costs a frame (CPU time of the run and its display server).
#   bench/profile.sh PATH/TO/brindle [STEPS] [WINDOWED_STEPS]   (default 3000 and 600)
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

command -v xvfb-run >/dev/null || { echo "(no xvfb-run: the windowed figures are left out)"; exit 0; }
wsteps=${3:-600}
sed 's/"width": 640/"speed": 1000, "width": 640/' "$here/headless/project/rooms/room0.json" >"$work/p/rooms/room0.json"
"$brindle" build "$work/p" -o "$work/fast.bin" >/dev/null
printf '0 key down f12\n1 key up f12\n' >"$work/hide.txt"
(
    unset SDL_VIDEODRIVER EGL_PLATFORM
    bench_windowed_setup "$work/win"
    printf '%-28s %12s\n' "in a window (${wsteps} frames)" "ms per frame"
    declare -A per
    for mode in shown hidden; do
        extra=(--debug --profile "$work/w.json")
        [ "$mode" = hidden ] && extra+=(--input "$work/hide.txt")
        run=(xvfb-run -a -s "-screen 0 800x600x24" "$brindle" run "$work/fast.bin" --seed 1 "${extra[@]}")
        long=$(bench_best "${run[@]}" --frames "$wsteps")
        short=$(bench_best "${run[@]}" --frames 2)
        per[$mode]=$(awk -v a="$long" -v b="$short" -v n="$wsteps" 'BEGIN { printf "%.3f", (a - b) * 1000 / (n - 2) }')
        printf '%-28s %12s\n' "overlay $mode" "${per[$mode]}"
    done
    printf '%-28s %12s\n' "drawing the overlay" "$(awk -v a="${per[shown]}" -v b="${per[hidden]}" 'BEGIN { printf "%.3f", a - b }')"
)
