# Sourced: sets up the environment for a run with no display and no sound card.
# $1: a writable folder for runtime and shader-cache files.
_bdir=${1:-${TMPDIR:-/tmp}/brindle-headless}
mkdir -p "$_bdir/xdg" "$_bdir/mesa-cache" "$_bdir/cache"
chmod 700 "$_bdir/xdg"
export SDL_VIDEODRIVER=offscreen EGL_PLATFORM=surfaceless LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
export XDG_RUNTIME_DIR="$_bdir/xdg" MESA_SHADER_CACHE_DIR="$_bdir/mesa-cache"
# The project's own font configuration: only the font folders scripts/setup-deps.sh installs and
# none of the machine's rules, so that text looks the same on every machine.
# BRINDLE_FONTCONFIG_FILE names another one (tests/fontconfig/other-machine.conf).
export FONTCONFIG_FILE="${BRINDLE_FONTCONFIG_FILE:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/fontconfig/fonts.conf}"
export XDG_CACHE_HOME="$_bdir/cache"
unset _bdir
