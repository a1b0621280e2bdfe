#!/usr/bin/env bash
# Fails, naming the places, when clang-format would change any C++ file of the repository.
#   tools/check-format.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-missing.sh clang-format git

report=$(mktemp)
trap 'rm -f "$report"' EXIT
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${sources[@]}" 2>"$report"; then
  grep -o '^[^:]*:[0-9]*' "$report" | sort -u
  echo "clang-format would change the places above: run clang-format -i on those files"
  exit 1
fi
echo "clang-format: ${#sources[@]} files as formatted"
