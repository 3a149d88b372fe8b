#!/usr/bin/env bash
# Builds the demo project and runs it: in a window when a display exists, headless otherwise
# (then a scripted walk, examples/demo/autopilot.txt, plays it, and its frames go to
# build/demo/frames).
set -euo pipefail
brindle=$1; project=$2
out=build/demo; mkdir -p "$out"
"$brindle" build "$project" -o "$out/demo.bin"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  if [ -f "$project/keys.txt" ]; then cat "$project/keys.txt"; else
    echo "Arrow keys walk; collect the coins and keep away from the red blobs. Space visits the den and"
    echo "comes back. Esc ends the demo."
  fi
  exec "$brindle" run "$out/demo.bin"
fi
echo "No display found: running the demo headless for 360 steps with a scripted walk."
source "$(dirname "$0")/headless-env.sh" "$PWD/$out/headless"
rm -rf "$out/frames"
exec "$brindle" run "$out/demo.bin" --headless --frames 360 --seed 1 --input "$project/autopilot.txt" \
    --capture "$out/frames" --capture-every 30
