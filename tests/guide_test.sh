#!/usr/bin/env bash
# The guide's table of action functions is the one the program's function list gives; after a
# change to the action functions, scripts/update-guide.sh BRINDLE makes it so again.
# Usage: guide_test.sh BRINDLE SOURCE_DIR
set -u
brindle=$1; src=$2
guide=$src/docs/making-a-game.md
want=$("$brindle" doc-actions) || { echo "brindle doc-actions failed"; exit 1; }
got=$(awk '/^<!-- end of action table -->/ { on = 0 } on { print } /^<!-- action table:/ { on = 1 }' "$guide")
[ -n "$want" ] && [ "$(printf '%s\n' "$want" | grep -c '`action_')" -gt 50 ] || { echo "doc-actions lists too few functions"; exit 1; }
if [ "$got" != "$want" ]; then
    echo "docs/making-a-game.md: the action table is out of date; run scripts/update-guide.sh $brindle"
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") | head -20
    exit 1
fi
