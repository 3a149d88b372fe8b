#!/usr/bin/env bash
# Signals end a running game through its normal shutdown (exported included files and the
# temporary folder are removed, status 128 + the signal), also a game stuck in a loop.
# Usage: signal_test.sh BRINDLE WORKDIR
set -u
brindle=$1; work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"; mkdir -p "$work"
source "$here/../scripts/headless-env.sh" "$work"
fail=0
cp -r "$here/signals/project" "$work/project"
cp -r "$here/signals/project" "$work/stuck"
cp -r "$here/signals/project" "$work/transition"
cp "$here/signals/transition/obj_wait.json" "$work/transition/objects/obj_wait.json"
sed -i 's|show_debug_message(\\"running\\");|show_debug_message(\\"stuck\\"); while (true) {}|' \
    "$work/stuck/objects/obj_wait.json"
"$brindle" build "$work/project" -o "$work/game.bin" || { echo "build failed"; exit 1; }
"$brindle" build "$work/stuck" -o "$work/stuck.bin" || { echo "build failed"; exit 1; }
"$brindle" build "$work/transition" -o "$work/transition.bin" || { echo "build failed"; exit 1; }

# Starts a game in the background in a fresh folder; waits until it has exported its file.
start() {  # game, folder
    rm -rf "$2"; mkdir -p "$2/tmp"
    (cd "$2" && exec env TMPDIR="$2/tmp" "$brindle" run "$1" --headless >out.txt 2>err.txt) &
    pid=$!
    for _ in $(seq 1 300); do
        grep -q "running\|stuck" "$2/out.txt" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "the game did not start"; cat "$2/err.txt"; fail=1
}

for sig in INT TERM HUP; do
    dir="$work/run_$sig"
    start "$work/game.bin" "$dir"
    [ -f "$dir/exported.txt" ] || { echo "$sig: included file not exported"; fail=1; }
    [ -n "$(ls -A "$dir/tmp")" ] || { echo "$sig: no temporary folder"; fail=1; }
    kill -s "$sig" "$pid"
    wait "$pid"; got=$?
    want=$((128 + $(kill -l "$sig")))
    [ "$got" -eq "$want" ] || { echo "$sig: exit $got, expected $want"; cat "$dir/err.txt"; fail=1; }
    [ ! -e "$dir/exported.txt" ] || { echo "$sig: exported file left behind"; fail=1; }
    [ -z "$(ls -A "$dir/tmp")" ] || { echo "$sig: temporary folder left behind: $(ls -A "$dir/tmp")"; fail=1; }
done

# A game stuck in a loop, or in a room transition of a billion frames, ends on one signal within
# a bounded time, through its normal shutdown.
for name in stuck transition; do
  dir="$work/run_$name"
  start "$work/$name.bin" "$dir"
  kill -s TERM "$pid"
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then echo "$name: still running 5 s after the signal"; kill -9 "$pid"; fail=1; fi
  wait "$pid"; got=$?
  [ "$got" -eq 143 ] || { echo "$name: exit $got, expected 143"; cat "$dir/err.txt"; fail=1; }
  # The game's own debug message (a headless run copies it to standard error) is no complaint.
  others=$(grep -vx "running\|stuck" "$dir/err.txt")
  [ -z "$others" ] || { echo "$name: messages on standard error:"; cat "$dir/err.txt"; fail=1; }
  [ ! -e "$dir/exported.txt" ] || { echo "$name: exported file left behind"; fail=1; }
  [ -z "$(ls -A "$dir/tmp")" ] || { echo "$name: temporary folder left behind"; fail=1; }
done
exit $fail
