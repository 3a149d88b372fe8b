#!/usr/bin/env bash
# Running a project folder: how long `brindle run DIR` takes to build the demo in memory and
# start it (against the same game read from a built file), and how soon `--watch` has the new
# game running after a file of the project is saved. Wall times in milliseconds, best of
# BENCH_RUNS runs (default 5) for the start; each of 5 changes for the restart.
#   bench/run_folder.sh PATH/TO/brindle
set -euo pipefail
brindle=${1:?usage: bench/run_folder.sh PATH/TO/brindle}
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'kill $pid 2>/dev/null || true; rm -rf "$work"' EXIT
pid=""
# shellcheck source=/dev/null
source "$here/../scripts/headless-env.sh" "$work/headless"
now_ms() { date +%s%3N; }
best_wall_ms() {  # CMD...: the best wall time of BENCH_RUNS runs
    local b="" s e t _
    for _ in $(seq "${BENCH_RUNS:-5}"); do
        s=$(now_ms); "$@" >/dev/null 2>&1; e=$(now_ms); t=$((e - s))
        if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
    done
    echo "$b"
}
cp -r "$here/../examples/demo" "$work/demo"
"$brindle" build "$work/demo" -o "$work/demo.bin" >/dev/null
# Wall time, and CPU time (user + system; on a shared machine wall time mostly measures the
# neighbours).
source "$here/lib.sh"
cpu_ms() { awk -v t="$(bench_best "$@")" 'BEGIN { printf "%d", t * 1000 }'; }
printf '%-44s %8s %8s\n' "start the demo, 1 step (headless)" "wall ms" "CPU ms"
printf '%-44s %8s %8s\n' "  from the project folder (built in memory)" \
    "$(best_wall_ms "$brindle" run "$work/demo" --headless --frames 1)" \
    "$(cpu_ms "$brindle" run "$work/demo" --headless --frames 1)"
printf '%-44s %8s %8s\n' "  from a built game file" \
    "$(best_wall_ms "$brindle" run "$work/demo.bin" --headless --frames 1)" \
    "$(cpu_ms "$brindle" run "$work/demo.bin" --headless --frames 1)"
printf '%-44s %8s %8s\n' "  the build alone (brindle build)" \
    "$(best_wall_ms "$brindle" build "$work/demo" -o "$work/demo.bin")" \
    "$(cpu_ms "$brindle" build "$work/demo" -o "$work/demo.bin")"

# --watch: the player's create event prints a version; each change gives the next one.
obj="$work/demo/objects/obj_player.json"
sed -i 's|"code": "image_speed = 0; walk = 3;|"code": "show_debug_message(\\"version 0\\"); image_speed = 0; walk = 3;|' "$obj"
v=0
watch_changes() {  # TITLE: starts a watched run, saves 5 changes, prints how soon each one ran
    "$brindle" run "$work/demo" --headless --watch >"$work/out.txt" 2>"$work/err.txt" &
    pid=$!
    for _ in $(seq 600); do grep -q "^version $v$" "$work/out.txt" && break; sleep 0.05; done
    printf '%-44s %8s\n' "$1" "ms"
    for n in 1 2 3 4 5; do
        sleep 0.5
        v=$((v + 1))
        s=$(now_ms)
        sed -i "s|version $((v - 1))|version $v|" "$obj"
        for _ in $(seq 2000); do grep -q "^version $v$" "$work/out.txt" && break; sleep 0.005; done
        printf '%-44s %8s\n' "  change $n" "$(($(now_ms) - s))"
    done
    kill $pid; wait $pid 2>/dev/null || true
}
watch_changes "--watch: save to the new game's first step"
# The same with 10,000 more files in 100 folders of the project (notes, assets not yet used).
for d in $(seq 100); do
    mkdir -p "$work/demo/notes/$d"
    (cd "$work/demo/notes/$d" && touch $(seq -f "note%g.txt" 100))
done
watch_changes "  ... with 10,000 more files in the folder"
