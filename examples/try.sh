#!/usr/bin/env bash
# Builds VELTA (the release preset) and runs one prediction from the sample element file in a
# scratch folder, answering the station prompts with 45 N, 75 W, then shows the two report
# files. The scratch folder goes when the script ends.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cd "$top"
cmake --preset release >/dev/null
cmake --build --preset release --target VELTA >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$top/examples/F8.DAT" "$scratch/"
cd "$scratch"
printf '45\n-75\n' | "$top/build/release/predictor/VELTA" F8
echo
echo "--- VELTA.OUT"
cat VELTA.OUT
echo "--- F8VELTA.TMP"
cat F8VELTA.TMP
