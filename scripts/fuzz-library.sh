#!/usr/bin/env bash
# Fuzzes the container texts of ds_*_read and the INI reader (see scripts/fuzz.sh).
#   scripts/fuzz-library.sh [SECONDS] [extra libFuzzer options...]
exec "$(dirname "$0")/fuzz.sh" library "$@"
