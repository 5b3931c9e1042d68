#!/usr/bin/env bash
# Whole-process speed of VELTA and NODEFIT against the floor, a C++ program built the same
# way that only starts and exits; instruction counts of the same runs; the in-process
# benchmarks.
#
#   tools/perf/measure.sh [BUILD-DIR]      (default: build-perf beside this repository's top)
#
# RUNS (default 1000) sets the runs per command; SCRATCH_PARENT (default TMPDIR, or /tmp)
# the folder in which the runs read and write their files, for instance /dev/shm to take
# the disk out of the figures. Needs cmake, g++, libbenchmark-dev, hyperfine, valgrind and
# python3.
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build-perf}
runs=${RUNS:-1000}
for tool in cmake hyperfine valgrind callgrind_annotate python3; do
  command -v "$tool" >/dev/null || { echo "measure.sh: $tool is not installed" >&2; exit 2; }
done

echo "== build ($build, Release)"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_BENCHMARKS=ON \
  -DBUILD_TESTING=OFF >/dev/null
build=$(cd "$build" && pwd)
cmake --build "$build" -j "$(nproc)" --target VELTA NODEFIT perf_floor perf_feed velta_bench \
  >/dev/null
velta=$build/predictor/VELTA
nodefit=$build/derivation/NODEFIT
floor=$build/bench/perf_floor
feed=$build/bench/perf_feed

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

echo "== whole runs: $runs each, scratch on $(df -T . | awk 'NR == 2 { print $2 }') ($scratch)"
# hyperfine runs each command without a shell; feed gives it its answers and execs it.
hyperfine -N --style basic --warmup 100 --runs "$runs" --export-json whole.json \
  -n feed "$feed velta.typed" \
  -n floor "$feed velta.typed $floor" \
  -n "VELTA, fresh elements" "$feed velta.typed $velta F8" \
  -n "VELTA, elements of 1 January" "$feed velta.typed $velta OLD" \
  -n "NODEFIT, one satellite" "$feed nodefit.typed $nodefit" >hyperfine.txt 2>&1
python3 - whole.json <<'EOF'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
feed = results["feed"]["median"]
floor = results["floor"]["median"]
print(f"{'command':32} {'median':>9} {'mean':>9} {'less feed':>10} {'ratio':>6} {'ratio with feed':>16}")
for name, r in results.items():
    net = r["median"] - feed
    line = f"{name:32} {r['median']*1e3:8.3f}ms {r['mean']*1e3:8.3f}ms {net*1e3:9.3f}ms"
    if name != "feed":
        line += f" {net / (floor - feed):6.2f} {r['median'] / floor:16.2f}"
    print(line)
EOF
echo "(ratio: median less feed's own start-up, over the floor's; rows listed: $rows_fresh)"

echo "== instructions (valgrind --tool=callgrind), one run each"
instructions() {  # instructions NAME INPUT PROGRAM...
  local name=$1 input=$2
  shift 2
  valgrind --tool=callgrind --callgrind-out-file="$scratch/$name.callgrind" "$@" \
    <"$input" >/dev/null 2>"$scratch/$name.valgrind"
  sed -n 's/^totals: *//p' "$scratch/$name.callgrind"
}
floor_ir=$(instructions floor velta.typed "$floor")
run=0
printf '%-32s %12s %6s\n' command instructions ratio
for entry in "floor|velta.typed|$floor" "VELTA, fresh elements|velta.typed|$velta F8" \
  "VELTA, elements of 1 January|velta.typed|$velta OLD" \
  "NODEFIT, one satellite|nodefit.typed|$nodefit"; do
  IFS='|' read -r name input program <<<"$entry"
  # shellcheck disable=SC2086  # the program and its argument
  run=$((run + 1))
  ir=$(instructions "run$run" "$input" $program)
  printf '%-32s %12s %6.2f\n' "$name" "$ir" "$(python3 -c "print($ir / $floor_ir)")"
done
echo "-- where VELTA's instructions go (fresh elements, inclusive, top 12)"
valgrind --tool=callgrind --callgrind-out-file="$scratch/velta.callgrind" "$velta" F8 \
  <velta.typed >/dev/null 2>/dev/null
callgrind_annotate --inclusive=yes "$scratch/velta.callgrind" 2>/dev/null |
  sed -n '/file:function/,$p' | sed -n '3,14p' | cut -c1-110

if [ -x /usr/bin/time ]; then
  echo "== page faults of one run (minor faults: each page of memory first touched)"
  for entry in "floor|velta.typed|$floor" "VELTA|velta.typed|$velta F8" \
    "NODEFIT|nodefit.typed|$nodefit"; do
    IFS='|' read -r name input program <<<"$entry"
    # shellcheck disable=SC2086
    /usr/bin/time -f "$name %R" $program <"$input" 2>&1 >/dev/null | tail -1
  done
fi

echo "== in-process benchmarks (Google Benchmark)"
"$build/bench/velta_bench" 2>&1 | sed -n '/^Benchmark/,$p;/^---/d'
