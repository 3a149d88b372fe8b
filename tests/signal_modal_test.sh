#!/usr/bin/env bash
# One end signal ends a game that waits for the player (a modal wait) through its normal
# shutdown, in a window (a virtual display from xvfb-run): key and button waits, sleep, the
# in-window dialogs and a program the game waits for (the system's message box is tested by the
# platform's unit tests). A missing sound device does not stop the game. Usage:
# signal_modal_test.sh BRINDLE WORKDIR
set -u
brindle=$1; work=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/windowed-env.sh"
fail=0
"$brindle" build "$here/signals/modal" -o "$work/game.bin" >/dev/null || { echo "build failed"; exit 1; }

# Starts a run in the background in a fresh folder, under its own virtual display; waits until
# the wanted text shows in its output (standard output and error together).
start() {  # folder, wanted text, brindle arguments...
    local dir=$1 want=$2; shift 2
    rm -rf "$dir"; mkdir -p "$dir/tmp"
    # The game's own exit status is kept in a file: xvfb-run's status also tells whether its own
    # clean-up worked, which sometimes fails on a busy machine.
    (cd "$dir" && exec xvfb-run -a -s "-screen 0 640x480x24" bash -c \
        'TMPDIR="$0/tmp" "$@"; echo $? >"$0/status"' "$dir" "$brindle" run "$@" >out.txt 2>&1) &
    pid=$!
    for _ in $(seq 1 300); do
        grep -q "$want" "$dir/out.txt" 2>/dev/null && { sleep 1; return 0; }
        sleep 0.1
    done
    echo "$dir: '$want' never showed"; cat "$dir/out.txt"; fail=1
}

# Sends one SIGTERM to the game (under xvfb-run) and checks that it ends soon, through the
# normal shutdown.
stop() {  # folder, case
    local dir=$1 name=$2 game
    # The game runs under a shell under xvfb-run (other runs of the same brindle may be going on).
    local shell
    shell=$(pgrep -P "$pid" -x bash)
    game=${shell:+$(pgrep -P "$shell" -f "^$brindle run")}
    [ -n "$game" ] || { echo "$name: the game is not running"; cat "$dir/out.txt"; fail=1; return; }
    kill -s TERM "$game"
    for _ in $(seq 1 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$game" 2>/dev/null; then
        echo "$name: still running 10 s after one SIGTERM"; kill -9 "$game"; fail=1
    fi
    wait "$pid"
    got=$(cat "$dir/status" 2>/dev/null || echo none)
    [ "$got" = 143 ] || { echo "$name: exit $got, expected 143"; cat "$dir/out.txt"; fail=1; }
    [ ! -e "$dir/exported.txt" ] || { echo "$name: exported file left behind"; fail=1; }
    [ -z "$(ls -A "$dir/tmp")" ] || { echo "$name: temporary folder left behind"; fail=1; }
}

for modal in keyboard_wait mouse_wait sleep message question program; do
    MODAL=$modal start "$work/$modal" "running $modal" "$work/game.bin"
    stop "$work/$modal" "$modal"
done

# No sound device: the notice is shown, and the game goes on without waiting for anyone.
MODAL=sound ALSOFT_DRIVERS=no_such_driver start "$work/sound" "going on" "$work/game.bin"
grep -q "No sound device detected. Sounds might not play." "$work/sound/out.txt" ||
    { echo "sound: no notice on standard error"; fail=1; }
stop "$work/sound" "sound"
exit $fail
