#!/usr/bin/env bash
# The C++ files of the tree in the layout of .clang-format.
#
#   tools/format.sh           rewrites every tracked .cpp and .h file in place
#   tools/format.sh --check   changes nothing; lists the files not in the layout and fails
#
# clang-format's layout changes between its releases: this is the one Debian 12 ships
# (clang-format 14), installed first when run as root where it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/debian-packages.sh
need=()
command -v clang-format >/dev/null || need+=(clang-format)
install_or_stop "${need[@]}"

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
  unformatted=()
  for file in "${files[@]}"; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
  done
  if [ ${#unformatted[@]} -gt 0 ]; then
    echo "Not in the layout of .clang-format (tools/format.sh rewrites them):"
    printf '  %s\n' "${unformatted[@]}"
    exit 1
  fi
  echo "${#files[@]} C++ files in the layout of .clang-format"
else
  clang-format -i "${files[@]}"
fi
