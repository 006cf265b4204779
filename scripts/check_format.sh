#!/usr/bin/env bash
# Checks that every C++ file in src/, tests/ and bench/ is as clang-format-14 would write it
# (the .clang-format at the top). Prints each file that is not, and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh clang-format-14
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' \
  'bench/*.h')
bad=()
for f in "${files[@]}"; do
  clang-format-14 --dry-run -Werror "$f" > /dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  for f in "${bad[@]}"; do echo "format: $f is not formatted (clang-format-14 -i $f)" >&2; done
  exit 1
fi
echo "format: ${#files[@]} files as clang-format-14 writes them"
