#!/usr/bin/env bash
# Multiplayer on loopback: two headless copies of one game on 127.0.0.1.
#   round trip   a guaranteed message sent to the host and echoed back, one at a time, the next
#                sent at the step after the echo arrived (steps run at full speed, so the figure
#                is the network and both runtimes' step costs)
#   data rate    guaranteed shared-data writes (500 a step) received per second by the host
# Each figure is the wall time of a long run minus that of a short one, divided by the difference.
#   bench/multiplayer.sh PATH/TO/brindle [ROUND_TRIPS] [WRITES]   (default 2000, 100000)
set -euo pipefail
brindle=${1:?usage: bench/multiplayer.sh PATH/TO/brindle [ROUND_TRIPS] [WRITES]}
trips=${2:-2000}
writes=${3:-100000}
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=/dev/null
source "$here/../scripts/headless-env.sh" "$work/headless"
"$brindle" build "$here/multiplayer/project" -o "$work/game.bin" >/dev/null
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export MPLAY_ADDR="127.0.0.1:$port"

# seconds ROLE COUNT: wall time from the client's start to the end of both copies.
seconds() {
    local host s e
    (cd "$work" && MPLAY_ROLE=host MPLAY_COUNT=0 exec timeout 120 "$brindle" run game.bin --headless >host.txt 2>&1) &
    host=$!
    for _ in $(seq 1 100); do grep -q created "$work/host.txt" 2>/dev/null && break; sleep 0.1; done
    s=$(date +%s.%N)
    if [ "$1" = ping ]; then
        (cd "$work" && MPLAY_ROLE=ping MPLAY_COUNT=$2 timeout 120 "$brindle" run game.bin --headless >/dev/null 2>&1)
        kill "$host" 2>/dev/null || true
    else
        (cd "$work" && MPLAY_ROLE=flood MPLAY_COUNT=$2 timeout 120 "$brindle" run game.bin --headless >/dev/null 2>&1)
    fi
    wait "$host" || true
    e=$(date +%s.%N)
    awk -v s="$s" -v e="$e" 'BEGIN { print e - s }'
}

short=$(seconds ping 10); long=$(seconds ping "$trips")
awk -v a="$long" -v b="$short" -v n="$trips" 'BEGIN { printf "round trip on loopback: %.1f us\n", (a - b) * 1e6 / (n - 10) }'
short=$(seconds flood 1000); long=$(seconds flood "$writes")
awk -v a="$long" -v b="$short" -v n="$writes" 'BEGIN { printf "shared-data writes received: %.0f per second\n", (n - 1000) / (a - b) }'
