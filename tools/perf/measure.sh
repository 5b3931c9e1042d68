#!/usr/bin/env bash
# Whole-process speed of VELTA and NODEFIT against the floor, a C++ program built the same
# way that only starts and exits; instruction counts of the same runs; the in-process
# benchmarks.
#
#   tools/perf/measure.sh [BUILD-DIR]      (default: build/perf, the perf preset's folder)
#
# RUNS (default 1000) sets the runs per command; SCRATCH_PARENT (default TMPDIR, or /tmp)
# the folder in which the runs read and write their files, for instance /dev/shm to take
# the disk out of the figures. Needs cmake, g++, libbenchmark-dev, hyperfine, valgrind, time
# and python3.
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m -- "${1:-$top/build/perf}")
runs=${RUNS:-1000}
for tool in cmake hyperfine valgrind callgrind_annotate python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "measure.sh: $tool is not installed" >&2; exit 2; }
done

echo "== build ($build, the perf preset)"
(cd "$top" && cmake --preset perf -B "$build" >/dev/null)
cmake --build "$build" -j "$(nproc)" --target VELTA NODEFIT perf_floor perf_feed \
  perf_floor_libm perf_floor_iostream perf_velta_static velta_bench \
  >/dev/null
velta=$build/predictor/VELTA
nodefit=$build/derivation/NODEFIT
floor=$build/bench/perf_floor
feed=$build/bench/perf_feed
bench=$build/bench

scratch=$(mktemp -d "${SCRATCH_PARENT:-${TMPDIR:-/tmp}}/velta-perf.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# Elements from yesterday's crossing (the usual case), and from 1 January, which makes
# the search catch up to today orbit by orbit (about 5,200 orbits at the end of a year).
with_date() {  # with_date MONTH DAY: the sample element file, its reference crossing moved
  awk -v month="$1" -v day="$2" 'NR == 4 { printf "%5d  Month\r\n", month; next }
    NR == 5 { printf "%5d  Day\r\n", day; next } { print }' "$top/examples/F8.DAT"
}
with_date "$(date -d yesterday +%-m)" "$(date -d yesterday +%-d)" >F8.DAT
with_date 1 1 >OLD.DAT
printf '45\n-75\n' >velta.typed
# A full dialogue for N11, a block of the sample watch list, then the end.
cp "$top/examples/WATCH.DAT" .
printf '%s\n' n11 31298 62.40 E 2025 3 22 14 20 31312 65.10 e 2025 3 23 14 9 '' >nodefit.typed

for check in "$velta F8" "$velta OLD"; do
  $check <velta.typed >/dev/null || { echo "measure.sh: $check failed" >&2; exit 1; }
done
"$nodefit" <nodefit.typed >/dev/null || { echo "measure.sh: NODEFIT failed" >&2; exit 1; }
rows_fresh=$("$velta" F8 <velta.typed >/dev/null && grep -c ' F8 ' F8VELTA.TMP || true)

# Times each NAME=COMMAND pair (hyperfine, no shell; feed gives the answers) and tables the
# medians: "less feed" takes feed's own start-up out, "ratio" sets that over the floor's.
time_runs() {  # time_runs JSON NAME COMMAND [NAME COMMAND...]
  local json=$1 arguments=()
  shift
  while [ $# -gt 0 ]; do
    arguments+=(-n "$1" "$2")
    shift 2
  done
  # -i: the usage line ends with status 2; every other command is checked above.
  hyperfine -N -i --style basic --warmup 100 --runs "$runs" --export-json "$json" \
    -n feed "$feed velta.typed" -n floor "$feed velta.typed $floor" "${arguments[@]}" \
    >>hyperfine.txt 2>&1
  python3 - "$json" <<'EOF_PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
feed = results["feed"]["median"]
floor = results["floor"]["median"]
print(f"{'command':34} {'median':>9} {'mean':>9} {'less feed':>10} {'ratio':>6} {'with feed':>10}")
for name, r in results.items():
    net = r["median"] - feed
    line = f"{name:34} {r['median']*1e3:7.3f}ms {r['mean']*1e3:7.3f}ms {net*1e3:8.3f}ms"
    if name != "feed":
        line += f" {net / (floor - feed):6.2f} {r['median'] / floor:10.2f}"
    print(line)
EOF_PY
}

echo "== whole runs: $runs each, scratch on $(df -T . | awk 'NR == 2 { print $2 }')"
time_runs whole.json \
  "VELTA, fresh elements" "$feed velta.typed $velta F8" \
  "VELTA, elements of 1 January" "$feed velta.typed $velta OLD" \
  "NODEFIT, one satellite" "$feed nodefit.typed $nodefit"
echo "(rows listed from the fresh elements: $rows_fresh)"

echo "== the parts of a start"
time_runs parts.json \
  "floor with the math library" "$feed velta.typed $bench/perf_floor_libm" \
  "floor with the standard streams" "$feed velta.typed $bench/perf_floor_iostream" \
  "VELTA, usage line only" "$feed velta.typed $velta" \
  "VELTA, fresh elements" "$feed velta.typed $velta F8" \
  "VELTA linked wholly statically" "$feed velta.typed $bench/perf_velta_static F8"

echo "== instructions (valgrind --tool=callgrind) and page faults (first touches), one run each"
instructions() {  # instructions NAME INPUT PROGRAM...
  local name=$1 input=$2
  shift 2
  valgrind --tool=callgrind --callgrind-out-file="$scratch/$name.callgrind" "$@" \
    <"$input" >/dev/null 2>"$scratch/$name.valgrind" || true  # the usage line ends with 2
  sed -n 's/^totals: *//p' "$scratch/$name.callgrind"
}
floor_ir=$(instructions floor velta.typed "$floor")
run=0
printf '%-34s %12s %6s %7s\n' command instructions ratio faults
for entry in "floor|velta.typed|$floor" \
  "floor with the math library|velta.typed|$bench/perf_floor_libm" \
  "floor with the standard streams|velta.typed|$bench/perf_floor_iostream" \
  "VELTA, usage line only|velta.typed|$velta" \
  "VELTA, fresh elements|velta.typed|$velta F8" \
  "VELTA, elements of 1 January|velta.typed|$velta OLD" \
  "VELTA linked wholly statically|velta.typed|$bench/perf_velta_static F8" \
  "NODEFIT, one satellite|nodefit.typed|$nodefit"; do
  IFS='|' read -r name input program <<<"$entry"
  run=$((run + 1))
  # shellcheck disable=SC2086  # the program and its argument
  ir=$(instructions "run$run" "$input" $program)
  # shellcheck disable=SC2086
  faults=$( (/usr/bin/time -f %R $program <"$input" 2>&1 >/dev/null || true) | tail -1)
  printf '%-34s %12s %6.2f %7s\n' "$name" "$ir" "$(python3 -c "print($ir / $floor_ir)")" "$faults"
done
echo "-- where VELTA's instructions go (fresh elements; each function's own, top 15)"
valgrind --tool=callgrind --callgrind-out-file="$scratch/velta.callgrind" "$velta" F8 \
  <velta.typed >/dev/null 2>/dev/null
callgrind_annotate "$scratch/velta.callgrind" 2>/dev/null |
  sed -n '/file:function/,$p' | sed -n '3,17p' | cut -c1-110

echo "== in-process benchmarks (Google Benchmark)"
"$build/bench/velta_bench" 2>&1 | sed -n '/^Benchmark/,$p;/^---/d'
