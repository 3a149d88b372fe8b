#!/usr/bin/env bash
# A project folder run as it is: `brindle new`, `brindle run DIR` (built in memory), what `run`
# says for a folder or file that is no project, and --watch: a change restarts the game, a
# half-written file leaves the old game running with the error on standard error, a change that
# alters nothing of the game restarts nothing.
# Every wait is bounded. Usage: run_folder_test.sh BRINDLE WORKDIR
set -u
brindle=$1; work=$2
rm -rf "$work"; mkdir -p "$work"
source "$(dirname "$0")/../scripts/headless-env.sh" "$work"
export XDG_CONFIG_HOME="$work/config"
cd "$work" || exit 1
fail=0
check() {  # description, expected status, stderr line that must appear ("" none), command...
    local what=$1 want=$2 line=$3; shift 3
    "$@" >out.txt 2>err.txt
    local got=$?
    [ $got -eq "$want" ] || { echo "$what: exit $got, expected $want"; cat err.txt; fail=1; }
    if [ -n "$line" ] && ! grep -qxF -- "$line" err.txt; then
        echo "$what: stderr lacks the line: $line"; cat err.txt; fail=1
    fi
}
# Waits up to $2 seconds for a line matching $1 in file $3.
wait_for() {
    local i
    for ((i = 0; i < $2 * 10; i++)); do grep -q -- "$1" "$3" && return 0; sleep 0.1; done
    return 1
}

hello="Hello! The arrow keys move the ball, space beeps."
check "new" 0 "" "$brindle" new mygame
check "new runs at once" 0 "" "$brindle" run mygame --headless --frames 3
grep -qxF "$hello" out.txt || { echo "the new project did not start:"; cat out.txt err.txt; fail=1; }
check "new twice" 1 "brindle: mygame already exists: choose a new name, \`brindle new NAME\` makes the folder" \
    "$brindle" new mygame
# The ball moves with the arrow keys and stays inside the room (the script); space plays the sound.
sed -i 's|scr_keep_inside(16);|scr_keep_inside(16); if (x != xprevious) show_debug_message("x " + string(x));|' \
    mygame/objects/obj_ball/step.bscript
printf '1 key down right\n4 key tap space\n' >keys.txt
check "arrow keys" 0 "" "$brindle" run mygame --headless --frames 5 --input keys.txt
[ "$(grep -c '^x ' out.txt)" -ge 3 ] && grep -qx "x 324" out.txt || { echo "the ball does not move:"; cat out.txt; fail=1; }

mkdir -p empty
check "folder without a project" 1 \
    "brindle: empty is no project folder (it has no game.toml). Make a project with \`brindle new NAME\`, or run a game file written by \`brindle build\`." \
    "$brindle" run empty --headless
check "game.toml" 1 \
    "brindle: game.toml is the settings file of a project: run the project's folder, \`brindle run mygame\`." \
    "$brindle" run mygame/game.toml --headless
"$brindle" build mygame -o game.bin || fail=1
check "watch a file" 1 "brindle: --watch watches a project folder: \`brindle run PROJECT_DIR --watch\`." \
    "$brindle" run game.bin --headless --watch
cp -R mygame broken
printf '{ "sprite": ' >broken/objects/obj_ball.json
check "a project that does not build" 2 "" "$brindle" run broken --headless --frames 3
grep -q "obj_ball.json" err.txt || { echo "the build error names no file:"; cat err.txt; fail=1; }

# --watch. The game prints its version when it starts; the run goes on until it is ended.
cp -R mygame watched
sed -i "s|$hello|version 1|" watched/objects/obj_ball/create.bscript
# Each restart ends the whole old game: its temporary folder too.
mkdir -p tmp
temp_folders() { find tmp -mindepth 1 -maxdepth 1 -type d ! -name 'brindle-store-*' | wc -l; }
TMPDIR="$work/tmp" "$brindle" run watched --headless --watch >watch.out 2>watch.err &
pid=$!
restarts() { grep -c "^Restarting the game.$" watch.err; }
wait_for "^version 1$" 60 watch.out || { echo "watch: the game did not start"; cat watch.err; fail=1; }
# A half-written file: a build error, and the old game runs on.
cp watched/objects/obj_ball/create.bscript full.bscript
head -c 40 full.bscript >watched/objects/obj_ball/create.bscript
wait_for "create.bscript" 20 watch.err || { echo "watch: no build error for a half-written file"; fail=1; }
sleep 0.5
kill -0 $pid 2>/dev/null || { echo "watch: the run ended on a build error"; fail=1; }
[ "$(restarts)" -eq 0 ] || { echo "watch: restarted on a build error"; fail=1; }
# The file complete: the new game starts in place of the old.
sed "s|version 1|version 2|" full.bscript >watched/objects/obj_ball/create.bscript
wait_for "^version 2$" 30 watch.out || { echo "watch: no restart after the change"; cat watch.err; fail=1; }
[ "$(restarts)" -eq 1 ] || { echo "watch: $(restarts) restarts for one change"; fail=1; }
# A file that changes nothing of the game.
echo notes >watched/notes.txt
sleep 1.5
[ "$(restarts)" -eq 1 ] || { echo "watch: restarted for a change that alters nothing of the game"; fail=1; }
# A new folder made while watching is watched too.
mkdir -p watched/more && sleep 0.3
sed -i "s|version 2|version 3|" watched/objects/obj_ball/create.bscript
wait_for "^version 3$" 30 watch.out || { echo "watch: no restart after the second change"; fail=1; }
[ "$(temp_folders)" -eq 1 ] || { echo "watch: $(temp_folders) temporary folders after two restarts"; ls tmp; fail=1; }
kill -TERM $pid
for ((i = 0; i < 200; i++)); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && { echo "watch: the run did not end on SIGTERM"; kill -KILL $pid; fail=1; }
wait $pid
status=$?
[ $status -eq 143 ] || { echo "watch: ended with $status, expected 143"; cat watch.err; fail=1; }
[ "$(temp_folders)" -eq 0 ] || { echo "watch: a temporary folder is left after the run"; ls tmp; fail=1; }
[ "$(grep -c '^version' watch.out)" -eq 3 ] || { echo "watch: the games printed:"; cat watch.out; fail=1; }

# Where inotify cannot watch (forced here), the folder is polled: said once, and a change restarts.
BRINDLE_WATCH_POLL=1 "$brindle" run watched --headless --watch >poll.out 2>poll.err &
pid=$!
wait_for "^version 3$" 60 poll.out || { echo "poll: the game did not start"; cat poll.err; fail=1; }
note="brindle: changes are not seen through inotify (polling was asked for): the project folder's files are looked at every 500 ms instead"
[ "$(grep -cxF "$note" poll.err)" -eq 1 ] || { echo "poll: the fallback is not said once"; cat poll.err; fail=1; }
sed -i "s|version 3|version 4|" watched/objects/obj_ball/create.bscript
wait_for "^version 4$" 30 poll.out || { echo "poll: no restart after a change"; cat poll.err; fail=1; }
kill -TERM $pid; wait $pid
exit $fail
