#!/usr/bin/env bash
# The operator's day, in a scratch folder that goes when the script ends, however it ends:
#
#   bash examples/try.sh            NODEFIT, then VELTA on what it wrote
#   bash examples/try.sh --sample   the README's listing: the sample elements on 16 March 2026
#
# Both programs are built first with the release preset. Without an argument NODEFIT takes the
# two crossings of the sample (orbits 12345 and 12359, at 123.45 W and 118.70 W, 10:05 and
# 09:47 the next morning) dated yesterday and today by this computer's clock, so it derives
# the sample's period, precession and mean motion; the script shows its screen and the
# element file F8.DAT it wrote, then runs VELTA on that file for a station at 45 N, 75 W and
# shows its screen and the two report files: the passes of the three days around today.
#
# With --sample VELTA runs on examples/F8.DAT with its clock held at 16 March 2026, 12:00 UTC
# by libfaketime, and the report files are those the README shows.
#
# The Debian packages needed are installed first when run as root; otherwise their apt-get
# line is printed and nothing is built.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
case ${1:-} in
  "") what=day ;;
  --sample) what=sample ;;
  *) echo "Usage: bash examples/try.sh [--sample]" >&2; exit 2 ;;
esac

. tools/debian-packages.sh
mapfile -t need < <(missing_build_packages)
faketime_lib() { bash "$top/tools/faketime-library.sh" || true; }
[ "$what" = day ] || [ -n "$(faketime_lib)" ] || need+=(libfaketime)
install_or_stop "${need[@]}"

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
velta=$top/build/release/predictor/VELTA
nodefit=$top/build/release/derivation/NODEFIT

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
printf '45\n-75\n' >station.typed

show() {  # show TITLE FILE
  echo
  echo "--- $1"
  cat "$2"
}

if [ "$what" = sample ]; then
  cp "$top/examples/F8.DAT" .
  LD_PRELOAD=$(faketime_lib) FAKETIME='2026-03-16 12:00:00' FAKETIME_DONT_FAKE_MONOTONIC=1 \
    TZ=UTC "$velta" F8 <station.typed >velta.screen
  show "VELTA's report header, VELTA.OUT" VELTA.OUT
  show "VELTA's rows, F8VELTA.TMP" F8VELTA.TMP
  exit 0
fi

# The first crossing yesterday, the second today, by the local clock, as VELTA reads it.
today=$(date +%F)
yesterday=$(date -d "$today 12:00 1 day ago" +%F)
read -r year1 month1 day1 <<<"$(date -d "$yesterday 12:00" '+%Y %-m %-d')"
read -r year2 month2 day2 <<<"$(date -d "$today 12:00" '+%Y %-m %-d')"

cp "$top/examples/WATCH.DAT" .
# Designator, then each crossing: orbit, longitude, E or W, year, month, day, hour, minute;
# the empty answer at the end declines another satellite.
printf '%s\n' f8 \
  12345 123.45 W "$year1" "$month1" "$day1" 10 5 \
  12359 118.70 W "$year2" "$month2" "$day2" 9 47 \
  '' >crossings.typed
echo "=== NODEFIT: the crossings of $yesterday 10:05 and $today 09:47, typed from a file"
"$nodefit" <crossings.typed >nodefit.screen
show "NODEFIT's screen" nodefit.screen
show "the element file it wrote, F8.DAT" F8.DAT

echo
echo "=== VELTA F8, station 45 N, 75 W (answers 45 and -75)"
"$velta" F8 <station.typed >velta.screen
show "VELTA's screen" velta.screen
show "VELTA's report header, VELTA.OUT" VELTA.OUT
show "VELTA's rows, F8VELTA.TMP: the passes of the three days around today" F8VELTA.TMP
