#!/usr/bin/env bash
# Layers point one way: each folder of src/ may include only the folders below it. A file that reaches
# up (or the engine that reaches for Qt) fails this test, naming the line.
set -euo pipefail
src="$1/src"
status=0

# folder: the folders of src/ it may include (besides itself and the standard and third-party headers)
declare -A allowed=(
  [util]=""
  [codepage]="util"
  [dbf]="codepage util"
  [conversion]="dbf codepage util"
  [cli]="conversion dbf codepage util"
  [settings]="conversion codepage util platform"
  [platform]="conversion codepage util"
  [filelist]="conversion codepage util platform"
  [shell]="conversion dbf codepage util platform settings filelist"
  [app]="shell conversion dbf codepage util platform settings filelist"
)
engine="util codepage dbf conversion cli"

for folder in "${!allowed[@]}"; do
  [ -d "$src/$folder" ] || continue
  for file in "$src/$folder"/*.h "$src/$folder"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r line; do
      included=$(sed -E 's/^#include "([^/"]+)\/.*/\1/' <<<"$line")
      [ "$included" = "$folder" ] && continue
      case " ${allowed[$folder]} " in *" $included "*) continue ;; esac
      [ -d "$src/$included" ] || continue
      echo "${file#"$1"/}: $line (reaches from $folder into $included)"
      status=1
    done < <(grep -E '^#include "[^/"]+/' "$file" || true)
    if [[ " $engine " == *" $folder "* ]] && grep -qE '^#include <Q' "$file"; then
      echo "${file#"$1"/}: includes Qt, which the engine and the command line never use"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "1 passed, 0 failed"
exit $status
