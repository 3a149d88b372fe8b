#!/usr/bin/env bash
# Checks which folder of src/ includes which (CONTRIBUTING.md, "Which folder may include which").
# Usage: layering_test.sh SOURCE_DIR
set -u
src=$1/src
fail=0
# folder, then the folders it must never include
rules=(
  "stream:platform runner script world functions graphics sound input"
  "platform:stream runner script world functions graphics sound input"
  "script:graphics sound input"
  "world:graphics sound input"
  "graphics:functions"
  "sound:functions"
  "input:functions"
)
for rule in "${rules[@]}"; do
  dir=${rule%%:*}
  [ -d "$src/$dir" ] || continue
  for banned in ${rule#*:}; do
    # A lib/ folder holds built-in functions, which may reach every layer, as functions/ did.
    hits=$(grep -rnE --exclude-dir=lib "^[[:space:]]*#[[:space:]]*include[[:space:]]+\"$banned/" "$src/$dir" || true)
    if [ -n "$hits" ]; then
      echo "$dir/ must not include $banned/:"; echo "$hits"; fail=1
    fi
  done
done
hits=$(grep -rnE "#[[:space:]]*include[[:space:]]+\"(tools|apps)/" "$src" || true)
if [ -n "$hits" ]; then echo "src/ must not include tools/ or apps/:"; echo "$hits"; fail=1; fi
exit $fail
