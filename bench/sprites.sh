#!/usr/bin/env bash
# Sprites against LÖVE: N instances of one object with a 16×16 sprite, moving and bouncing in
# their step event, default-drawn every step in a 640×480 window, under xvfb-run with llvmpipe.
# Prints frames per second of both, brindle's draw calls per frame and its peak memory.
#   bench/sprites.sh PATH/TO/brindle [N...]   (default N: 1000 10000)
set -euo pipefail
brindle=${1:?usage: bench/sprites.sh PATH/TO/brindle [N...]}
shift
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(1000 10000)
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$here/lib.sh"
bench_windowed_setup "$work"
steps=300
for n in "${counts[@]}"; do
    cp -r "$here/sprites/project" "$work/p$n"
    sed -i "s/n = 10000;/n = $n;/" "$work/p$n/objects/spawner.json"
    "$brindle" build "$work/p$n" -o "$work/s$n.bin" >/dev/null
    # Frames per second over the steps, start-up and shut-down taken away.
    ours=$(bench_windowed_fps "$brindle" "$work/s$n.bin" "$steps" "$work/stats$n.txt" "$work/rss$n.txt")
    calls=$(cat "$work/stats$n.txt" 2>/dev/null || echo "?")
    theirs=$(cd "$here/love_sprites" && SPRITES=$n FRAMES=$steps xvfb-run -a -s "-screen 0 800x600x24" love . 2>/dev/null | \
             awk '/frames per second/ { print $(NF-3) }')
    printf '%6d sprites: brindle %8s fps (%s draw calls/frame, peak RSS %s kB)   LÖVE %8s fps\n' \
        "$n" "$ours" "$calls" "$(cat "$work/rss$n.txt")" "${theirs:-?}"
done
