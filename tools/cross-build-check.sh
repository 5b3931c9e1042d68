#!/usr/bin/env bash
# Builds VELTA and NODEFIT with g++ and clang++, each at -O0 and -O2, runs the same fixed
# table of runs with every build (VELTA's clock fixed by libfaketime) and shows that the report
# files, element files, watch lists, screens and exit statuses are byte for byte the same.
#
#   tools/cross-build-check.sh          the presets cross-<compiler>-<level>, in build/cross-*
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
# The clock is libfaketime preloaded, standing still at the run's moment.
faketime_lib=$(bash "$top/tools/faketime-library.sh") ||
  { echo "libfaketime is needed (apt-get install libfaketime)"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
builds=(gcc-O0 gcc-O2 clang-O0 clang-O2)
for build in "${builds[@]}"; do
  (cd "$top" && cmake --preset "cross-$build" >/dev/null)
  cmake --build "$top/build/cross-$build" --target VELTA NODEFIT >/dev/null
done

# The element file of the worked example with one line changed.
f8_with() { sed "s/$1/$2/" "$top/examples/F8.DAT"; }

# One run: NAME PROGRAM CLOCK TYPED, with the folder's files made by the setup function
# NAME_setup, if there is one. VELTA takes F8 as its argument.
run_case() {
  local build=$1 name=$2 program=$3 clock=$4 typed=$5
  local dir="$scratch/$build/$name"
  mkdir -p "$dir/folder"
  if declare -F "setup_$name" >/dev/null; then (cd "$dir/folder" && "setup_$name"); fi
  # @NAME: the answers of the fixture tests/fixtures/NAME
  if [[ $typed == @* ]]; then cp "$top/tests/fixtures/${typed#@}" "$dir/typed"; else printf '%b' "$typed" >"$dir/typed"; fi
  local status=0
  if [ "$program" = VELTA ]; then
    (cd "$dir/folder" && TZ=UTC LD_PRELOAD=$faketime_lib FAKETIME="$clock" FAKETIME_DONT_FAKE_MONOTONIC=1 \
      "$top/build/cross-$build/predictor/VELTA" F8 \
      <"$dir/typed" >"$dir/screen" 2>&1) || status=$?
  else
    (cd "$dir/folder" && "$top/build/cross-$build/derivation/NODEFIT" <"$dir/typed" >"$dir/screen" 2>&1) ||
      status=$?
  fi
  echo "$status" >"$dir/status"
  rm "$dir/typed"
}

setup_north_west() { cp "$top/examples/F8.DAT" .; }
setup_leap_south() { cp "$top/examples/F8.DAT" .; }
setup_meridian() { cp "$top/examples/F8.DAT" .; }
setup_stale_reasked() { cp "$top/examples/F8.DAT" .; }
setup_year_end() { cp "$top/examples/F8.DAT" .; }
setup_one_minute_period() { f8_with '  101.57143  Period' '    1.00000  Period' >F8.DAT; }
setup_long_period() { f8_with '  101.57143  Period' ' 1440.00000  Period' >F8.DAT; }
setup_east_node() { f8_with '  123.45  W' '    5.50  E' >F8.DAT; }
setup_huge_longitude() { cp "$top/examples/F8.DAT" .; }
setup_damaged() { f8_with '   10  Hour' '   24  Hour' >F8.DAT; }
setup_worked() { cp "$top/examples/WATCH.DAT" .; }
setup_two_satellites() { cp "$top/examples/WATCH.DAT" .; }
setup_huge_answers() { cp "$top/examples/WATCH.DAT" .; }
setup_reasked_answers() { cp "$top/examples/WATCH.DAT" .; }
setup_not_in_list() { printf 'LIST\r\nF10 \r\n1\r\n2\r\n3\r\n4\r\n' >WATCH.DAT; }

# name | program | clock | typed answers, or @ and the name of a fixture that holds them
table=(
  "north_west|VELTA|2026-03-16 12:00:00|45\n-75\n"
  "leap_south|VELTA|2028-03-20 06:30:00|-33.94\n18.6\n"
  "meridian|VELTA|2026-03-16 12:00:00|51.5\n-0.5\n"
  "stale_reasked|VELTA|2026-06-01 12:00:00|45 100\n200\n-200\n"
  "year_end|VELTA|2024-12-31 23:59:59|64.8\n-147.7\n"
  "one_minute_period|VELTA|2026-12-31 12:00:00|0\n0\n"
  "long_period|VELTA|2026-03-20 00:00:00|81.17\n180\n"
  "east_node|VELTA|2026-03-16 12:00:00|-81.17\n75\n"
  "huge_longitude|VELTA|2026-03-16 12:00:00|45\n-1e308\n"
  "damaged|VELTA|2026-03-16 12:00:00|45\n-75\n"
  "worked|NODEFIT||@worked.typed"
  "two_satellites|NODEFIT||@two-satellites.typed"
  "huge_answers|NODEFIT||f8\n1\n99999999999999999999\nE\n2025\n2\n29\n23\n59\n32767\n1e-5\nW\n2099\n12\n31\n0\n0\n\n"
  "reasked_answers|NODEFIT||F10\n-32768\n0\nw\n1900\n2100\n1901\n13\n0\n1\n32\n31\n24\n0\n60\n0\n-32767\n360\nE\n1901\n1\n1\n0\n1\n\n"
  "not_in_list|NODEFIT||@worked.typed"
)

for build in "${builds[@]}"; do
  for row in "${table[@]}"; do
    IFS='|' read -r name program clock typed <<<"$row"
    run_case "$build" "$name" "$program" "$clock" "$typed"
  done
done

# Every build against the first one, file by file.
first=${builds[0]}
failed=0
printf '%-18s %-8s %-6s %s\n' RUN PROGRAM STATUS "FILES (sha256 of each, the same in all ${#builds[@]} builds)"
for row in "${table[@]}"; do
  IFS='|' read -r name program _ _ <<<"$row"
  for build in "${builds[@]:1}"; do
    if ! diff -r "$scratch/$first/$name" "$scratch/$build/$name" >/dev/null; then
      echo "DIFFERENT: $name between $first and $build"
      diff -r "$scratch/$first/$name" "$scratch/$build/$name" | head -20 || true
      failed=1
    fi
  done
  files=""
  for f in "$scratch/$first/$name/folder"/* "$scratch/$first/$name/folder"/.[!.]*; do
    [ -e "$f" ] || continue
    files+="$(basename "$f"):$(sha256sum <"$f" | cut -c1-12) "
  done
  printf '%-18s %-8s %-6s %s\n' "$name" "$program" "$(cat "$scratch/$first/$name/status")" "$files"
done
if [ "$failed" = 0 ]; then
  echo "cross-build check: ${#table[@]} runs, byte for byte the same from ${builds[*]}"
else
  echo "cross-build check FAILED"
  exit 1
fi
