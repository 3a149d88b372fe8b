#!/usr/bin/env bash
# Two headless copies of one game on this machine (127.0.0.1 only, a port chosen free at run
# time): the host creates a session, a copy of another game does not find it, the joiner finds and
# joins it, both exchange shared data and messages, and the joiner leaves; then host migration,
# and a host that does not call mplay_ functions. Every wait is bounded.
# Usage: multiplayer_test.sh BRINDLE WORKDIR
set -u
brindle=$1; work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"; mkdir -p "$work"
source "$here/../scripts/headless-env.sh" "$work"
fail=0
cp -r "$here/multiplayer/project" "$work/project"
cp -r "$here/multiplayer/project" "$work/other"
sed -i 's/^guid = .*/guid = "6d706c61790000000000000000000002"/' "$work/other/game.toml"
"$brindle" build "$work/project" -o "$work/game.bin" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
"$brindle" build "$work/other" -o "$work/other.bin" >>"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export MPLAY_ADDR="127.0.0.1:$port"

# Starts a copy in its own folder; the pid goes to pid_ROLE. With a third argument the copy runs
# with the trace log on, through a link to brindle in that folder (the log is written beside
# the executable).
start() {  # role, game, [traced]
    local exe=$brindle
    mkdir -p "$work/$1"
    if [ -n "${3:-}" ]; then
        exe="$work/$1/bin/brindle"
        mkdir -p "$work/$1/bin"
        ln -f "$brindle" "$exe" 2>/dev/null || cp "$brindle" "$exe"
    fi
    (cd "$work/$1" && exec env MPLAY_ROLE="$1" ${3:+VXLOG_TRACE=1} "$exe" run "$2" --headless >out.txt 2>err.txt) &
    eval "pid_$1=$!"
}
# Waits up to $2 tenths of a second for process $1 to end; kills it after that.
finish() {  # pid, tenths, name
    for _ in $(seq 1 "$2"); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$1" 2>/dev/null; then echo "$3: still running, stopped"; kill -9 "$1"; fail=1; fi
    wait "$1" || { echo "$3: exit status $?"; fail=1; }
}

start host "$work/game.bin"
for _ in $(seq 1 300); do grep -q "^alone" "$work/host/out.txt" 2>/dev/null && break; sleep 0.1; done
grep -q "^alone" "$work/host/out.txt" || { echo "the host did not create its session"; cat "$work/host/out.txt" "$work/host/err.txt"; kill -9 "$pid_host"; exit 1; }
start other "$work/other.bin" traced
finish "$pid_other" 300 other
start join "$work/game.bin" traced
finish "$pid_join" 600 join
finish "$pid_host" 300 host
# What each finder asked, what answered and what it listed, as its trace log tells it (the
# found lines keep the spelling finders have always written).
for role in other join; do
    grep "^EnumSess" "$work/$role/bin/Trace.log" 2>/dev/null | sed "s/:$port\b/:PORT/g; s/port $port\b/port PORT/g" \
        >"$work/$role/trace.txt"
done

# A host that calls no mplay_ function still answers a finder and takes a player in; the player
# sends it 20,000 guaranteed writes and never reads, and all of them arrive.
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export MPLAY_ADDR="127.0.0.1:$port" MPLAY_SIGNAL="$work/signal"
mkdir -p "$MPLAY_SIGNAL"
start quiet "$work/game.bin"
for _ in $(seq 1 300); do grep -q "^created" "$work/quiet/out.txt" 2>/dev/null && break; sleep 0.1; done
MPLAY_NAME=b start burst "$work/game.bin"
finish "$pid_burst" 900 burst
finish "$pid_quiet" 300 quiet

# Host migration: anna's session outlives her; ben, who joined first, becomes the host and cat
# follows him.
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export MPLAY_ADDR="127.0.0.1:$port"
MPLAY_NAME=anna start mhost "$work/game.bin"
for _ in $(seq 1 300); do grep -q "^created" "$work/mhost/out.txt" 2>/dev/null && break; sleep 0.1; done
mkdir -p "$work/ben" "$work/cat"
(cd "$work/ben" && exec env MPLAY_ROLE=mjoin MPLAY_NAME=ben "$brindle" run "$work/game.bin" --headless >out.txt 2>err.txt) &
pid_ben=$!
for _ in $(seq 1 300); do grep -q "joined" "$work/ben/out.txt" 2>/dev/null && break; sleep 0.1; done
(cd "$work/cat" && exec env MPLAY_ROLE=mjoin MPLAY_NAME=cat "$brindle" run "$work/game.bin" --headless >out.txt 2>err.txt) &
pid_cat=$!
finish "$pid_mhost" 300 anna
finish "$pid_cat" 300 cat
finish "$pid_ben" 300 ben

for role in host other join mhost ben cat quiet burst; do
    if ! diff -u "$here/multiplayer/expect/$role.txt" "$work/$role/out.txt"; then
        echo "$role: output differs"; cat "$work/$role/err.txt"; fail=1
    fi
done
for role in other join; do
    diff -u "$here/multiplayer/expect/$role.trace" "$work/$role/trace.txt" || { echo "$role: trace differs"; fail=1; }
done
exit $fail
