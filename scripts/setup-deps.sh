#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need.
# Idempotent: packages already present are skipped, and apt-get update runs at most once.
set -euo pipefail

PACKAGES=(
  cmake ninja-build pkg-config ccache mold g++ make
  libsdl2-dev libopenal-dev libsndfile1-dev libmpg123-dev libvorbis-dev
  libfluidsynth-dev timgm6mb-soundfont
  libegl-dev libgl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libepoxy-dev
  zlib1g-dev libpng-dev libjpeg-dev libgif-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2
  libglm-dev libstb-dev libenet-dev libimgui-dev
  libfmt-dev nlohmann-json3-dev libtoml11-dev libcli11-dev libutf8proc-dev
  libffi-dev  # native library calls of games (src/extensions)
  libgtest-dev libgmock-dev libbenchmark-dev lua5.4 xvfb xauth
  clang libclang-rt-dev time bc  # libFuzzer, the sanitizers' runtimes, timing (scripts/fuzz.sh)
  love  # the reference of bench/sprites.sh and bench/particles.sh
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
