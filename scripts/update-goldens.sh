#!/usr/bin/env bash
# Regenerates the golden frames of the end-to-end games (tests/games/*/expect/frames/) and prints
# which ones changed. Only frames that already have a golden are rewritten; to add one, copy the
# captured frame_NNNNNN.png of the step (or transition_TTT_KKKK.png of the transition frame) you
# want into expect/frames/ first (any content).
#   scripts/update-goldens.sh [BRINDLE] [GAME...]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
brindle=$(realpath "${1:-$root/build/release/brindle}")
shift || true
games=("$@")
[ ${#games[@]} -eq 0 ] && games=($(ls -d "$root"/tests/games/*/expect/frames 2>/dev/null | xargs -n1 dirname | xargs -n1 dirname | xargs -n1 basename))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$root/scripts/headless-env.sh" "$work/env"
# Registry values (highscores and the like) stay in the run's own folder, as in the tests.
export XDG_CONFIG_HOME="$work/config"
export ASAN_OPTIONS=detect_leaks=0
changed=0
for name in "${games[@]}"; do
  dir=$root/tests/games/$name
  [ -d "$dir/expect/frames" ] || { echo "$name: no expect/frames"; continue; }
  "$brindle" build "$dir/project" -o "$work/$name.bin" >/dev/null || { echo "$name: build failed"; continue; }
  args="--frames 60 --seed 1"
  [ -f "$dir/expect/args" ] && args=$(head -n 1 "$dir/expect/args")
  [ -f "$dir/expect/input" ] && args="$args --input $dir/expect/input"
  # The debug overlay's frames (expect/overlay/) come from the same run.
  overlay=""
  [ -d "$dir/expect/overlay" ] && overlay="$work/$name.overlay" && mkdir -p "$overlay"
  # shellcheck disable=SC2086
  (cd "$work" && BRINDLE_OVERLAY_CAPTURE="$overlay" "$brindle" run "$name.bin" --headless $args --capture "$work/$name.frames" >/dev/null 2>&1)
  for golden in "$dir"/expect/frames/frame_*.png "$dir"/expect/frames/transition_*.png "$dir"/expect/overlay/frame_*.png; do
    [ -f "$golden" ] || continue
    from=$work/$name.frames
    [ "$(basename "$(dirname "$golden")")" = overlay ] && from=$overlay
    got=$from/$(basename "$golden")
    if [ ! -f "$got" ]; then echo "$name/$(basename "$golden"): not captured"; continue; fi
    if ! python3 "$root/scripts/compare-frames.py" "$(dirname "$golden")" "$from" 2>/dev/null | grep -q "^$(basename "$golden"):"; then
      continue
    fi
    cp "$got" "$golden"
    echo "changed: $name/$(basename "$golden")"
    changed=$((changed + 1))
  done
done
echo "$changed golden frame(s) changed"
