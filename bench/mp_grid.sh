#!/usr/bin/env bash
# Times mp_grid_path on a 200 x 200 grid with 30 % blocked cells, corner to corner with diagonal
# moves: 200 searches, best CPU time of three runs (or BENCH_RUNS), minus a run that only builds the grid.
#   bench/mp_grid.sh PATH/TO/brindle
set -euo pipefail
brindle=${1:?usage: bench/mp_grid.sh PATH/TO/brindle}
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$here/lib.sh"
best() { BENCH_RUNS=${BENCH_RUNS:-3} bench_best "$brindle" exec "$1"; }  # FILE -> best CPU seconds
sed 's/n = 200;/n = 0;/' "$here/mp_grid.bscript" > "$work/none.bscript"
"$brindle" exec "$here/mp_grid.bscript"
all=$(best "$here/mp_grid.bscript"); none=$(best "$work/none.bscript")
awk -v a="$all" -v b="$none" 'BEGIN { printf "mp_grid_path, 200 x 200 grid, 30 %% blocked: %.2f ms per search\n", (a - b) / 200 * 1000 }'
