#!/usr/bin/env bash
# Writes the seeds of one fuzz target into a folder: the inputs in fuzz/corpus/TARGET as
# they are, and each NAME.recipe there assembled into NAME. A recipe builds a seed from the
# project's fixtures, so that the worked example lives in one place: one part a line,
#   file PATH   the bytes of PATH, from the top of the tree
#   text TEXT   TEXT with printf %b escapes (\n, \r, \xHH)
#
#   fuzz/seeds.sh TARGET FOLDER
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: fuzz/seeds.sh TARGET FOLDER}
out=${2:?usage: fuzz/seeds.sh TARGET FOLDER}
mkdir -p "$out"
for seed in "$top/fuzz/corpus/$target"/*; do
  name=$(basename "$seed")
  if [[ $name != *.recipe ]]; then
    cp "$seed" "$out/$name"
    continue
  fi
  while IFS= read -r part || [ -n "$part" ]; do
    case $part in
      "file "*) cat "$top/${part#file }" ;;
      "text "*) printf '%b' "${part#text }" ;;
      *) echo "fuzz/seeds.sh: $seed: a part is 'file PATH' or 'text TEXT': $part" >&2; exit 1 ;;
    esac
  done <"$seed" >"$out/${name%.recipe}"
done
