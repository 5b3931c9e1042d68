#!/usr/bin/env bash
# Builds VELTA and runs one prediction from the sample element file in a scratch folder,
# answering the station prompts with 45 N, 75 W, then shows the two report files.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" -j "$(nproc)" --target VELTA >/dev/null
scratch=$(mktemp -d)
cp "$top/examples/F8.DAT" "$scratch/"
cd "$scratch"
printf '45\n-75\n' | "$top/build/predictor/VELTA" F8
echo
echo "--- $scratch/VELTA.OUT"
cat VELTA.OUT
echo "--- $scratch/F8VELTA.TMP"
cat F8VELTA.TMP
