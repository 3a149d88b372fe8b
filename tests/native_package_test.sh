#!/usr/bin/env bash
# A game whose extension package carries a Linux library: refused in a headless run without
# --allow-native (the game goes on, the function gives 0), loaded with it.
# Usage: native_package_test.sh BRINDLE TESTLIB WORK
set -u
brindle=$1; lib=$2; work=$3
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"; mkdir -p "$work"
source "$here/../scripts/headless-env.sh" "$work"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
cp -R "$here/native/package_game" "$work/project"
mkdir -p "$work/project/extensions/natives/files"
cp "$lib" "$work/project/extensions/natives/files/testlib.dll"
"$brindle" build "$work/project" -o "$work/game.bin" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
fail=0
check() {
  local want=$1; shift
  local got
  got=$(cd "$work" && "$brindle" run game.bin --headless --frames 3 "$@" 2>"$work/stderr.txt")
  if [ "$got" != "$want" ]; then
    echo "run $*: expected '$want', got '$got'"; cat "$work/stderr.txt"; fail=1
  fi
}
check "zero 0 0"
check "zero 42 é" --allow-native
exit $fail
