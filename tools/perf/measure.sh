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
# and python3: the Debian packages of those that are missing are installed first when run as
# root; otherwise their apt-get line is printed and nothing is measured.
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m -- "${1:-$top/build/perf}")
runs=${RUNS:-1000}
. "$top/tools/debian-packages.sh"
mapfile -t need < <(missing_build_packages)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v callgrind_annotate >/dev/null || need+=(valgrind)  # valgrind comes with it
[ -x /usr/bin/time ] || need+=(time)
command -v python3 >/dev/null || need+=(python3)
install_or_stop "${need[@]}"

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

# VELTA's window is the three days around the clock's time taken to the nearest day: from
# yesterday before noon, from today after it. The element files are dated back from the
# window's first day, so that every run of the script, whatever the day or the hour, makes
# the same search: the day before it (the usual case: 49 orbits, a day of catch-up, then the
# window) and 180 days before it (about 2,600 orbits of catch-up, orbit by orbit).
with_date() {  # with_date MONTH DAY: the sample element file, its reference crossing moved
  awk -v month="$1" -v day="$2" 'NR == 4 { printf "%5d  Month\r\n", month; next }
    NR == 5 { printf "%5d  Day\r\n", day; next } { print }' "$top/examples/F8.DAT"
}
window_start=0  # days from the window's first day to today
[ $((10#$(date +%H))) -ge 12 ] || window_start=1
before_window() {  # before_window N: the month and day N days before the window's first day
  date -d "$(date +%F) 12:00 $((window_start + $1)) days ago" '+%-m %-d'
}
# shellcheck disable=SC2046  # month and day, two words
with_date $(before_window 1) >F8.DAT
# shellcheck disable=SC2046
with_date $(before_window 180) >OLD.DAT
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
  "VELTA, elements 180 days older" "$feed velta.typed $velta OLD" \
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
  "VELTA, elements 180 days older|velta.typed|$velta OLD" \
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

echo "-- VELTA's instructions above the floor's, by phase of the process (inclusive counts)"
for name in floor velta; do
  callgrind_annotate --tree=calling --inclusive=yes --threshold=100 "$scratch/$name.callgrind" \
    >"$scratch/$name.tree" 2>/dev/null
done
python3 - "$scratch/floor.tree" "$scratch/velta.tree" <<'EOF_PY'
import re, sys

def load(path):
    """Each function's inclusive count and its callees' counts, by the function's name."""
    total, own, calls, current = 0, {}, {}, None
    for line in open(path):
        m = re.match(r"\s*([\d,]+) \(\s*[\d.]+%\)\s+([*>])\s+\S*?:(.*?) (?:\(\d+x\) )?\[", line)
        if not m:
            m2 = re.match(r"\s*([\d,]+) \(100.0%\)\s+PROGRAM TOTALS", line)
            if m2:
                total = int(m2.group(1).replace(",", ""))
            continue
        count, kind, name = int(m.group(1).replace(",", "")), m.group(2), m.group(3)
        name = name.split("(")[0] if not name.startswith("(") else name
        if kind == "*":
            current = name
            own[name] = max(own.get(name, 0), count)
            calls.setdefault(name, [])
        elif current is not None:
            calls[current].append((name, count))
    return total, own, calls

floor, velta = load(sys.argv[1]), load(sys.argv[2])
def count(run, name):
    return run[1].get(name, 0)

def parts(run):
    loader = count(run, "_dl_start")
    relocation = count(run, "_dl_relocate_object")
    mapping = count(run, "_dl_map_object_deps")
    start = count(run, "__libc_start_main@@GLIBC_2.34")
    main = count(run, "main")
    leave = count(run, "exit")
    streams = count(run, "std::ios_base::Init::Init")
    rows = [
        ("dynamic loader: relocations and symbol binding", relocation),
        ("dynamic loader: finding and mapping the shared libraries", mapping),
        ("dynamic loader: the rest (tunables, TLS, start-up)", loader - relocation - mapping),
        ("the standard streams' start (std::ios_base::Init)", streams),
        ("C library start and static constructors, less the above", start - main - leave - streams),
        ("exit: handlers and flushing", leave),
    ]
    callees = dict(run[2].get("main", []))
    run_function = max(callees, key=callees.get) if callees else None
    inner = dict(run[2].get(run_function, [])) if run_function else {}
    for name, n in sorted(inner.items(), key=lambda kv: -kv[1]):
        if n >= 1000:
            rows.append((f"main: {run_function} > {name}", n))
    rest_inner = (callees.get(run_function, 0) - sum(n for n in inner.values() if n >= 1000)
                  if run_function else 0)
    rows.append((f"main: {run_function} > the rest", rest_inner))
    for name, n in sorted(callees.items(), key=lambda kv: -kv[1]):
        if name != run_function and n >= 1000:
            rows.append((f"main > {name}", n))
    rows.append(("main: the rest", main - sum(n for k, n in callees.items()
                                              if k == run_function or n >= 1000)))
    return rows

f, v = dict(parts(floor)), parts(velta)
print(f"{'part':64} {'floor':>9} {'VELTA':>9} {'above':>9}")
for name, n in v:
    print(f"{name[:64]:64} {f.get(name, 0):9,} {n:9,} {n - f.get(name, 0):9,}")
rest_f = floor[0] - sum(f.values())
rest_v = velta[0] - sum(n for _, n in v)
print(f"{'outside these (before the loader is counted, and so on)':64} {rest_f:9,} {rest_v:9,} {rest_v - rest_f:9,}")
print(f"{'whole run':64} {floor[0]:9,} {velta[0]:9,} {velta[0] - floor[0]:9,}"
      f"   ratio {velta[0] / floor[0]:.2f}")
EOF_PY

echo "== in-process benchmarks (Google Benchmark)"
"$build/bench/velta_bench" 2>&1 | sed -n '/^Benchmark/,$p;/^---/d'
