#!/usr/bin/env bash
# Multiplayer on loopback: two headless copies of one game on 127.0.0.1, each phase bounded in time.
#   round trip   a guaranteed message sent to the host and echoed back, one at a time, the next
#                sent at the step after the echo arrived (steps run at full speed, so the figure
#                is the network and both runtimes' step costs): median and 90th percentile
#   data rate    guaranteed shared-data writes (BATCH a step) received per second by the host,
#                over the whole run and each half of it (a rate that falls off shows a backlog)
# Both print the processor time of each copy too.
#   bench/multiplayer.sh PATH/TO/brindle [PING_SECONDS] [FLOOD_SECONDS] [BATCH]   (default 5, 10, 500)
set -euo pipefail
brindle=${1:?usage: bench/multiplayer.sh PATH/TO/brindle [PING_SECONDS] [FLOOD_SECONDS] [BATCH]}
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=/dev/null
source "$here/../scripts/headless-env.sh" "$work/headless"
"$brindle" build "$here/multiplayer/project" -o "$work/game.bin" >/dev/null
python3 "$here/multiplayer/drive.py" "$(realpath "$brindle")" "$work/game.bin" "$work" "${2:-5}" "${3:-10}" "${4:-500}"
