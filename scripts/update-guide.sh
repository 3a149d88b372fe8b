#!/usr/bin/env bash
# Puts the table of action functions, as `brindle doc-actions` prints it, into
# docs/making-a-game.md between its two markers. Usage: scripts/update-guide.sh [BRINDLE]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
brindle=${1:-$root/build/release/brindle}
guide=$root/docs/making-a-game.md
table=$(mktemp)
trap 'rm -f "$table"' EXIT
"$brindle" doc-actions >"$table"
awk -v table="$table" '
  /^<!-- action table:/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
  /^<!-- end of action table -->/ { skip = 0 }
  !skip { print }
' "$guide" >"$guide.new"
mv "$guide.new" "$guide"
