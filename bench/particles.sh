#!/usr/bin/env bash
# Particles against LÖVE: one particle system of N live particles (one 16×16 sprite type whose
# colour and alpha change over the life, a stream emitter, gravity), updated and drawn every step
# in a 640×480 window, under xvfb-run with llvmpipe, beside LÖVE 11's ParticleSystem with the same
# look and count. Prints frames per second of both, brindle's draw calls per frame and its peak
# memory.
#   [STEPS=S] bench/particles.sh PATH/TO/brindle [N...]   (default N: 10000 100000; S: 300)
set -euo pipefail
brindle=${1:?usage: bench/particles.sh PATH/TO/brindle [N...]}
shift
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(10000 100000)
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
export XDG_RUNTIME_DIR="$work/xdg" MESA_SHADER_CACHE_DIR="$work/mesa"
mkdir -p "$XDG_RUNTIME_DIR" "$MESA_SHADER_CACHE_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
steps=${STEPS:-300}
for n in "${counts[@]}"; do
    cp -r "$here/particles/project" "$work/p$n"
    sed -i "s/n = 10000;/n = $n;/" "$work/p$n/objects/fountain.json"
    "$brindle" build "$work/p$n" -o "$work/s$n.bin" >/dev/null
    # Frames per second over the steps, from the wall time of the whole run minus a run of 10 steps
    # (start-up, the first 100 updates and shut-down cancel out).
    t() { local s e; s=$(date +%s.%N); BRINDLE_DRAW_STATS="$work/stats$n.txt" xvfb-run -a -s "-screen 0 800x600x24" \
          /usr/bin/time -f "%M" -o "$work/rss$n.txt" "$brindle" run "$work/s$n.bin" --frames "$1" >/dev/null 2>&1; e=$(date +%s.%N)
          awk -v s="$s" -v e="$e" 'BEGIN { print e - s }'; }
    short=$(t 10); long=$(t $((steps + 10)))
    ours=$(awk -v a="$long" -v b="$short" -v n="$steps" 'BEGIN { printf "%.1f", n / (a - b) }')
    calls=$(cat "$work/stats$n.txt" 2>/dev/null || echo "?")
    theirs=$(cd "$here/love_particles" && PARTICLES=$n FRAMES=$steps xvfb-run -a -s "-screen 0 800x600x24" love . 2>/dev/null | \
             awk '/frames per second/ { print $(NF-3) }')
    printf '%7d particles: brindle %8s fps (%s draw calls/frame, peak RSS %s kB)   LÖVE %8s fps\n' \
        "$n" "$ours" "$calls" "$(cat "$work/rss$n.txt")" "${theirs:-?}"
done
