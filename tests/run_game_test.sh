#!/usr/bin/env bash
# Builds one end-to-end game project and runs it headless, comparing what it prints and how it ends.
#   tests/games/NAME/project/        the text project
#   tests/games/NAME/expect/args     extra arguments for `brindle run` (one line; default --frames 60 --seed 1)
#   tests/games/NAME/expect/stdout   exact expected standard output
#   tests/games/NAME/expect/input    optional: scripted input for --input (docs/input-format.md)
#   tests/games/NAME/expect/exit     expected exit status (default 0)
#   tests/games/NAME/expect/build_args    optional: extra arguments for `brindle build` (one line;
#                                    --no-check for a game that shows how the runtime reports a fault
#                                    a build would refuse)
#   tests/games/NAME/expect/build_stderr  optional: every line of it must appear in what `brindle
#                                    build` prints (its warnings)
#   tests/games/NAME/expect/stderr   optional: every line of it must appear in standard error
#   tests/games/NAME/expect/stderr_absent  optional: no line of it may appear in standard error
#   tests/games/NAME/expect/setup    optional: a shell script run in the work folder before the game
#                                    (files or links the game finds in its folder)
#   tests/games/NAME/expect/registry/  optional: the registry store the game starts with, given to
#                                    the run as --user-store (else the run starts from a fresh one)
#   tests/games/NAME/expect/frames/  optional: golden frames (frame_NNNNNN.png, and transition
#                                    frames transition_TTT_KKKK.png), compared pixel by
#                                    pixel with the frames captured by --capture (llvmpipe);
#                                    scripts/update-goldens.sh regenerates them
#   tests/games/NAME/expect/captured  optional (with frames/): the names of every file --capture
#                                    wrote, one a line in sorted order
#   tests/games/NAME/expect/overlay/  optional (with frames/): golden frames of the debug overlay
#                                    over the game (BRINDLE_OVERLAY_CAPTURE), taken in the same
#                                    run whose --capture frames must not show it
#   tests/games/NAME/expect/profile  optional: the run writes --profile; every event and script of
#                                    it as "object event number calls" and "script NAME calls"
#                                    lines, in the profile's order
#   tests/games/NAME/expect/replay   optional (empty): the run is recorded with --record, then the
#                                    record is replayed headless with --input: the replay must end,
#                                    print and capture exactly as the recorded run
#   tests/games/NAME/expect/draw_calls  optional: the most draw calls a drawn frame may take on
#                                    average (as BRINDLE_DRAW_STATS reports them)
set -u
brindle=$1; dir=$2; work=$3
rm -rf "$work"; mkdir -p "$work"
source "$(dirname "$0")/../scripts/headless-env.sh" "$work"
# The registry store of the run (never the user's own).
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/brindle"
store_args=""
if [ -d "$dir/expect/registry" ]; then
  cp -R "$dir/expect/registry" "$XDG_CONFIG_HOME/brindle/registry"
  store_args="--user-store $XDG_CONFIG_HOME/brindle/registry"
fi

build_args=""
[ -f "$dir/expect/build_args" ] && build_args=$(head -n 1 "$dir/expect/build_args")
# shellcheck disable=SC2086
if ! "$brindle" build "$dir/project" -o "$work/game.bin" $build_args >"$work/build.log" 2>&1; then
  echo "build failed:"; cat "$work/build.log"; exit 1
fi
if [ -f "$dir/expect/setup" ] && ! (cd "$work" && bash "$dir/expect/setup"); then
  echo "setup failed"; exit 1
fi
args="--frames 60 --seed 1"
[ -f "$dir/expect/args" ] && args=$(head -n 1 "$dir/expect/args")
# Scripted input (docs/input-format.md) goes with the expectations.
input_args=""
[ -f "$dir/expect/input" ] && input_args="--input $dir/expect/input"
args="$args $store_args"
record=""
[ -f "$dir/expect/replay" ] && record="--record $work/record.txt"
frames=""
[ -d "$dir/expect/frames" ] && frames="--capture $work/frames"
overlay=""
[ -d "$dir/expect/overlay" ] && overlay="$work/overlay" && mkdir -p "$overlay"
[ -f "$dir/expect/profile" ] && args="$args --profile $work/profile.json"
want_exit=0
[ -f "$dir/expect/exit" ] && want_exit=$(head -n 1 "$dir/expect/exit")

# shellcheck disable=SC2086
(cd "$work" && BRINDLE_OVERLAY_CAPTURE="$overlay" BRINDLE_DRAW_STATS="$work/draw_calls.txt" "$brindle" run game.bin --headless $args $input_args $record $frames \
  >stdout.txt 2>stderr.txt)
got_exit=$?
if [ -n "$record" ]; then
  replay_frames=""
  [ -n "$frames" ] && replay_frames="--capture $work/replay_frames"
  # shellcheck disable=SC2086
  (cd "$work" && "$brindle" run game.bin --headless $args --input "$work/record.txt" $replay_frames \
    >replay_stdout.txt 2>replay_stderr.txt)
  replay_exit=$?
fi
fail=0
# A headless run never writes the user's own store.
if [ -z "$store_args" ] && [ -e "$XDG_CONFIG_HOME/brindle/registry" ]; then
  echo "the run wrote into the user's store $XDG_CONFIG_HOME/brindle/registry"; fail=1
fi
if [ -f "$dir/expect/build_stderr" ]; then
  while IFS= read -r line; do
    grep -qxF -- "$line" "$work/build.log" || { echo "build output lacks: $line"; fail=1; }
  done <"$dir/expect/build_stderr"
fi
if [ "$got_exit" != "$want_exit" ]; then
  echo "exit status $got_exit, expected $want_exit"; fail=1
fi
if [ -f "$dir/expect/stdout" ] && ! diff -u "$dir/expect/stdout" "$work/stdout.txt"; then
  echo "standard output differs"; fail=1
fi
if [ -f "$dir/expect/stderr" ]; then
  while IFS= read -r line; do
    grep -qF -- "$line" "$work/stderr.txt" || { echo "stderr lacks: $line"; fail=1; }
  done <"$dir/expect/stderr"
fi
if [ -f "$dir/expect/stderr_absent" ]; then
  while IFS= read -r line; do
    if grep -qF -- "$line" "$work/stderr.txt"; then echo "stderr has: $line"; fail=1; fi
  done <"$dir/expect/stderr_absent"
fi
if [ -n "$frames" ] && ! python3 "$(dirname "$0")/../scripts/compare-frames.py" "$dir/expect/frames" "$work/frames"; then
  echo "frames differ from the golden ones (captured in $work/frames)"; fail=1
fi
if [ -n "$frames" ] && [ -f "$dir/expect/captured" ] && ! diff -u "$dir/expect/captured" <(ls "$work/frames" | LC_ALL=C sort); then
  echo "the captured files differ"; fail=1
fi
if [ -n "$overlay" ] && ! python3 "$(dirname "$0")/../scripts/compare-frames.py" "$dir/expect/overlay" "$overlay"; then
  echo "overlay frames differ from the golden ones (captured in $overlay)"; fail=1
fi
if [ -f "$dir/expect/profile" ] && ! diff -u "$dir/expect/profile" <(python3 -c '
import json, sys
p = json.load(open(sys.argv[1]))
for e in p["events"]: print(e["object"], e["event"], e["number"], e["calls"])
for s in p["scripts"]: print("script", s["script"], s["calls"])' "$work/profile.json"); then
  echo "the profile's counts differ"; fail=1
fi
if [ -n "$record" ]; then
  [ "$replay_exit" = "$got_exit" ] || { echo "the replay ended with $replay_exit, the recorded run with $got_exit"; fail=1; }
  diff -u "$work/stdout.txt" "$work/replay_stdout.txt" || { echo "the replay printed otherwise (record: $work/record.txt)"; fail=1; }
  if [ -n "$frames" ] && ! diff -r "$work/frames" "$work/replay_frames"; then
    echo "the replay captured other frames (record: $work/record.txt)"; fail=1
  fi
fi
if [ -f "$dir/expect/draw_calls" ]; then
  most=$(head -n 1 "$dir/expect/draw_calls"); got=$(cat "$work/draw_calls.txt" 2>/dev/null || echo none)
  if ! awk -v g="$got" -v m="$most" 'BEGIN { exit !(g != "none" && g + 0 <= m + 0) }'; then
    echo "draw calls per frame: $got, expected at most $most"; fail=1
  fi
fi
if [ $fail -ne 0 ]; then echo "--- stderr:"; cat "$work/stderr.txt"; fi
exit $fail
