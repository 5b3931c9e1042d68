#!/usr/bin/env bash
# Runs both programs of two commits through the same ordinary runs and compares, byte for
# byte, what an operator meets: the screen, standard error, the exit status and every file
# the run leaves in its folder (names and bytes).
#
#   bash tools/release-compare.sh OLD_COMMIT [NEW_COMMIT]
#
# NEW_COMMIT left out is this work tree as it stands, edits included. Each side is built
# with the release preset in a scratch folder (a commit from git archive), and every case
# runs with each side's programs in a fresh folder of its own, its clock held by
# libfaketime at the case's local time in the case's time zone. Piped cases take their
# answers from a file; terminal cases run on a pseudo-terminal of 24 x 80 through
# tools/release-compare-pty.py, each answer typed once its prompt has shown. The inputs
# (element files, watch lists, answers) are this tree's, the same for both sides.
#
# One line a case: "same" (with what a change made on purpose accounts for, below), the
# first file that differs and the byte offset of the first difference, or the side whose
# run went past its 30 seconds; then "N passed, N failed" alone on a line, and status 1
# when any failed. The scratch folder goes when the script ends, however it ends; with
# RELEASE_COMPARE_KEEP=1 in the environment it stays, and its path is printed, so that a
# difference can be looked at: out/CASE/old and out/CASE/new hold each side's screen,
# standard error, status, file names and files.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "Usage: bash tools/release-compare.sh OLD_COMMIT [NEW_COMMIT]" >&2
  exit 2
fi
faketime=$(bash "$top/tools/faketime-library.sh") || {
  echo "release-compare.sh: libfaketime is not installed (Debian package libfaketime)" >&2
  exit 1
}
command -v python3 >/dev/null || {
  echo "release-compare.sh: the terminal cases need python3 (Debian package python3)" >&2
  exit 1
}
scratch=$(mktemp -d)
if [ -n "${RELEASE_COMPARE_KEEP:-}" ]; then
  trap 'echo "kept: $scratch"' EXIT
else
  trap 'rm -rf "$scratch"' EXIT
fi
trap 'exit 130' INT TERM HUP

# build SIDE COMMIT-OR-EMPTY: the release programs of a commit, or of this work tree.
build() {
  local side=$1 commit=$2 source
  if [ -n "$commit" ]; then
    source=$scratch/$side-source
    mkdir "$source"
    git -C "$top" archive "$commit" | tar -x -C "$source"
  else
    source=$top
  fi
  cmake --preset release -S "$source" -B "$scratch/$side-build" >/dev/null
  cmake --build "$scratch/$side-build" -j "$(nproc)" >/dev/null
  mkdir "$scratch/$side-bin"
  cp "$scratch/$side-build/predictor/VELTA" "$scratch/$side-build/derivation/NODEFIT" \
    "$scratch/$side-bin/"
}
commit() {  # commit NAME: its full hash, or the script stops
  git -C "$top" rev-parse -q --verify "$1^{commit}" || {
    echo "release-compare.sh: $1 is not a commit of this repository" >&2
    exit 2
  }
}
old_commit=$(commit "$1")
new_commit=
[ $# -lt 2 ] || new_commit=$(commit "$2")
echo "building $1 and ${2:-the work tree}..."
build old "$old_commit"
build new "$new_commit"

# A change made on purpose between the two sides: since f7a6933 the age warning's key ends
# the line of "Press any key to continue..." where the screen is not cleared (a pipe, or
# TERM=dumb). Between sides on either side of it, the old screen is compared with that line
# end put in, and the case says so.
between() {  # between COMMIT: true when COMMIT is in NEW's history and not in OLD's
  git -C "$top" cat-file -e "$1^{commit}" 2>/dev/null &&
    git -C "$top" merge-base --is-ancestor "$1" "${new_commit:-HEAD}" &&
    ! git -C "$top" merge-base --is-ancestor "$1" "$old_commit"
}
key_line_end=
if between f7a6933; then key_line_end=yes; fi

fixtures=$top/tests/fixtures
inputs=$scratch/inputs
mkdir "$inputs"

# The case's folder as it starts: files copied in, under their names in the folder.
setup=()
# run_side SIDE NAME ZONE CLOCK MODE PROGRAM ARG...: one side's run of a case, in a fresh
# folder; what it shows and leaves goes to $scratch/out/NAME/SIDE.
run_side() {
  local side=$1 name=$2 zone=$3 clock=$4 mode=$5 program=$6
  shift 6
  local folder=$scratch/run/$name/$side out=$scratch/out/$name/$side i
  mkdir -p "$folder" "$out"
  for ((i = 0; i < ${#setup[@]}; i += 2)); do
    cp "${setup[i]}" "$folder/${setup[i + 1]}"
  done
  # The clock is held for the program alone, not for the deadline's keeper.
  local env=(env -i PATH=/usr/bin:/bin HOME="$folder" LANG=C.UTF-8 TZ="$zone")
  local run=(env LD_PRELOAD="$faketime" FAKETIME="$clock" FAKETIME_DONT_FAKE_MONOTONIC=1
    "$scratch/$side-bin/$program" "$@")
  cd "$folder"
  if [ "$mode" = pipe ]; then
    "${env[@]}" timeout -s KILL 30 "${run[@]}" <"$inputs/$name" >"$out/screen" \
      2>"$out/stderr" && echo 0 >"$out/status" || echo $? >"$out/status"
  else
    "${env[@]}" TERM="$mode" python3 "$top/tools/release-compare-pty.py" "$out/screen" \
      "$inputs/$name" -- "${run[@]}" >"$out/status"
  fi
  cd "$scratch"
  ls -A "$folder" >"$out/files"
  # A folder left there is compared by its name alone.
  while IFS= read -r i; do
    if [ -L "$folder/$i" ] || [ ! -d "$folder/$i" ]; then cp -P "$folder/$i" "$out/file-$i"; fi
  done <"$out/files"
}

passed=0
failed=0
changed=0
# compare NAME: the first of status, file names, screen, standard error and each file
# that differs between the two sides, with the offset of its first differing byte.
compare() {
  local name=$1 old=$scratch/out/$1/old new=$scratch/out/$1/new part at note='' left
  mapfile -t left <"$old/files"
  for part in old new; do  # a run held past its deadline is no comparison
    if grep -qx 'timeout.*\|137' "$scratch/out/$name/$part/status"; then
      printf '%-52s timed out: the %s side\n' "$name" "$part"
      failed=$((failed + 1))
      return
    fi
  done
  for part in status files screen stderr "${left[@]/#/file-}"; do
    [ -e "$old/$part" ] || [ -e "$new/$part" ] || continue
    if [ "$part" = screen ] && [ -n "$key_line_end" ] &&
      grep -q 'Press any key to continue\.\.\.' "$old/screen" &&
      ! cmp -s "$old/screen" "$new/screen"; then
      # With the line end the warning's line has: CR LF on a terminal, LF on a pipe.
      perl -0pe 's/(old\.(\r?\n)Press any key to continue\.\.\.)(?!\r?\n)/$1$2/' \
        "$old/screen" >"$old/screen.changed"
      if cmp -s "$old/screen.changed" "$new/screen"; then
        note=" but the key prompt's line end (changed on purpose at f7a6933)"
        continue
      fi
    fi
    if ! at=$(cmp "$old/$part" "$new/$part" 2>&1); then
      case $at in
        *" differ: byte "*) at=${at#* differ: byte } at=${at%%,*} ;;
        *"EOF on $old/"*) at="$(wc -c <"$old/$part") (the old one ends there)" ;;
        *"EOF on $new/"*) at="$(wc -c <"$new/$part") (the new one ends there)" ;;
      esac
      printf '%-52s differs: %s at byte %s\n' "$name" "${part#file-}" "${at:-?}"
      failed=$((failed + 1))
      return
    fi
  done
  printf '%-52s same%s\n' "$name" "$note"
  passed=$((passed + 1))
  [ -z "$note" ] || changed=$((changed + 1))
}

# case NAME ZONE CLOCK MODE PROGRAM ARG...: both sides' runs and their comparison; the
# answers (piped) or the prompt and keys lines (terminal) are in $inputs/NAME already.
case_() {
  run_side old "$@"
  run_side new "$@"
  compare "$1"
}

# ---- NODEFIT ----------------------------------------------------------------------------
march='2026-03-18 12:00:00'
nodefit_case() {  # nodefit_case NAME ANSWERS-FILE WATCH-FILE [EARLIER-F8.DAT]
  cp "$2" "$inputs/$1"
  setup=("$3" WATCH.DAT)
  [ $# -lt 4 ] || setup+=("$4" F8.DAT)
  case_ "$1" UTC "$march" pipe NODEFIT
}
nodefit_case nodefit-worked "$fixtures/worked.typed" "$fixtures/WATCH.before"
printf '%s\n' f8 12345 123.45 W 2025 3 15 10 5 12359 118.70 W 2025 3 16 9 47 '' \
  >"$inputs/readme.typed"
nodefit_case nodefit-readme-printf "$inputs/readme.typed" "$top/examples/WATCH.DAT"
nodefit_case nodefit-two-satellites "$fixtures/two-satellites.typed" "$fixtures/WATCH.before"
printf '%s\n' n11 31298 62.40 E 2025 3 22 14 20 31312 65.10 E 2025 3 23 14 9 '' \
  >"$inputs/east.typed"
nodefit_case nodefit-east-node "$inputs/east.typed" "$fixtures/WATCH.before"
sed 's/$/\r/' "$fixtures/worked.typed" >"$inputs/crlf.typed"
nodefit_case nodefit-crlf-answers "$inputs/crlf.typed" "$fixtures/WATCH.before"
# Tabs and blanks around each answer; the E or W letter must be the answer's first
# character, so it has them only behind it.
sed '/^[EWew]$/s/$/ \t/; /^[EWew]/!s/^\(.\+\)$/\t \1 \t/' "$fixtures/worked.typed" \
  >"$inputs/tabs.typed"
nodefit_case nodefit-tab-answers "$inputs/tabs.typed" "$fixtures/WATCH.before"
sed 's/$/\r/' "$inputs/tabs.typed" >"$inputs/tabs-crlf.typed"
nodefit_case nodefit-tab-crlf-answers "$inputs/tabs-crlf.typed" "$fixtures/WATCH.before"
# Orbits 12358 and 12372 where the sample file puts them: nothing to doubt.
printf '%s\n' f8 12358 93.32 W 2025 3 16 8 5 12372 88.57 W 2025 3 17 7 47 '' \
  >"$inputs/beside.typed"
nodefit_case nodefit-beside-earlier "$inputs/beside.typed" "$fixtures/WATCH.before" \
  "$top/examples/F8.DAT"
nodefit_case nodefit-same-as-earlier "$fixtures/worked.typed" "$fixtures/WATCH.before" \
  "$top/examples/F8.DAT"
sed '1s/.*/n12/' "$fixtures/worked.typed" >"$inputs/absent.typed"
nodefit_case nodefit-not-in-list "$inputs/absent.typed" "$fixtures/WATCH.before"
{ cat "$fixtures/WATCH.before"; printf '\032'; } >"$inputs/WATCH.eof"
nodefit_case nodefit-list-eof-mark "$fixtures/worked.typed" "$inputs/WATCH.eof"
{ cat "$fixtures/WATCH.before"; printf '\032F12 \r\n     1\r\n'; } >"$inputs/WATCH.eof-more"
nodefit_case nodefit-list-eof-mark-text-after "$fixtures/worked.typed" "$inputs/WATCH.eof-more"

# On a terminal: each prompt, then the keys typed to it.
nodefit_prompts=('Enter Satellite Designator' 'Enter orbit #:' 'Enter long:' 'E or W:'
  'Enter Year' 'Enter month:' 'Enter day:' 'Enter hour:' 'Enter minutes:'
  'Enter orbit #:' 'Enter long:' 'E or W:' 'Enter Year' 'Enter month:' 'Enter day:'
  'Enter hour:' 'Enter minutes:' 'Process another satellite?')
mapfile -t worked <"$fixtures/worked.typed"
for term in xterm dumb; do
  for ((i = 0; i < ${#nodefit_prompts[@]}; i++)); do
    printf '%s\t%s\\r\n' "${nodefit_prompts[i]}" "${worked[i]}"
  done >"$inputs/nodefit-worked-pty-$term"
  setup=("$fixtures/WATCH.before" WATCH.DAT)
  case_ "nodefit-worked-pty-$term" America/New_York "$march" "$term" NODEFIT
done

# ---- VELTA ------------------------------------------------------------------------------
# The sample elements with their crossings moved to other days (month and day lines).
elements() {  # elements FILE MONTH1 DAY1 MONTH2 DAY2
  sed "4s/.*/$(printf '%5d' "$2")  Month\r/; 5s/.*/$(printf '%5d' "$3")  Day\r/;
       11s/.*/$(printf '%5d' "$4")  Month\r/; 12s/.*/$(printf '%5d' "$5")  Day\r/" \
    "$top/examples/F8.DAT" >"$1"
}
elements "$inputs/F8.march" 3 15 3 16
elements "$inputs/F8.december" 12 29 12 30
elements "$inputs/F8.february" 2 27 2 28
# clock name, local time, element file: the last more than two weeks after its crossing.
clocks=(march '2026-03-16 12:00:00' F8.march
  new-years-eve '2026-12-31 23:00:00' F8.december
  new-year-morning '2027-01-01 08:00:00' F8.december
  leap-day '2028-02-29 12:00:00' F8.february
  stale '2026-04-02 12:00:00' F8.march)
# station name, latitude, longitude (East positive)
stations=(north-west 45 -75 north-east 52.52 13.40 south-west -34.60 -58.38
  south-east -33.87 151.21 near-pole 80.5 -20 equator 0 32.58 date-line -17.7 178.4)
zones=(UTC America/New_York Asia/Kolkata)
for zone in "${zones[@]}"; do
  for ((c = 0; c < ${#clocks[@]}; c += 3)); do
    for ((s = 0; s < ${#stations[@]}; s += 3)); do
      name="velta-${stations[s]}-${clocks[c]}-${zone//\//-}"
      printf '%s\n' "${stations[s + 1]}" "${stations[s + 2]}" >"$inputs/$name"
      setup=("$inputs/${clocks[c + 2]}" F8.DAT)
      case_ "$name" "$zone" "${clocks[c + 1]}" pipe VELTA F8
    done
  done
done

# On a terminal, in Kiritimati's zone (UTC+14): the March day and the age warning's key.
for term in xterm dumb; do
  for ((s = 0; s < 9; s += 3)); do
    name="velta-${stations[s]}-march-pty-$term"
    printf '%s\t%s\\r\n' latitude "${stations[s + 1]}" longitude "${stations[s + 2]}" \
      >"$inputs/$name"
    setup=("$inputs/F8.march" F8.DAT)
    case_ "$name" Pacific/Kiritimati '2026-03-16 12:00:00' "$term" VELTA F8
  done
  name="velta-north-west-stale-pty-$term"
  printf '%s\t%s\n' 'Press any key' ' ' latitude '45\r' longitude '-75\r' >"$inputs/$name"
  setup=("$inputs/F8.march" F8.DAT)
  case_ "$name" Pacific/Kiritimati '2026-04-02 12:00:00' "$term" VELTA F8
done

[ "$changed" -eq 0 ] || echo "$changed of those passed differ only by a change made on purpose"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
