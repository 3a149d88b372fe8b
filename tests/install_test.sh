#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a user gets: the executable, the
# manual page and the documents. Usage: install_test.sh BUILD_DIR WORKDIR
set -u
build=$1; work=$2
rm -rf "$work"; mkdir -p "$work"
fail=0
# As `make install` does: a stripped executable.
cmake --install "$build" --prefix "$work/prefix" --strip >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
if readelf -S "$work/prefix/bin/brindle" | grep -q '\.debug_info'; then echo "installed brindle carries debug information"; fail=1; fi
ASAN_OPTIONS=detect_leaks=0 "$work/prefix/bin/brindle" --version | grep -q "^brindle " || { echo "installed brindle does not run"; fail=1; }
for f in share/man/man1/brindle.1 share/doc/brindle/README.md share/doc/brindle/CONTRIBUTING.md \
         share/doc/brindle/project-format.md share/doc/brindle/input-format.md share/doc/brindle/making-a-game.md; do
  [ -s "$work/prefix/$f" ] || { echo "not installed: $f"; fail=1; }
done
# The native extension recipe and its header.
for f in share/doc/brindle/native-extensions.md include/brindle/extension.h; do
  [ -s "$work/prefix/$f" ] || { echo "not installed: $f"; fail=1; }
done
# Every command and option of `brindle run --help` appears in the manual page.
ASAN_OPTIONS=detect_leaks=0 "$work/prefix/bin/brindle" run --help >"$work/run_help.txt" 2>&1
for opt in $(grep -oE -- '--[a-z][a-z-]+' "$work/run_help.txt" | sort -u); do
  [ "$opt" = "--help" ] && continue
  grep -qF -- "${opt//-/\\-}" "$work/prefix/share/man/man1/brindle.1" || { echo "manual page lacks $opt"; fail=1; }
done
exit $fail
