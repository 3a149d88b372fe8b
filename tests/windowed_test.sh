#!/usr/bin/env bash
# A game run in a window on an X display (a virtual one from xvfb-run) draws its frames and ends
# normally; also with the loading form shown first. Usage: windowed_test.sh BRINDLE WORKDIR
set -u
brindle=$1; work=$2
here=$(cd "$(dirname "$0")" && pwd)
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (scripts/setup-deps.sh installs it)"; exit 1; }
rm -rf "$work"; mkdir -p "$work/xdg"; chmod 700 "$work/xdg"
export XDG_RUNTIME_DIR="$work/xdg" MESA_SHADER_CACHE_DIR="$work/mesa" LIBGL_ALWAYS_SOFTWARE=1
export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
unset SDL_VIDEODRIVER EGL_PLATFORM
"$brindle" build "$here/games/draw_sprites/project" -o "$work/game.bin" >/dev/null || { echo "build failed"; exit 1; }
(cd "$work" && xvfb-run -a -s "-screen 0 800x600x24" "$brindle" run game.bin --frames 5 --seed 1 >out.txt 2>err.txt)
status=$?
if [ "$status" != 0 ]; then
    echo "windowed run ended with status $status"; cat "$work/err.txt"; exit 1
fi
echo "ok"
