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
check "help" 0 "" "$brindle" --help
for cmd in run build dump exec; do
    grep -q "^  $cmd" "$work/out.txt" || { echo "--help does not explain $cmd"; fail=1; }
done
check "version" 0 "" "$brindle" --version
grep -q "^brindle " "$work/out.txt" || { echo "--version prints no version"; fail=1; }
check "no command" 1 "" "$brindle"
check "unknown option" 1 "" "$brindle" run "$work/noise.bin" --no-such-option
check "trace switch last" 2 "Error: Not a valid game file." "$brindle" run "$work/noise.bin" --headless --VXTrace
exit $fail
