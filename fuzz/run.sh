#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang++, libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs one of them for a number of seconds from its seeds.
#
#   fuzz/run.sh TARGET SECONDS        e.g. fuzz/run.sh velta_run_fuzz 3600
#   fuzz/run.sh                       lists the targets
#
# The targets are the ones fuzz/CMakeLists.txt adds; the build lists them in
# build/fuzz/fuzz/targets. The seeds are fuzz/corpus/TARGET, assembled by fuzz/seeds.sh
# into build/fuzz/seeds/TARGET; new inputs go to build/fuzz/corpus/TARGET; a failing input
# is kept in build/fuzz/findings/TARGET, and nothing else is, and the script exits non-zero.
# FUZZ_RUNS=N stops after N executions instead; FUZZ_JOBS=N runs N processes side by side,
# each writing its log to build/fuzz/logs/TARGET/fuzz-I.log; FUZZ_REBUILD=0 runs what is
# already built.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/fuzz"
target=${1:-}
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

if [ ! -f "$build/fuzz/targets" ] || [ "${FUZZ_REBUILD:-1}" = 1 ]; then
  (cd "$top" && cmake --preset fuzz >/dev/null)
fi
if [ -z "$target" ] || ! grep -qx -- "$target" "$build/fuzz/targets"; then
  [ -z "$target" ] || echo "fuzz/run.sh: no fuzz target $target" >&2
  echo "usage: fuzz/run.sh TARGET SECONDS, with TARGET one of:" >&2
  sed 's/^/  /' "$build/fuzz/targets" >&2
  exit 2
fi
seconds=${2:?usage: fuzz/run.sh TARGET SECONDS}
if [ ! -x "$build/fuzz/$target" ] || [ "${FUZZ_REBUILD:-1}" = 1 ]; then
  (cd "$top" && cmake --build --preset fuzz --target "$target" >/dev/null)
fi

corpus="$build/corpus/$target"
findings="$build/findings/$target"
seeds="$build/seeds/$target"
logs="$build/logs/$target"
mkdir -p "$corpus" "$findings" "$logs"
rm -rf "$seeds"
"$top/fuzz/seeds.sh" "$target" "$seeds"
limits=(-max_total_time="$seconds")
[ -n "${FUZZ_RUNS:-}" ] && limits=(-runs="$FUZZ_RUNS")
jobs=()
[ -n "${FUZZ_JOBS:-}" ] && jobs=(-jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS")

# -timeout catches a run that does not end; -rss_limit_mb one that grows without end.
# libFuzzer writes the logs of -jobs into the folder it runs in: the logs folder, so that
# the findings folder holds failing inputs alone.
cd "$logs"
exec "$build/fuzz/$target" "${limits[@]}" "${jobs[@]}" -timeout=10 -rss_limit_mb=2048 \
  -max_len=8192 -print_final_stats=1 -artifact_prefix="$findings/" \
  "$corpus" "$seeds"
