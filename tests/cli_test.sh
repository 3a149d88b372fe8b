#!/usr/bin/env bash
# Checks the brindle command line from outside: help, version, and how `run` fails on files that
# carry no game. Usage: cli_test.sh BRINDLE WORKDIR
set -u
brindle=$1; work=$2
rm -rf "$work"; mkdir -p "$work"
source "$(dirname "$0")/../scripts/headless-env.sh" "$work"
fail=0
check() {  # description, expected status ("nonzero" or a number), stderr line that must appear, command...
    local what=$1 want=$2 line=$3; shift 3
    "$@" >"$work/out.txt" 2>"$work/err.txt"
    local got=$?
    if [ "$want" = nonzero ]; then [ $got -ne 0 ] || { echo "$what: exit 0, expected failure"; fail=1; }
    elif [ $got -ne "$want" ]; then echo "$what: exit $got, expected $want"; fail=1; fi
    if [ -n "$line" ] && ! grep -qxF -- "$line" "$work/err.txt"; then
        echo "$what: stderr lacks the line: $line"; cat "$work/err.txt"; fail=1
    fi
}

head -c 5000 /dev/urandom >"$work/noise.bin"
check "not a game" 2 "Error: Not a valid game file." "$brindle" run "$work/noise.bin" --headless
check "trace switch is no option" 2 "Error: Not a valid game file." \
    "$brindle" run --VXTrace "$work/noise.bin" --headless
check "missing file" 2 "Error: Cannot read the game file." "$brindle" run "$work/missing.bin" --headless
# The file is looked at before any window opens: no display is needed to hear that it is missing.
check "missing file, no display" 2 "cannot read $work/missing.bin: No such file or directory" \
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$brindle" run "$work/missing.bin"
# A folder is run as a project; one that is none says what to do.
check "folder as game" 1 "brindle: $work is no project folder (it has no game.toml). Make a project with \`brindle new NAME\`, or run a game file written by \`brindle build\`." "$brindle" run "$work" --headless
# Graphics that cannot start end the run with a clear message and status 2: no display for a
# window, and a GL without version 3.3.
"$brindle" build "$(dirname "$0")/games/draw_shapes/project" -o "$work/shapes.bin" >/dev/null
check "no display" 2 "" env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$brindle" run "$work/shapes.bin"
grep -q "^Error: Cannot open a window: .*--headless runs without one" "$work/err.txt" ||
    { echo "no display: no clear message"; cat "$work/err.txt"; fail=1; }
check "no GL 3.3" 2 "" env MESA_GL_VERSION_OVERRIDE=2.1 MESA_GLSL_VERSION_OVERRIDE=120 \
    "$brindle" run "$work/shapes.bin" --headless --frames 2
grep -q "^Cannot start graphics: cannot create an OpenGL 3.3 context" "$work/err.txt" ||
    { echo "no GL 3.3: no clear message"; cat "$work/err.txt"; fail=1; }
check "help" 0 "" "$brindle" --help
for cmd in run build dump exec new; do
    grep -q "^  $cmd" "$work/out.txt" || { echo "--help does not explain $cmd"; fail=1; }
done
# A command's help shows its own usage and options, not the list of every command.
for cmd in run build dump exec new; do
    check "$cmd --help" 0 "" "$brindle" $cmd --help
    grep -q "^Usage: .*$cmd" "$work/out.txt" || { echo "$cmd --help shows no usage"; fail=1; }
    for other in run build dump exec new; do
        [ "$other" = "$cmd" ] && continue
        ! grep -q "^  $other" "$work/out.txt" || { echo "$cmd --help lists the $other command"; fail=1; }
    done
    ! grep -q "^Commands:" "$work/out.txt" || { echo "$cmd --help repeats the command list"; fail=1; }
done
check "version" 0 "" "$brindle" --version
grep -q "^brindle " "$work/out.txt" || { echo "--version prints no version"; fail=1; }
check "no command" 1 "" "$brindle"
check "unknown option" 1 "" "$brindle" run "$work/noise.bin" --no-such-option
check "trace switch last" 2 "Error: Not a valid game file." "$brindle" run "$work/noise.bin" --headless --VXTrace
# exec: a non-fatal error is shown and the code goes on; the status tells that one was shown.
check "exec goes on after an error" 1 "Cannot apply sqrt to negative number." \
    "$brindle" exec -e 'show_debug_message(sqrt(-1)); show_debug_message("after");'
[ "$(cat "$work/out.txt")" = "$(printf '0\nafter')" ] || { echo "exec output: $(cat "$work/out.txt")"; fail=1; }
# Scripts given with -s are resource names, as in a game.
printf 'return argument0 * 2;\n' >"$work/dbl.bscript"
check "exec scripts are names" 0 "" "$brindle" exec -s "$work/dbl.bscript" -e 'show_debug_message(script_execute(dbl, 21));'
[ "$(cat "$work/out.txt")" = "42" ] || { echo "exec -s output: $(cat "$work/out.txt")"; fail=1; }
# exec has no window and no input script: a wait for a key or a button ends at once and says why.
for f in keyboard_wait mouse_wait; do
    check "exec $f ends" 0 "$f: no input can arrive here (no window and no input script), so the wait ends at once" \
        timeout 20 "$brindle" exec -e "$f(); show_debug_message(\"after\");"
    [ "$(cat "$work/out.txt")" = "after" ] || { echo "exec $f output: $(cat "$work/out.txt")"; fail=1; }
done
# dump refuses a folder with files in it unless --force, and then names the files it kept.
"$brindle" build "$(dirname "$0")/games/secure/project" -o "$work/game.bin" >/dev/null 2>&1 || { echo "build failed"; fail=1; }
mkdir -p "$work/used"; echo old >"$work/used/stale.txt"
check "dump into a used folder" 1 "" "$brindle" dump "$work/game.bin" "$work/used"
grep -q "not empty" "$work/err.txt" || { echo "dump into a used folder: no reason given"; fail=1; }
check "dump --force" 0 "brindle: $work/used: kept stale.txt, which this dump did not write" \
    "$brindle" dump "$work/game.bin" "$work/used" --force
[ -f "$work/used/game.toml" ] || { echo "dump --force wrote no project"; fail=1; }
check "dump into a new folder" 0 "" "$brindle" dump "$work/game.bin" "$work/new"

games=$(dirname "$0")/games
# Code is stored with CR LF line ends whatever the project's files use; a dump writes LF.
check "dump with line ends" 0 "" "$brindle" build "$games/strict_errors/project" -o "$work/lines.bin"
check "dump of code" 0 "" "$brindle" dump "$work/lines.bin" "$work/lines"
! grep -q $'\r' "$work/lines/scripts/scr_steps.bscript" "$work/lines/objects/obj_main.json" ||
    { echo "the dump wrote CR LF line ends"; fail=1; }
cmp -s "$work/lines/scripts/scr_steps.bscript" "$games/strict_errors/project/scripts/scr_steps.bscript" ||
    { echo "the dumped script differs from the project's"; fail=1; }
"$brindle" build "$work/lines" -o "$work/lines2.bin" && "$brindle" dump "$work/lines2.bin" "$work/lines2" &&
    diff -r "$work/lines" "$work/lines2" >/dev/null || { echo "dump, build, dump changes the project"; fail=1; }

# Room instances and tiles: ids used twice or naming objects are refused, with the file and the
# instance named.
mkdir -p "$work/ids"
for case in "100002:instance 2: instance id 100002 is also used by rooms/room0.json: instance 0" \
            "7:instance 2: instance id 7 is below 100000"; do
    rm -rf "$work/ids/p"; cp -R "$games/room_ids/project" "$work/ids/p"
    sed -i "s/\"x\": 7, \"y\": 0, \"object\": 0, \"id\": 100002/\"x\": 7, \"y\": 0, \"object\": 0, \"id\": ${case%%:*}/; s/{\"x\": 5, \"y\": 0, \"object\": 0}/{\"x\": 5, \"y\": 0, \"object\": 0, \"id\": 100002}/" \
        "$work/ids/p/rooms/room0.json"
    check "room ids ${case%%:*}" 1 "rooms/room0.json: ${case#*:}" \
        "$brindle" build "$work/ids/p" -o "$work/ids/game.bin"
done
rm -rf "$work/ids/p"; cp -R "$games/room_ids/project" "$work/ids/p"
printf '[game]\nid = 32\nroom_order = [0]\nlast_instance_id = 100001\n' >"$work/ids/p/game.toml"
check "room ids above the counter" 0 \
    "brindle: warning: game.toml: last_instance_id = 100001 is below the id 100002 of rooms/room0.json: instance 2; the game counts on from the highest id in use, so that ids made while it runs never repeat one" \
    "$brindle" build "$work/ids/p" -o "$work/ids/game.bin"

# `check` and `build` list every problem of a project, each with its file and place, and end with
# status 1; neither writes a game.
mkdir -p "$work/bad/objects/obj_a" "$work/bad/rooms"
printf '[game]\nroom_order = ["room_a", 3]\n' >"$work/bad/game.toml"
printf '{"sprite": "spr_none"}' >"$work/bad/objects/obj_b.json"
printf '{"parent": "obj_a"}' >"$work/bad/objects/obj_a.json"
printf 'x = 1;\ny = nosuch(2);\n' >"$work/bad/objects/obj_a/step.bscript"
printf '{"instances": [{"x": 0, "y": 0, "object": "obj_a"}]}' >"$work/bad/rooms/room_a.json"
check "check lists problems" 1 'objects/obj_b.json:1:12: object: field "sprite": no sprite is named "spr_none"' \
    "$brindle" check "$work/bad"
grep -qxF 'game.toml: room_order: there is no room 3' "$work/err.txt" || { echo "check: no room order problem"; fail=1; }
printf '{}' >"$work/bad/objects/obj_b.json"
printf '[game]\nroom_order = ["room_a"]\n' >"$work/bad/game.toml"
check "build lists problems" 1 'objects/obj_a/step.bscript:2:5: Unknown function or script: nosuch' \
    "$brindle" build "$work/bad" -o "$work/bad.bin"
grep -qF 'the parents form a cycle (obj_a -> obj_a)' "$work/err.txt" || { echo "build: no parent cycle"; fail=1; }
[ ! -e "$work/bad.bin" ] || { echo "a build with problems wrote a game"; fail=1; }

# A picture too large to load is named as such, with its size and the limit.
rm -rf "$work/bigpng"; cp -R "$games/tile_functions/project" "$work/bigpng"
printf '\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x9c\x40\x00\x00\x00\x01\x08\x06\x00\x00\x00\x00\x00\x00\x00' \
    >"$work/bigpng/backgrounds/tiles.png"
check "picture too large" 1 \
    "backgrounds/tiles.png: the picture is 40000×1 pixels; a picture may be at most 32768 pixels wide and high and hold at most 67108864 pixels in all" \
    "$brindle" build "$work/bigpng" -o "$work/bigpng.bin"

# A runner larger than 3,800,004 bytes carries the game right after its image, where the loader's
# search finds it; one whose bytes there read as game data is refused with what to do.
head -c 4000000 /dev/zero >"$work/big-runner"
check "large runner" 0 "" "$brindle" build "$games/room_ids/project" -o "$work/big.bin" --runner "$work/big-runner"
check "large runner game reads" 0 "" "$brindle" dump "$work/big.bin" "$work/big-dump"
[ -f "$work/big-dump/objects/obj_check.json" ] || { echo "large runner: the game is not found"; fail=1; }
printf '\x00\x00\x00\xf7\x67\x00\x14\x00' | dd of="$work/big-runner" bs=1 seek=3900000 conv=notrunc status=none
check "runner with a false start" 1 "" "$brindle" build "$games/room_ids/project" -o "$work/big.bin" --runner "$work/big-runner"
grep -q "strip -o" "$work/err.txt" || { echo "runner with a false start: no advice"; cat "$work/err.txt"; fail=1; }

# Headless runs and exec start from a fresh user store and never write the user's own; a store
# named with --user-store keeps its values between runs.
export XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
"$brindle" build "$games/user_store/project" -o "$work/store.bin" >/dev/null
for n in 1 2; do
    check "fresh store $n" 0 "" "$brindle" run "$work/store.bin" --headless --frames 3
    grep -qx "visits: 1" "$work/out.txt" || { echo "fresh store $n: values kept from an earlier run"; fail=1; }
done
for n in 1 2; do
    check "named store $n" 0 "" "$brindle" run "$work/store.bin" --headless --frames 3 --user-store "$work/store"
    grep -qx "visits: $n" "$work/out.txt" || { echo "named store $n: not kept"; cat "$work/out.txt"; fail=1; }
done
grep -qx "best: 20" "$work/out.txt" || { echo "named store: the highscores are not kept"; fail=1; }
check "exec with a fresh store" 0 "" "$brindle" exec -e 'registry_write_real("visits", 5);'
[ ! -e "$XDG_CONFIG_HOME" ] || { echo "a headless run or exec wrote the user's store"; fail=1; }
check "exec writes a named store" 0 "" "$brindle" exec --user-store "$work/store2" -e 'registry_write_real("visits", 5);'
check "exec reads a named store" 0 "" "$brindle" exec --user-store "$work/store2" \
    -e 'show_debug_message(registry_read_real("visits"));'
grep -qx "5" "$work/out.txt" || { echo "exec --user-store does not keep the store"; fail=1; }
! ls "$TMPDIR" | grep -q "^brindle-store-" || { echo "a fresh store was left behind"; fail=1; }

# Every file a dump makes goes through one writer: a sound's data never through a link planted in
# the folder, and a second dump names no file of its own as kept.
"$brindle" build "$(dirname "$0")/games/dnd_world/project" -o "$work/sound.bin" >/dev/null 2>&1 || { echo "build failed"; fail=1; }
"$brindle" dump "$work/sound.bin" "$work/sdump" >/dev/null 2>&1 || { echo "dump of a sound failed"; fail=1; }
wav=$(cd "$work/sdump" && ls sounds/*.wav | head -n 1)
echo outside >"$work/outside.txt"; rm -f "$work/sdump/$wav"; ln -s "$work/outside.txt" "$work/sdump/$wav"
check "dump --force over a link" 0 "" "$brindle" dump "$work/sound.bin" "$work/sdump" --force
[ "$(cat "$work/outside.txt")" = outside ] || { echo "dump wrote a sound through a link"; fail=1; }
[ -L "$work/sdump/$wav" ] && { echo "dump left the link in place of the sound"; fail=1; }
! grep -q "kept" "$work/err.txt" || { echo "dump --force names its own files as kept:"; cat "$work/err.txt"; fail=1; }
# The tools and the runner look at a file's kind and size before reading it: a device or a FIFO is
# refused at once (never read to the end of memory, never waited on), a huge file by its size.
mkfifo "$work/fifo"
truncate -s 3G "$work/huge.bin"
truncate -s 2G "$work/big_runner"
check "run a FIFO" 2 "cannot read $work/fifo: is a FIFO, not a regular file" timeout 20 "$brindle" run "$work/fifo" --headless
check "dump a FIFO" 1 "brindle: $work/fifo: cannot read (is a FIFO, not a regular file)" \
    timeout 20 "$brindle" dump "$work/fifo" "$work/fifo_out"
check "dump a device" 1 "brindle: /dev/zero: cannot read (is a device, not a regular file)" \
    timeout 20 "$brindle" dump /dev/zero "$work/zero_out"
check "runner from a device" 1 "brindle: /dev/zero: cannot read (is a device, not a regular file)" \
    timeout 20 "$brindle" build "$(dirname "$0")/games/secure/project" -o "$work/z.bin" --runner /dev/zero
check "dump a huge file" 1 "brindle: $work/huge.bin: 3221225472 bytes is more than a game file may be (at most 2147483648 bytes)" \
    timeout 20 "$brindle" dump "$work/huge.bin" "$work/huge_out"
check "run a huge file" 2 "Error: Cannot read the game file." timeout 20 "$brindle" run "$work/huge.bin" --headless
check "runner too large" 1 "brindle: $work/big_runner: 2147483648 bytes is more than a runner image may be (at most 1073741824 bytes)" \
    timeout 20 "$brindle" build "$(dirname "$0")/games/secure/project" -o "$work/r.bin" --runner "$work/big_runner"
rm -f "$work/huge.bin" "$work/big_runner"
exit $fail
