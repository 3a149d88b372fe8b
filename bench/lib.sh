# What the benchmarks share; sourced by them, not run.

# bench_best CMD...: the best CPU time in seconds (user + system, the threads of every child
# included) of BENCH_RUNS runs (default 5) of CMD, whose output is dropped. On a shared machine
# wall time mostly measures the neighbours.
bench_best() {
    local b="" t _ TIMEFORMAT="%U %S"
    for _ in $(seq "${BENCH_RUNS:-5}"); do
        t=$( { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }')
        if [ -z "$b" ] || awk -v t="$t" -v b="$b" 'BEGIN { exit !(t < b) }'; then b=$t; fi
    done
    echo "$b"
}

# bench_windowed_setup WORK: windowed runs draw with llvmpipe, play to no sound device and keep
# their runtime and shader-cache folders under WORK.
bench_windowed_setup() {
    export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
    export XDG_RUNTIME_DIR="$1/xdg" MESA_SHADER_CACHE_DIR="$1/mesa"
    mkdir -p "$XDG_RUNTIME_DIR" "$MESA_SHADER_CACHE_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}

# bench_windowed_fps BRINDLE GAME STEPS STATS RSS: frames per second of GAME in a window under
# xvfb-run, from the wall time of a run of STEPS + 10 steps minus that of a run of 10 (start-up and
# shut-down cancel out). The longer run's draw calls per frame go to STATS, its peak memory in kB
# to RSS.
bench_windowed_fps() {
    local brindle=$1 game=$2 steps=$3 stats=$4 rss=$5 short long
    seconds() {
        local s e
        s=$(date +%s.%N)
        BRINDLE_DRAW_STATS="$stats" xvfb-run -a -s "-screen 0 800x600x24" \
            /usr/bin/time -f "%M" -o "$rss" "$brindle" run "$game" --frames "$1" >/dev/null 2>&1
        e=$(date +%s.%N)
        awk -v s="$s" -v e="$e" 'BEGIN { print e - s }'
    }
    short=$(seconds 10)
    long=$(seconds $((steps + 10)))
    awk -v a="$long" -v b="$short" -v n="$steps" 'BEGIN { printf "%.1f", n / (a - b) }'
}
