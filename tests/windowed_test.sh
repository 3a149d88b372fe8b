#!/usr/bin/env bash
# A game run in a window on an X display (a virtual one from xvfb-run) draws its frames and ends
# normally; also with the loading form shown first. The window_display game then checks the
# window's geometry in a real window: the sizes the region scale allows, full screen and back to
# the same place and size, the display mode functions, and the window colour around the region.
# Usage: windowed_test.sh BRINDLE WORKDIR
set -u
brindle=$1; work=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/windowed-env.sh"
"$brindle" build "$here/games/draw_sprites/project" -o "$work/game.bin" >/dev/null || { echo "build failed"; exit 1; }
(cd "$work" && xvfb-run -a -s "-screen 0 800x600x24" "$brindle" run game.bin --frames 5 --seed 1 >out.txt 2>err.txt)
status=$?
if [ "$status" != 0 ]; then
    echo "windowed run ended with status $status"; cat "$work/err.txt"; exit 1
fi

game=$here/games/window_display
"$brindle" build "$game/project" -o "$work/window.bin" >/dev/null || { echo "build of window_display failed"; exit 1; }
(cd "$work" && xvfb-run -a -s "-screen 0 800x600x24" "$brindle" run window.bin --frames 16 --seed 1 \
    --capture "$work/frames" >window_out.txt 2>window_err.txt)
status=$?
if [ "$status" != 0 ]; then
    echo "windowed window_display ended with status $status"; cat "$work/window_err.txt"; exit 1
fi
# The same answers as headless, less the F4 presses that only the headless run scripts.
if ! grep -v '^F4:' "$game/expect/stdout" | diff -u - "$work/window_out.txt"; then
    echo "window_display answers differently in a window"; exit 1
fi
# A 320x240 region at scale 1 in a 400x300 client: centred at (40, 30), red margins around it.
python3 - "$here/../scripts" "$work/frames/frame_000001.png" <<'PY' || exit 1
import sys
sys.path.insert(0, sys.argv[1])
from pngpixels import read_png
w, h, rows = read_png(sys.argv[2])
def px(x, y):
    return tuple(rows[y][x * 4:x * 4 + 3])
red, green = (255, 0, 0), (0, 255, 0)
want = {(0, 0): red, (39, 29): red, (40, 30): green, (359, 269): green, (360, 270): red, (399, 299): red,
        (200, 10): red, (200, 290): red, (10, 150): red, (390, 150): red}
bad = [f"{p}: {px(*p)} not {c}" for p, c in want.items() if px(*p) != c]
if (w, h) != (400, 300) or bad:
    print(f"letterboxed frame {w}x{h}: " + "; ".join(bad)); sys.exit(1)
PY
echo "ok"
