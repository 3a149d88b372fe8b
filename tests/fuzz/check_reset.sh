#!/usr/bin/env bash
# Shows that a fuzz target leaves nothing of one input to the next: each input of FOLDER gives the
# same digest when it runs alone in a process as when it runs after all the others in one process.
# The target prints "digest HEX" per input when BRINDLE_FUZZ_DIGEST is set (script_fuzz and
# project_fuzz do).
#   tests/fuzz/check_reset.sh TARGET_BINARY FOLDER [COUNT]
# COUNT inputs (default 40), the ones that run last in the shared process, are also run alone.
# (libFuzzer runs an input a second time when it kept memory, to look for leaks: the first digest
# of each input counts.)
set -euo pipefail
bin=$(realpath "${1:?usage: check_reset.sh TARGET_BINARY FOLDER [COUNT]}")
folder=${2:?usage: check_reset.sh TARGET_BINARY FOLDER [COUNT]}
count=${3:-40}
export BRINDLE_FUZZ_DIGEST=1
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1} ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
mapfile -t files < <(find "$folder" -type f | sort)
# Files the programs write stay in a folder of their own, made empty for each process.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
digests() {  # the digest of every input run, in order, as "FILE HEX"
  rm -rf "$work"/* && (cd "$work" && "$bin" -runs=1 "$@" 2>&1) |
    awk '/^Running: /{f=$2} /^digest /{if (f != "") print f, $2; f=""}'
}
together=$(digests "${files[@]}")
[ "$(echo "$together" | wc -l)" -eq "${#files[@]}" ] || { echo "check_reset: not every input gave a digest"; exit 1; }
bad=0
for f in "${files[@]: -$count}"; do
  alone=$(digests "$f")
  shared=$(echo "$together" | grep -F -x -- "$f ${alone#* }" || true)
  if [ -z "$shared" ]; then echo "check_reset: $f differs: alone ${alone#* }, after the others $(echo "$together" | grep -F -- "$f " | cut -d' ' -f2)"; bad=1; fi
done
[ $bad -eq 0 ] && echo "check_reset: ${#files[@]} inputs together, the last $count alone: the same digests"
exit $bad
