#!/usr/bin/env bash
# Builds VELTA (the release preset) and runs one prediction from the sample element file in a
# scratch folder, answering the station prompts with 45 N, 75 W, then shows the two report
# files. The scratch folder goes when the script ends, however it ends. The Debian packages
# the build needs are installed first when run as root; otherwise their apt-get line is
# printed and nothing is built.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
. tools/debian-packages.sh
mapfile -t need < <(missing_build_packages)
install_or_stop "${need[@]}"

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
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
