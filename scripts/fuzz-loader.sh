#!/usr/bin/env bash
# Fuzzes the game-data loader (see scripts/fuzz.sh for the other targets).
#   scripts/fuzz-loader.sh [SECONDS] [extra libFuzzer options...]
exec "$(dirname "$0")/fuzz.sh" loader "$@"
