#!/usr/bin/env bash
# Builds the fuzz targets (clang++, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs one of them for a number of seconds from its seed corpus.
#
#   fuzz/run.sh TARGET SECONDS        e.g. fuzz/run.sh velta_run_fuzz 3600
#
# Targets: number_read_fuzz line_read_fuzz element_roundtrip_fuzz velta_run_fuzz
#          nodefit_run_fuzz watch_update_fuzz
# New inputs go to build-fuzz/corpus/TARGET (the seeds in fuzz/corpus stay as they are);
# a failing input is kept in build-fuzz/findings/ and the script exits non-zero.
# FUZZ_RUNS=N stops after N executions instead; FUZZ_JOBS=N runs N processes side by side.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: fuzz/run.sh TARGET SECONDS}
seconds=${2:?usage: fuzz/run.sh TARGET SECONDS}
build="$top/build-fuzz"

if [ ! -x "$build/fuzz/$target" ] || [ "${FUZZ_REBUILD:-1}" = 1 ]; then
  cmake -S "$top" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DENABLE_FUZZING=ON \
    -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target "$target" -j "$(nproc)" >/dev/null
fi

corpus="$build/corpus/$target"
findings="$build/findings/$target"
mkdir -p "$corpus" "$findings"
limits=(-max_total_time="$seconds")
[ -n "${FUZZ_RUNS:-}" ] && limits=(-runs="$FUZZ_RUNS")
jobs=()
[ -n "${FUZZ_JOBS:-}" ] && jobs=(-jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS")

# -timeout catches a run that does not end; -rss_limit_mb one that grows without end.
cd "$findings"
exec "$build/fuzz/$target" "${limits[@]}" "${jobs[@]}" -timeout=10 -rss_limit_mb=2048 \
  -max_len=8192 -print_final_stats=1 -artifact_prefix="$findings/" \
  "$corpus" "$top/fuzz/corpus/$target"
