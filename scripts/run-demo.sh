#!/usr/bin/env bash
# Builds the demo project and runs it: in a window when a display exists, headless otherwise.
set -euo pipefail
brindle=$1; project=$2
out=build/demo; mkdir -p "$out"
"$brindle" build "$project" -o "$out/demo.bin"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$brindle" run "$out/demo.bin"
fi
echo "No display found: running the demo headless for 300 steps."
source "$(dirname "$0")/headless-env.sh" "$PWD/$out/headless"
exec "$brindle" run "$out/demo.bin" --headless --frames 300 --seed 1
