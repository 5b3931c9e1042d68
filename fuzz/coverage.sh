#!/usr/bin/env bash
# Line and region coverage that the fuzz corpora reach in the programs' own code (common/,
# predictor/ and derivation/; the fuzz targets and the test helpers they share are not
# counted): builds the targets with clang's source-based coverage (the fuzz-coverage
# preset), replays each target's corpus (the seeds and what fuzz/run.sh has added in
# build/fuzz/corpus) and prints llvm-cov's report.
#
#   fuzz/coverage.sh [TARGET...]       every target of fuzz/CMakeLists.txt when none is named
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/fuzz-coverage"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
llvm_bin=$(dirname "$(readlink -f "$(command -v clang++)")")
own=("$top/common" "$top/predictor" "$top/derivation")

(cd "$top" && cmake --preset fuzz-coverage >/dev/null)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets <"$build/fuzz/targets"
cmake --build "$build" --target "${targets[@]}" >/dev/null

profiles=()
objects=()
for target in "${targets[@]}"; do
  rm -rf "$build/seeds/$target"
  "$top/fuzz/seeds.sh" "$target" "$build/seeds/$target"
  corpora=("$build/seeds/$target")
  [ -d "$top/build/fuzz/corpus/$target" ] && corpora+=("$top/build/fuzz/corpus/$target")
  # Each replay starts from no profile, so nothing of an earlier build is counted.
  rm -f "$build/$target.profraw" "$build/$target.profdata"
  LLVM_PROFILE_FILE="$build/$target.profraw" "$build/fuzz/$target" -runs=0 "${corpora[@]}" \
    >"$build/$target.replay.log" 2>&1
  "$llvm_bin/llvm-profdata" merge -sparse "$build/$target.profraw" -o "$build/$target.profdata"
  profiles+=("$build/$target.profdata")
  objects+=(-object "$build/fuzz/$target")
  echo "== $target"
  "$llvm_bin/llvm-cov" report "$build/fuzz/$target" -instr-profile="$build/$target.profdata" \
    "${own[@]}" | tail -1
done
"$llvm_bin/llvm-profdata" merge -sparse "${profiles[@]}" -o "$build/all.profdata"
echo "== all targets together, by file"
together=("$llvm_bin/llvm-cov" report "${objects[@]:1}" -instr-profile="$build/all.profdata")
# The files given as folders come in no order: the rows are sorted by name.
"${together[@]}" "${own[@]}" 2>"$build/all.warnings" | sed "s|$top/||" |
  awk 'NR <= 2 { print; fflush(); next } /^-+$/ { close("sort"); print; next } { print | "sort" }'
# An inline function that one target includes but never calls has an empty record in that
# target (hash 0), which the profile of a target that calls it cannot match: llvm-cov passes
# over the empty record, counts the function from the target that calls it, and says "N
# functions have mismatched data". That line is left out when every mismatch is such a
# record; a record of another hash (a profile from another build) is shown with its name.
if grep -q 'functions have mismatched data' "$build/all.warnings"; then
  real=$("${together[@]}" -dump 2>&1 >/dev/null | grep '^hash-mismatch' |
    grep -v 'with hash = 0x0$' || true)
  if [ -z "$real" ]; then
    sed -i '/functions have mismatched data/d' "$build/all.warnings"
  else
    echo "$real" >>"$build/all.warnings"
  fi
fi
cat "$build/all.warnings" >&2
