#!/usr/bin/env bash
# Checks every include of src/ against the module table of src/CMakeLists.txt (CONTRIBUTING.md,
# "Which folder may include which"). The table comes from the build folder as lines
# "module: dep dep ...".
#   - a file may include its own module and the modules its module lists;
#   - a lib/ folder holds a module's built-in functions: only files of the same lib/ folder include
#     its headers, and any lib/ may include script/lib (the argument rules); actions/ holds
#     built-in functions only, so it counts as a lib/ folder;
#   - every folder of src/ is a module of the table; nothing includes tools/ or apps/.
# Usage: layering_test.sh SOURCE_DIR MODULES_TXT
set -u
src=$1/src
table=$2
fail=0
declare -A deps
while IFS= read -r line; do
  [ -z "$line" ] && continue
  deps[${line%%:*}]=" ${line#*:} "
done <"$table"

for dir in "$src"/*/; do
  name=$(basename "$dir")
  if [ -z "${deps[$name]+x}" ]; then
    echo "src/$name/ is no module of src/CMakeLists.txt"; fail=1
  fi
done

while IFS= read -r file; do
  rel=${file#"$src"/}
  module=${rel%%/*}
  rest=${rel#*/}
  libdir=""
  case $rest in lib/*) libdir="$module/lib" ;; esac
  [ "$module" = actions ] && libdir="actions"
  while IFS= read -r hit; do
    lineno=${hit%%:*}
    target=$(sed -E 's/^[^"]*"([^"]+)".*/\1/' <<<"$hit")
    tmodule=${target%%/*}
    [ "$tmodule" = "$target" ] && continue  # a header beside the file
    trest=${target#*/}
    bad=""
    case $tmodule in
      tools | apps) bad="src/ never includes $tmodule/" ;;
    esac
    if [ -z "$bad" ] && [ "${trest%%/*}" = "lib" ] && [ "$tmodule/lib" != "$libdir" ]; then
      if ! { [ "$tmodule" = "script" ] && [ -n "$libdir" ]; }; then
        bad="only $tmodule/lib/ itself includes $tmodule/lib/"
      fi
    fi
    if [ -z "$bad" ] && [ "$tmodule" != "$module" ] && [ -n "${deps[$tmodule]+x}" ]; then
      case ${deps[$module]-} in
        *" $tmodule "*) ;;
        *) bad="$module/ may not include $tmodule/" ;;
      esac
    fi
    if [ -n "$bad" ]; then
      echo "src/$rel:$lineno: $target: $bad"; fail=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$file")
done < <(find "$src" -name '*.cpp' -o -name '*.h' | sort)
exit $fail
