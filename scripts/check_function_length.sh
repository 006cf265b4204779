#!/usr/bin/env bash
# Lists every function in src/ longer than 100 lines (from its opening line to its closing
# brace at the first column) and fails when one is not in the list of scene-data builders
# below, which only list parts and may run long.
set -euo pipefail
cd "$(dirname "$0")/.."
limit=100
# "file:function" of the builders that only list parts.
allowed=(
)
report=$(git ls-files 'src/*.cpp' | xargs awk -v limit="$limit" '
    FNR == 1 { inside = 0; pending = 0 }
    # A definition opens at the first column (a signature may run over several lines).
    !inside && !pending && /^[A-Za-z_]/ && !/^(namespace|class|struct|enum|union|extern|using|template|static_assert)/ && !/=/ && !/;[ ]*$/ {
        pending = FNR; head = $0
    }
    !inside && pending && /;[ ]*$/ { pending = 0; next }
    !inside && pending && /[{][ ]*$/ { inside = 1; start = pending; pending = 0; next }
    inside && /^}/ {
        inside = 0
        n = FNR - start + 1
        if (n > limit) {
            name = head; sub(/[(].*/, "", name); sub(/.*[ *&]/, "", name)
            print FILENAME ":" name " " n
        }
    }')
status=0
while read -r where lines; do
  [ -n "$where" ] || continue
  ok=0
  for a in "${allowed[@]}"; do [ "$a" = "$where" ] && ok=1; done
  if [ $ok -eq 1 ]; then
    echo "functions: $where is $lines lines (a scene-data builder)"
  else
    echo "functions: $where is $lines lines, over $limit: give its steps names" >&2
    status=1
  fi
done <<< "$report"
[ $status -ne 0 ] || echo "functions: none over $limit lines but the builders listed"
exit $status
