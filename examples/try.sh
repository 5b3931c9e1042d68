#!/usr/bin/env bash
# The operator's day, in a scratch folder that goes when the script ends, however it ends:
#
#   bash examples/try.sh            NODEFIT, then VELTA on what it wrote
#   bash examples/try.sh --sample   the README's listing: the sample elements on 16 March 2026
#
# Both programs are built first with the release preset. Without an argument NODEFIT takes the
# two crossings of the sample (orbits 12345 and 12359, at 123.45 W and 118.70 W, 10:05 and
# 09:47 the next morning) dated two days ago and yesterday by this computer's clock, so both
# lie before it whatever the hour and it derives the sample's period, precession and mean
# motion; the script shows its screen as a terminal would, each answer behind its prompt,
# the element file F8.DAT it wrote and the F8 block of the watch list it updated, then runs
# VELTA on that file for a station at 45 N, 75 W and shows its screen the same way and the
# two report files: the passes of the three days around today. Then the day with a published
# element set: NODEFIT --tle takes NOAA 19's from examples/weather.tle, the study's sets of
# June 2024, with the clock of both programs held at 18 June 2024, 12:00 UTC by libfaketime
# (a day after the sets' epochs, as when they were fetched), and VELTA lists its passes.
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
[ -n "$(faketime_lib)" ] || need+=(libfaketime)
install_or_stop "${need[@]}"

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --preset release >/dev/null
cmake --build --preset release >/dev/null
velta=$top/build/release/predictor/VELTA
nodefit=$top/build/release/derivation/NODEFIT

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# A dialogue is its prompts, each with the answer typed to it, in the order they are asked.
# The answers come from a file, which nothing echoes; a terminal would show each one behind
# its prompt, with the line end of the Enter key.
station=('Enter latitude (0 to 90, North = positive):  ' 45
  'Enter longitude (0 to 180, East = positive):  ' -75)

type_answers() {  # type_answers FILE PROMPT ANSWER...
  local file=$1
  shift
  : >"$file"
  while [ $# -ge 2 ]; do
    printf '%s\n' "$2" >>"$file"
    shift 2
  done
}

show() {  # show TITLE FILE
  echo
  echo "--- $1"
  cat "$2"
}

# Shows SCREEN with each answer put back behind its prompt. A prompt the screen does not
# show leaves the rest of the screen as it came, and says so.
show_dialogue() {  # show_dialogue TITLE SCREEN PROMPT ANSWER...
  local title=$1 rest prompt
  rest=$(cat "$2" && echo x)
  rest=${rest%x}
  shift 2
  echo
  echo "--- $title"
  while [ $# -ge 2 ]; do
    prompt=$1
    if [[ $rest != *"$prompt"* ]]; then
      echo "try.sh: the screen has no prompt \"${prompt%$'\n'}\"; the answers from it on are not shown" >&2
      break
    fi
    printf '%s%s%s\n' "${rest%%"$prompt"*}" "$prompt" "$2"
    rest=${rest#*"$prompt"}
    shift 2
  done
  printf '%s' "$rest"
}

if [ "$what" = sample ]; then
  cp "$top/examples/F8.DAT" .
  type_answers station.typed "${station[@]}"
  LD_PRELOAD=$(faketime_lib) FAKETIME='2026-03-16 12:00:00' FAKETIME_DONT_FAKE_MONOTONIC=1 \
    TZ=UTC "$velta" F8 <station.typed >velta.screen
  show "VELTA's report header, VELTA.OUT" VELTA.OUT
  show "VELTA's rows, F8VELTA.TMP" F8VELTA.TMP
  exit 0
fi

# The first crossing two days ago, the second yesterday, by the local clock as VELTA reads
# it: both have happened, whatever the hour, and today's passes are in VELTA's window.
today=$(date +%F)
first=$(date -d "$today 12:00 2 days ago" +%F)
second=$(date -d "$today 12:00 1 day ago" +%F)
read -r year1 month1 day1 <<<"$(date -d "$first 12:00" '+%Y %-m %-d')"
read -r year2 month2 day2 <<<"$(date -d "$second 12:00" '+%Y %-m %-d')"

# The designator, then each crossing's eight answers; the empty answer at the end declines
# another satellite.
nodefit_dialogue=('Enter Satellite Designator: F8, F9, F10, or N11: '$'\n' f8)
crossing() {  # crossing ORBIT LONGITUDE E-OR-W YEAR MONTH DAY HOUR MINUTE
  local prompt
  for prompt in 'Enter orbit #:  ' 'Enter long:     ' 'E or W:         ' \
    'Enter Year [YYYY]:    ' 'Enter month:    ' 'Enter day:      ' 'Enter hour:     ' \
    'Enter minutes:  '; do
    nodefit_dialogue+=("$prompt" "$1")
    shift
  done
}
crossing 12345 123.45 W "$year1" "$month1" "$day1" 10 5
crossing 12359 118.70 W "$year2" "$month2" "$day2" 9 47
nodefit_dialogue+=('Process another satellite? (Y) or (RETURN) to EXIT '$'\n' '')

cp "$top/examples/WATCH.DAT" .
type_answers crossings.typed "${nodefit_dialogue[@]}"
echo "=== NODEFIT F8, the crossings typed from a file: orbit 12345 at 123.45 W on $first"
echo "    at 10:05, then orbit 12359 at 118.70 W on $second at 09:47"
"$nodefit" <crossings.typed >nodefit.screen
show_dialogue "NODEFIT's screen" nodefit.screen "${nodefit_dialogue[@]}"
show "the element file it wrote, F8.DAT" F8.DAT
# The designator line and the four value lines after it.
awk '/^F8 *\r?$/ { n = 5 } n-- > 0' WATCH.DAT >watch.block
show "the F8 block of the watch list it updated, WATCH.DAT: the first crossing's orbit, its
    longitude counted East-positive, its day of the year and time, and the mean motion" \
  watch.block

echo
echo "=== VELTA F8, for a station at 45 N, 75 W"
type_answers station.typed "${station[@]}"
"$velta" F8 <station.typed >velta.screen
show_dialogue "VELTA's screen" velta.screen "${station[@]}"
show "VELTA's report header, VELTA.OUT" VELTA.OUT
show "VELTA's rows, F8VELTA.TMP: the passes of the three days around today" F8VELTA.TMP

# The published set's day, under a clock held a day after the sets' epochs.
tle_clock='2024-06-18 12:00:00'
faked() { LD_PRELOAD=$(faketime_lib) FAKETIME=$tle_clock FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC "$@"; }
cp "$top/examples/weather.tle" .
echo
echo "=== NODEFIT --tle weather.tle N19 'NOAA 19', the clock held at $tle_clock UTC by"
echo "    libfaketime: a day after the epochs of the sets in examples/weather.tle"
faked "$nodefit" --tle weather.tle N19 'NOAA 19' >tle.screen
show "NODEFIT's screen" tle.screen
show "the element file it wrote, N19.DAT" N19.DAT
echo
echo "=== VELTA N19, for the same station, the clock held at $tle_clock UTC"
faked "$velta" N19 <station.typed >velta.screen
show "VELTA's rows, N19VELTA.TMP: the passes of its three days from 18 June 2024, in UTC" N19VELTA.TMP
