#!/usr/bin/env bash
# --watch in a real window (a virtual X display whose screen is read from its frame buffer file): a
# project that fails to rebuild shows its errors over the old game in the window, never in the
# captured frames; once it builds again the new game starts in the same window without them.
# Every wait is bounded. Usage: watch_window_test.sh BRINDLE WORKDIR
set -u
brindle=$1; work=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/windowed-env.sh"
cd "$work" || exit 1
"$brindle" new proj >/dev/null || { echo "brindle new failed"; exit 1; }
mkdir -p fb frames
cat >inner.sh <<'INNER'
set -u
brindle=$1
# Pixels of the error box's frame colour (255, 64, 64) on the screen, read from Xvfb's XWD file.
count_box() {
  python3 - fb/Xvfb_screen0 <<'PY'
import struct, sys
d = open(sys.argv[1], "rb").read()
h = struct.unpack(">25I", d[:100])
size, w, ht, order, bpp, bpl, ncolors = h[0], h[4], h[5], h[7], h[11], h[12], h[19]
at = size + ncolors * 12
n = 0
for y in range(ht):
    row = d[at + y * bpl: at + y * bpl + w * 4]
    for x in range(0, len(row), 4):
        b, g, r = (row[x], row[x + 1], row[x + 2]) if order == 0 else (row[x + 3], row[x + 2], row[x + 1])
        n += r >= 250 and abs(g - 64) <= 3 and abs(b - 64) <= 3
print(n)
PY
}
wait_for() {  # pattern, seconds, file
  local i; for ((i = 0; i < $2 * 10; i++)); do grep -q -- "$1" "$3" && return 0; sleep 0.1; done; return 1
}
"$brindle" run proj --watch --capture frames --capture-every 10 >out.txt 2>err.txt &
pid=$!
fail=0
wait_for "^Hello" 60 out.txt || { echo "the game did not start"; cat err.txt; fail=1; }
sleep 1
[ "$(count_box)" -eq 0 ] || { echo "an error box before any error"; fail=1; }
cp proj/objects/obj_ball.json full.json
printf '{ "sprite": ' >proj/objects/obj_ball.json
wait_for "obj_ball.json" 20 err.txt || { echo "no build error"; fail=1; }
sleep 1.5
boxed=$(count_box)
[ "$boxed" -gt 100 ] || { echo "the errors are not shown over the game ($boxed pixels)"; fail=1; }
sed -i 's|Hello!|Hello again!|' proj/objects/obj_ball/create.bscript
cp full.json proj/objects/obj_ball.json
wait_for "^Restarting the game.$" 30 err.txt || { echo "no restart"; fail=1; }
sleep 1.5
[ "$(count_box)" -eq 0 ] || { echo "the error box stays after the project builds"; fail=1; }
kill -TERM $pid; wait $pid
[ "$(grep -c '^Hello' out.txt)" -eq 2 ] || { echo "the games printed:"; cat out.txt; fail=1; }
exit $fail
INNER
xvfb-run -a -s "-screen 0 800x600x24 -fbdir $work/fb" bash inner.sh "$brindle" || exit 1
# No captured frame carries the box.
python3 - "$here/../scripts" frames <<'PY' || exit 1
import os, sys
sys.path.insert(0, sys.argv[1])
from pngpixels import read_png
names = sorted(os.listdir(sys.argv[2]))
if len(names) < 3:
    print(f"only {len(names)} frames captured"); sys.exit(1)
for name in names:
    w, h, rows = read_png(os.path.join(sys.argv[2], name))
    for row in rows:
        for x in range(0, w * 4, 4):
            if row[x] >= 250 and abs(row[x + 1] - 64) <= 3 and abs(row[x + 2] - 64) <= 3:
                print(f"{name}: the error box is in a captured frame"); sys.exit(1)
PY
echo ok
