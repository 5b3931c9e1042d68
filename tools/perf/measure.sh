#!/usr/bin/env bash
# Whole-process speed of VELTA and NODEFIT against the floor, a C++ program built the same
# way that only starts and exits; instruction counts of the same runs; the in-process
# benchmarks.
#
#   tools/perf/measure.sh [BUILD-DIR]      (default: build/perf, the perf preset's folder)
#
# RUNS (default 1000) sets the runs per command, made in RUNS / ROUND rounds (rounded down)
# of ROUND runs (default 20): in each round every command of a table runs its ROUND runs in
# turn, the order turned by one each round, so that a burst of load on the machine falls on
# all of them alike and each ratio is taken round by round from runs made side by side.
# SCRATCH_PARENT (default TMPDIR, or /tmp) is the folder in which the runs read and write
# their files, for instance /dev/shm to take the disk out of the figures. Needs cmake, g++,
# libbenchmark-dev, hyperfine, valgrind, time and python3: the Debian packages of those that
# are missing are installed first when run as root; otherwise their apt-get line is printed
# and nothing is measured.
set -euo pipefail

top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m -- "${1:-$top/build/perf}")
runs=${RUNS:-1000}
round=${ROUND:-20}
if [ "$round" -lt 2 ] || [ "$runs" -lt "$round" ]; then
  echo "measure.sh: ROUND ($round) must be at least 2, and RUNS ($runs) at least ROUND" >&2
  exit 2
fi
rounds=$((runs / round))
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

# The programs run in $scratch/run, which holds only their inputs and their own outputs, so
# that the listing of the folder a run makes is the same for every run; the measurements'
# files go to $scratch/out.
scratch=$(mktemp -d "${SCRATCH_PARENT:-${TMPDIR:-/tmp}}/velta-perf.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
out=$scratch/out
mkdir "$scratch/run" "$out"
cd "$scratch/run"
load() {  # load WHEN: the machine's load average, which moves the times
  echo "load average (1, 5, 15 min) $1: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors"
}
load "at the start"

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

# Times feed, the floor and each NAME COMMAND pair (hyperfine, no shell; feed gives the
# answers) in rounds, and tables them: each command's times over all rounds (minimum,
# quartiles, maximum, with feed's start-up in them); "less feed", the median over the rounds
# of the command's median less feed's of the same round; "ratio", the median over the rounds
# of that over the floor's of the same round, with its quartiles over the rounds.
time_runs() {  # time_runs TAG NAME COMMAND [NAME COMMAND...]
  local tag=$1 names=(feed floor) commands=("$feed velta.typed" "$feed velta.typed $floor")
  shift
  while [ $# -gt 0 ]; do
    names+=("$1")
    commands+=("$2")
    shift 2
  done
  local n=${#names[@]} r k i arguments
  for ((r = -1; r < rounds; r++)); do  # round -1 only warms up, 100 runs each
    arguments=()
    for ((k = 0; k < n; k++)); do
      i=$(((k + n + r) % n))
      arguments+=(-n "${names[i]}" "${commands[i]}")
    done
    # -i: the usage line ends with status 2; every other command is checked above.
    if [ "$r" -lt 0 ]; then
      hyperfine -N -i --style basic --runs 100 "${arguments[@]}" >>"$out/hyperfine.txt" 2>&1
    else
      hyperfine -N -i --style basic --warmup 3 --runs "$round" \
        --export-json "$out/$tag.$r.json" "${arguments[@]}" >>"$out/hyperfine.txt" 2>&1
    fi
  done
  python3 - "$out/$tag" "$rounds" "${names[@]}" <<'EOF_PY'
import json, statistics, sys
prefix, rounds, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
times = {name: [] for name in names}
medians = {name: [] for name in names}  # of each round
for r in range(rounds):
    for result in json.load(open(f"{prefix}.{r}.json"))["results"]:
        times[result["command"]] += result["times"]
        medians[result["command"]].append(statistics.median(result["times"]))

def quartiles(values):
    q = statistics.quantiles(values, n=4, method="inclusive")
    return min(values), q[0], q[1], q[2], max(values)

print(f"{'command':34} {'min':>6} {'q1':>6} {'median':>6} {'q3':>6} {'max':>6} (ms) "
      f"{'less feed':>9} {'ratio':>5} {'ratio q1-q3':>11}")
floor = [f - d for f, d in zip(medians["floor"], medians["feed"])]
for name in names:
    spread = " ".join(f"{t * 1e3:6.3f}" for t in quartiles(times[name]))
    line = f"{name:34} {spread}     "
    if name != "feed":
        net = [m - d for m, d in zip(medians[name], medians["feed"])]
        ratios = [x / f for x, f in zip(net, floor)]
        ratio = quartiles(ratios) if rounds > 1 else ratios * 5
        line += (f"{statistics.median(net) * 1e3:7.3f}ms {ratio[2]:5.2f} "
                 f"{ratio[1]:5.2f}-{ratio[3]:.2f}")
    print(line)
EOF_PY
}

echo "== whole runs: $((rounds * round)) each in $rounds rounds of $round," \
  "scratch on $(df -T . | awk 'NR == 2 { print $2 }')"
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
load "after the times"

echo "== instructions (valgrind --tool=callgrind) and page faults (first touches), one run each"
instructions() {  # instructions NAME INPUT PROGRAM...
  local name=$1 input=$2
  shift 2
  valgrind --tool=callgrind --callgrind-out-file="$out/$name.callgrind" "$@" \
    <"$input" >/dev/null 2>"$out/$name.valgrind" || true  # the usage line ends with 2
  sed -n 's/^totals: *//p' "$out/$name.callgrind"
}
floor_ir=
printf '%-34s %12s %6s %7s\n' command instructions ratio faults
for entry in "floor|floor|velta.typed|$floor" \
  "floor_libm|floor with the math library|velta.typed|$bench/perf_floor_libm" \
  "floor_iostream|floor with the standard streams|velta.typed|$bench/perf_floor_iostream" \
  "usage|VELTA, usage line only|velta.typed|$velta" \
  "velta|VELTA, fresh elements|velta.typed|$velta F8" \
  "old|VELTA, elements 180 days older|velta.typed|$velta OLD" \
  "static|VELTA linked wholly statically|velta.typed|$bench/perf_velta_static F8" \
  "nodefit|NODEFIT, one satellite|nodefit.typed|$nodefit"; do
  IFS='|' read -r key name input program <<<"$entry"
  # shellcheck disable=SC2086  # the program and its argument
  ir=$(instructions "$key" "$input" $program)
  floor_ir=${floor_ir:-$ir}
  # shellcheck disable=SC2086
  faults=$( (/usr/bin/time -f %R $program <"$input" 2>&1 >/dev/null || true) | tail -1)
  printf '%-34s %12s %6.2f %7s\n' "$name" "$ir" "$(python3 -c "print($ir / $floor_ir)")" "$faults"
done
echo "(VELTA, fresh elements, once more: $(instructions again velta.typed "$velta" F8))"
echo "-- where VELTA's instructions go (fresh elements, the run above; each function's own, top 15)"
callgrind_annotate "$out/velta.callgrind" 2>/dev/null |
  sed -n '/file:function/,$p' | sed -n '3,17p' | cut -c1-110

echo "-- VELTA's instructions above the floor's, by phase of the process (inclusive counts)"
for name in floor velta; do
  callgrind_annotate --tree=calling --inclusive=yes --threshold=100 "$out/$name.callgrind" \
    >"$out/$name.tree" 2>/dev/null
done
python3 - "$out/floor.tree" "$out/velta.tree" <<'EOF_PY'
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
load "at the end"
