# Sourced by the tests that run a game in a real window on a virtual X display (xvfb-run): a fresh
# work folder $work with software GL and no sound card. Needs $work set.
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (scripts/setup-deps.sh installs it)"; exit 1; }
rm -rf "$work"; mkdir -p "$work/xdg"; chmod 700 "$work/xdg"
export XDG_RUNTIME_DIR="$work/xdg" MESA_SHADER_CACHE_DIR="$work/mesa" LIBGL_ALWAYS_SOFTWARE=1
export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
unset SDL_VIDEODRIVER EGL_PLATFORM
