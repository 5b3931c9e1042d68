#!/usr/bin/env bash
# Line and region coverage that the fuzz corpora reach in the programs' own code: builds the
# targets with clang's source-based coverage, replays each target's corpus (the seeds and
# what fuzz/run.sh has added in build-fuzz/corpus) and prints llvm-cov's report.
#
#   fuzz/coverage.sh [TARGET...]       all targets when none is named
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-fuzz/coverage"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(number_read_fuzz line_read_fuzz element_roundtrip_fuzz
  velta_run_fuzz nodefit_run_fuzz watch_update_fuzz)
llvm_bin=$(dirname "$(readlink -f "$(command -v clang++)")")

flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S "$top" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DENABLE_FUZZING=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null

profiles=()
objects=()
for target in "${targets[@]}"; do
  corpora=("$top/fuzz/corpus/$target")
  [ -d "$top/build-fuzz/corpus/$target" ] && corpora+=("$top/build-fuzz/corpus/$target")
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
