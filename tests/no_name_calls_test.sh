#!/usr/bin/env bash
# C++ code calls the engine behind a built-in function or variable directly, never the built-in by
# its name: a name typed wrong would do nothing and give 0, and nobody could find the callers.
# Usage: no_name_calls_test.sh SOURCE_DIR
set -u
src=$1/src
[ -d "$src" ] || { echo "no source folder: $src"; exit 1; }
pattern='\b(Function_Call|Function_CallByName|Function_Registered|Variable_GetByName|Variable_SetByName)\b|#[[:space:]]*include[[:space:]]+"script/lib/call\.h"'
hits=$(grep -rnE --include='*.h' --include='*.cpp' "$pattern" "$src" || true)
if [ -n "$hits" ]; then
  echo "built-in functions or variables called by name (call the engine's entry point instead):"
  echo "$hits"
  exit 1
fi
exit 0
