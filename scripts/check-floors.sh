#!/usr/bin/env bash
# Checks that every #include "<folder>/..." under a source tree (default:
# the repository's src/) goes only to a folder its own folder may include.
# Prints one line per include that runs up or sideways and fails if any did.
#
# The native floors, ground up. A folder may include itself and the folders
# on its right; nothing else.
#
#   contract   contract
#   platform   platform contract
#   store      store contract platform
#   review     review   contract platform store
#   wordbook   wordbook contract platform store
#   backup     backup   contract platform store
#   tts        tts      contract platform store
#   ai         ai       contract platform store
#   lib        lib      contract platform store review wordbook backup tts ai
#   cmd        cmd      lib contract platform store review wordbook backup tts ai
#   shell      shell    lib contract platform store review wordbook backup tts ai
#
# Tests (<folder>/tests/) may include what their folder may, and lib, to run
# calls through the real dispatch. A folder missing from the table is an
# error: a new folder gets its row here first.
set -euo pipefail

src="${1:-$(cd "$(dirname "$0")/.." && pwd)/src}"
modules="contract platform store"
app="contract platform store review wordbook backup tts ai"
declare -A may=(
  [contract]="contract"
  [platform]="platform contract"
  [store]="store contract platform"
  [review]="review $modules"
  [wordbook]="wordbook $modules"
  [backup]="backup $modules"
  [tts]="tts $modules"
  [ai]="ai $modules"
  [lib]="lib $app"
  [cmd]="cmd lib $app"
  [shell]="shell lib $app"
)

bad=0
while IFS= read -r -d '' file; do
  rel="${file#"$src"/}"
  folder="${rel%%/*}"
  if [[ -z "${may[$folder]:-}" ]]; then
    echo "$rel: the folder $folder has no row in the floors table"
    bad=1
  fi
done < <(find "$src" -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.cpp.in' \) -print0 | sort -z)

while IFS= read -r hit; do
  rel="${hit#"$src"/}"
  file="${rel%%:*}"
  rest="${rel#*:}"
  line_no="${rest%%:*}"
  line="${rest#*:}"
  folder="${file%%/*}"
  [[ -n "${may[$folder]:-}" ]] || continue  # reported above
  [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
  target="${BASH_REMATCH[1]}"
  [[ "$target" == */* ]] || continue  # beside the including file
  allowed="${may[$folder]}"
  [[ "$file" == "$folder"/tests/* ]] && allowed="$allowed lib"
  if [[ " $allowed " != *" ${target%%/*} "* ]]; then
    echo "$file:$line_no: $folder may not include $target"
    bad=1
  fi
done < <(grep -rn --include='*.h' --include='*.cpp' --include='*.cpp.in' \
           '^[[:space:]]*#[[:space:]]*include' "$src" | LC_ALL=C sort -t: -k1,1 -k2,2n)

if [[ $bad -ne 0 ]]; then
  echo "check-floors: includes above run against the floors (see the table in $0)"
  exit 1
fi
echo "check-floors: every include in $src runs down"
