#!/usr/bin/env bash
# --watch while the game waits in a dialog, in a real window (a virtual X display): a change to
# the project closes the dialog and the rebuilt game starts, as between steps. Every wait is
# bounded. Usage: watch_dialog_test.sh BRINDLE WORKDIR
set -u
brindle=$1; work=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/windowed-env.sh"
cd "$work" || exit 1
"$brindle" new proj >/dev/null || { echo "brindle new failed"; exit 1; }
# The first game waits in a message dialog nobody answers.
printf 'show_debug_message("version 1");\nshow_message("Waiting for a change");\nshow_debug_message("answered");\n' \
    >proj/objects/obj_ball/create.bscript
cat >inner.sh <<'INNER'
set -u
brindle=$1
wait_for() {  # pattern, seconds, file
  local i; for ((i = 0; i < $2 * 10; i++)); do grep -q -- "$1" "$3" && return 0; sleep 0.1; done; return 1
}
"$brindle" run proj --watch >out.txt 2>err.txt &
pid=$!
fail=0
wait_for "^version 1$" 60 out.txt || { echo "the game did not start"; cat err.txt; fail=1; }
sleep 1
printf 'show_debug_message("version 2");\n' >proj/objects/obj_ball/create.bscript
wait_for "^Restarting the game.$" 20 err.txt || { echo "no restart while the dialog waits"; fail=1; }
wait_for "^version 2$" 30 out.txt || { echo "the rebuilt game did not start"; cat err.txt; fail=1; }
kill -TERM $pid; wait $pid
exit $fail
INNER
xvfb-run -a -s "-screen 0 800x600x24" bash inner.sh "$brindle" || { cat out.txt; exit 1; }
echo ok
