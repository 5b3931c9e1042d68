#!/usr/bin/env bash
# Fails when a header's comment names a function or type the code no longer has: every
# UpperCamelCase name there (two humps or more, as ReadClock or CommitReplace, or any
# capitalised word written as a call, "COSD(", or in backticks) must appear in the code of
# some tracked .cpp or .h file outside its comments, and every source file it names
# (process.h, temporary_registry.cpp) must be a tracked file.
#
#   tools/header-names-check.sh     lists the names not found and fails, or says how many
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t headers < <(git ls-files '*.h')
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
code=$(mktemp)
trap 'rm -f "$code"' EXIT
sed 's|//.*||' "${sources[@]}" >"$code"

mapfile -t names < <(grep -ohE '//.*' "${headers[@]}" |
  grep -oE '\b([A-Z][a-z0-9]+){2,}\b|\b[A-Z][A-Za-z0-9]*\(|`[A-Z][A-Za-z0-9]*`' |
  tr -d '(`' | sort -u)
mapfile -t files < <(grep -ohE '//.*' "${headers[@]}" | grep -oE '\b[a-z_]+\.(cpp|h)\b' | sort -u)
missing=()
for name in "${names[@]}"; do
  grep -qw -- "$name" "$code" || missing+=("$name")
done
for file in "${files[@]}"; do
  printf '%s\n' "${sources[@]}" | grep -qE "(^|/)${file//./\\.}\$" || missing+=("$file")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Named in a header comment but not in the code or its files:"
  for name in "${missing[@]}"; do
    grep -nw -- "$name" "${headers[@]}" | grep '//' | cut -d: -f1,2 | sed "s/^/  $name  /"
  done
  exit 1
fi
echo "${#names[@]} names and ${#files[@]} files in header comments, each in the code"
