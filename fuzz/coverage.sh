#!/usr/bin/env bash
# Line and region coverage that the fuzz corpora reach in the programs' own code: builds the
# targets with clang's source-based coverage (the fuzz-coverage preset), replays each
# target's corpus (the seeds and what fuzz/run.sh has added in build/fuzz/corpus) and prints
# llvm-cov's report.
#
#   fuzz/coverage.sh [TARGET...]       every target of fuzz/CMakeLists.txt when none is named
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/fuzz-coverage"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
llvm_bin=$(dirname "$(readlink -f "$(command -v clang++)")")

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
  LLVM_PROFILE_FILE="$build/$target.profraw" "$build/fuzz/$target" -runs=0 "${corpora[@]}" \
    >"$build/$target.replay.log" 2>&1
  "$llvm_bin/llvm-profdata" merge -sparse "$build/$target.profraw" -o "$build/$target.profdata"
  profiles+=("$build/$target.profdata")
  objects+=(-object "$build/fuzz/$target")
  echo "== $target"
  "$llvm_bin/llvm-cov" report "$build/fuzz/$target" -instr-profile="$build/$target.profdata" \
    -ignore-filename-regex='(fuzz|usr)/' | tail -1
done
"$llvm_bin/llvm-profdata" merge -sparse "${profiles[@]}" -o "$build/all.profdata"
echo "== all targets together, by file"
"$llvm_bin/llvm-cov" report "${objects[@]:1}" -instr-profile="$build/all.profdata" \
  -ignore-filename-regex='(fuzz|usr)/' | sed "s|$top/||"
