#!/usr/bin/env bash
# The debug window in a real window (a virtual display from xvfb-run), driven by the key and mouse
# lines of tests/games/debug_window: F12 hides it and the game gets the click; F12 shows it and a
# click on Pause pauses the game, one on End ends it. The run is recorded: replayed headless, the
# record gives the same game and the window's commands at the same steps.
# Usage: debug_window_test.sh BRINDLE WORKDIR
set -u
brindle=$1; work=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/windowed-env.sh"
game=$here/games/debug_window
"$brindle" build "$game/project" -o "$work/game.bin" >/dev/null || { echo "build failed"; exit 1; }
args=(--frames 40 --seed 1 --debug)
(cd "$work" && timeout 300 xvfb-run -a -s "-screen 0 800x600x24" "$brindle" run game.bin "${args[@]}" \
    --input "$game/expect/input" --record "$work/record.txt" >out.txt 2>err.txt)
status=$?
if [ "$status" != 0 ]; then
    echo "windowed run ended with status $status"; cat "$work/err.txt"; exit 1
fi
# A window prints the game's own lines; the [debug] lines are a headless run's.
if ! grep -v '^\[debug\]' "$game/expect/stdout" | diff -u - "$work/out.txt"; then
    echo "the debug window works otherwise in a window"; exit 1
fi
# The clicks the window took are not the game's: the record holds the commands they gave.
grep -qx '14 debug pause' "$work/record.txt" && grep -qE '^[0-9]+ debug end$' "$work/record.txt" || {
    echo "the record lacks the window's pause or end:"; cat "$work/record.txt"; exit 1; }
(source "$here/../scripts/headless-env.sh" "$work/headless" &&
    cd "$work" && "$brindle" run game.bin --headless "${args[@]}" --input record.txt >replay.txt 2>replay_err.txt)
status=$?
[ "$status" = 0 ] || { echo "the replay ended with status $status"; cat "$work/replay_err.txt"; exit 1; }
if ! grep -v '^\[debug\]' "$work/replay.txt" | diff -u "$work/out.txt" -; then
    echo "the replay of the windowed run differs (record: $work/record.txt)"; exit 1
fi
grep -qx '\[debug\] paused at step 14' "$work/replay.txt" && grep -qx '\[debug\] end' "$work/replay.txt" || {
    echo "the replay does not pause and end where the window did:"; cat "$work/replay.txt"; exit 1; }
echo "ok"
