#!/usr/bin/env bash
# Checks VELTA and NODEFIT as users receive them.
#
#   package_check.sh install|deb|manual|trust|listing --build DIR --source DIR --version X.Y.Z --package NAME
#
# install  cmake --install into a scratch prefix: the exact set of files, the user's README and
#          the copyright file, then the installed programs run in scratch folders.
# deb      the Debian package from cpack: its control fields, file list, README and copyright
#          file, then the programs run from the unpacked package.
# manual   both manual pages format without a single warning and document every exit status.
# trust    both READMEs (the source's and the user's, package/README.md) and both manual pages
#          carry docs/accuracy-summary.md word for word.
# listing  the README's 16 March listing is the start of the report files of that run, byte
#          for byte but for the CRs (tests/fixtures/north-west, which install and deb run).
#
# Exit status 0 when the check passes, 1 when it fails, 77 when a tool it needs is missing.
set -euo pipefail

what=$1
shift
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2 ;;
    --source) source=$2 ;;
    --version) version=$2 ;;
    --package) package=$2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
skip() {
  echo "SKIP: $*"
  exit 77
}
need() {  # need TOOL DEBIAN-PACKAGE
  command -v "$1" >/dev/null 2>&1 || skip "$1 is not installed (Debian package $2)"
}

scratch=
trap '[ -z "$scratch" ] || rm -rf "$scratch"' EXIT
start_scratch() {  # after the tools are known to be there
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/package-check.XXXXXX")
}

# The files a user receives, relative to the prefix, in C sort order.
expected_files() {
  {
    echo bin/NODEFIT
    echo bin/VELTA
    echo "share/doc/$package/README.md"
    echo "share/doc/$package/accuracy.md"
    echo "share/doc/$package/copyright"
    for example in "$source"/examples/*.DAT "$source"/examples/*.tle; do
      echo "share/doc/$package/examples/$(basename "$example")"
    done
    echo share/man/man1/NODEFIT.1.gz
    echo share/man/man1/VELTA.1.gz
  } | LC_ALL=C sort
}

# Compares a file with the expected text, byte for byte.
same_bytes() {  # same_bytes FILE EXPECTED-FILE WHAT
  if ! cmp -s "$1" "$2"; then
    fail "$3 differs from $2"
    diff <(od -c "$2") <(od -c "$1") | head -20 >&2 || true
  fi
}

# The documents in doc: the user's README, never the checkout's, and a
# copyright file in Debian's machine-readable form that says what LICENSE says.
check_documents() {  # check_documents DOC
  local doc=$1
  same_bytes "$doc/README.md" "$source/package/README.md" "the installed README.md"
  same_bytes "$doc/accuracy.md" "$source/docs/accuracy.md" "the installed accuracy.md"
  # A user has the programs, their pages, the samples and the accuracy study, none of the
  # source's scripts and documents: but one line names the study's place in the source too.
  grep -n 'tests/\|try\.sh\|build/\|docs/\|CMakePresets' "$doc/README.md" |
    grep -v '`docs/accuracy.md` in the source)\.$' >&2 &&
    fail "the installed README.md names files that are not installed"
  # Every file of the package's documents that the README or a manual page sends a user to
  # is installed.
  local named
  for named in $( (cat "$doc/README.md"; sed 's/\\-/-/g' "$source"/man/*.1) |
    grep -o "/usr/share/doc/$package/[A-Za-z0-9._/-]*" | sed 's|/$||; s|\.$||' | sort -u); do
    [ -e "$doc/${named#/usr/share/doc/$package/}" ] ||
      fail "$named is named in the README or a manual page but not installed"
  done

  local copyright=$doc/copyright
  [ -f "$copyright" ] || { fail "no copyright file in $doc"; return; }
  [ "$(head -1 "$copyright")" = \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "the copyright file does not start with the Format line of Debian's machine-readable form"
  grep -qx 'Files: \*' "$copyright" || fail "the copyright file has no paragraph for Files: *"
  grep -q '^License: ' "$copyright" && ! grep '^License: ' "$copyright" | grep -vqx 'License: Expat' ||
    fail "the copyright file names a licence other than Expat (MIT)"
  [ "$(sed -n 's/^Copyright: //p' "$copyright")" = "$(sed -n 's/^Copyright (c) //p' "$source/LICENSE")" ] ||
    fail "the copyright file's holders are not those of LICENSE"
  # The licence's words: the continuation lines of the License paragraphs, a lone "." being
  # an empty line, are LICENSE from its first line after the copyright line.
  sed -n '/^License: Expat$/,/^$/{/^ /p}' "$copyright" | sed -e 's/^ //' -e 's/^\.$//' \
    >"$scratch/licence.found"
  sed -n '/^Copyright (c) /,${/^Copyright (c) /d;p}' "$source/LICENSE" | sed '1{/^$/d}' \
    >"$scratch/licence.expected"
  [ -s "$scratch/licence.expected" ] || fail "LICENSE has no licence text after its copyright line"
  same_bytes "$scratch/licence.found" "$scratch/licence.expected" "the copyright file's licence text"
}

# Runs the programs in bin the way a user meets them, with the sample files in doc.
exercise_programs() {  # exercise_programs BIN DOC
  local bin=$1 doc=$2 work status

  work=$(mktemp -d "$scratch/usage.XXXXXX")
  status=0
  (cd "$work" && "$bin/VELTA" </dev/null >screen 2>&1) || status=$?
  [ "$status" -eq 2 ] || fail "VELTA without an argument ended with status $status"
  printf 'Use VELTA F* to run program! * = 8 or 10\n' >"$scratch/usage.expected"
  same_bytes "$work/screen" "$scratch/usage.expected" "VELTA's usage line"

  # NODEFIT takes no arguments: any but --help and --version is passed over.
  printf ' File WATCH.DAT not found.\n' >"$scratch/missing.expected"
  for arguments in "" "F8" "-h --help"; do
    work=$(mktemp -d "$scratch/empty.XXXXXX")
    status=0
    # shellcheck disable=SC2086  # the arguments are split on purpose
    (cd "$work" && "$bin/NODEFIT" $arguments </dev/null >../nodefit.screen 2>&1) || status=$?
    [ "$status" -eq 0 ] || fail "NODEFIT $arguments in an empty folder ended with status $status"
    same_bytes "$scratch/nodefit.screen" "$scratch/missing.expected" \
      "NODEFIT $arguments without a watch list"
    [ -z "$(ls -A "$work")" ] || fail "NODEFIT without a watch list wrote $(ls -A "$work")"
  done

  # --help and --version answer at once, read no answer and touch no file, even beside a
  # watch list and an element file. The answers come from a file, not a pipe: a program
  # that ends without reading a pipe can end its writer by SIGPIPE first.
  printf '45\n-75\n' >"$scratch/station.typed"
  local program argument
  for program in VELTA NODEFIT; do
    for argument in --help --version; do
      work=$(mktemp -d "$scratch/answer.XXXXXX")
      cp "$doc/examples/WATCH.DAT" "$doc/examples/F8.DAT" "$work/"
      status=0
      (cd "$work" && "$bin/$program" "$argument" <"$scratch/station.typed" >../answer.screen 2>&1) ||
        status=$?
      [ "$status" -eq 0 ] || fail "$program $argument ended with status $status"
      [ "$(ls -A "$work")" = "$(printf 'F8.DAT\nWATCH.DAT')" ] ||
        fail "$program $argument left $(ls -A "$work")"
      cmp -s "$work/WATCH.DAT" "$doc/examples/WATCH.DAT" || fail "$program $argument changed WATCH.DAT"
      if [ "$argument" = --version ]; then
        printf '%s %s\n' "$program" "$version" >"$scratch/version.expected"
        same_bytes "$scratch/answer.screen" "$scratch/version.expected" "$program --version"
      else
        head -1 "$scratch/answer.screen" | grep -q "^Usage: $program " ||
          fail "$program --help does not start with its usage"
        tail -1 "$scratch/answer.screen" | grep -q "man $program\$" ||
          fail "$program --help does not point to its manual page"
        awk 'length > 80 { wide = 1 } END { exit wide }' "$scratch/answer.screen" ||
          fail "$program --help has a line wider than 80 columns"
      fi
    done
  done

  # The sample watch list and the crossings the sample element file was derived from:
  # NODEFIT must write that element file again, byte for byte.
  work=$(mktemp -d "$scratch/derive.XXXXXX")
  cp "$doc/examples/WATCH.DAT" "$work/"
  cp "$source/tests/fixtures/worked.typed" "$work/typed"
  status=0
  (cd "$work" && "$bin/NODEFIT" <typed >screen 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "NODEFIT with the sample crossings ended with status $status"
  same_bytes "$work/F8.DAT" "$doc/examples/F8.DAT" "the element file NODEFIT wrote"
  grep -q '^   12345'$'\r''$' "$work/WATCH.DAT" ||
    fail "NODEFIT did not put orbit 12345 into the watch list"

  # A prediction from the sample elements on a fixed day, as the README shows it.
  local faketime_lib
  faketime_lib=$(bash "$source/tools/faketime-library.sh" || true)
  if [ -n "$faketime_lib" ]; then
    work=$(mktemp -d "$scratch/predict.XXXXXX")
    cp "$doc/examples/F8.DAT" "$work/"
    # Reports of an earlier run, longer than the new ones: nothing of them may remain.
    head -c 20000 /dev/zero | tr '\0' 'x' >"$work/VELTA.OUT"
    cp "$work/VELTA.OUT" "$work/F8VELTA.TMP"
    status=0
    (cd "$work" &&
      TZ=UTC LD_PRELOAD=$faketime_lib FAKETIME='2026-03-16 12:00:00' FAKETIME_DONT_FAKE_MONOTONIC=1 \
        "$bin/VELTA" F8 <"$scratch/station.typed" >screen 2>&1) || status=$?
    [ "$status" -eq 0 ] || fail "VELTA F8 ended with status $status"
    same_bytes "$work/VELTA.OUT" "$source/tests/fixtures/north-west/VELTA.OUT" \
      "VELTA.OUT"
    same_bytes "$work/F8VELTA.TMP" "$source/tests/fixtures/north-west/F8VELTA.TMP" \
      "F8VELTA.TMP"
  else
    echo "note: libfaketime is not installed (Debian package libfaketime); no prediction run"
  fi
}

check_install() {
  need cmake cmake
  start_scratch
  local prefix=$scratch/prefix
  cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
    { cat "$scratch/install.log" >&2; fail "cmake --install failed"; return; }

  (cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$scratch/files.found"
  expected_files >"$scratch/files.expected"
  diff -u "$scratch/files.expected" "$scratch/files.found" >&2 ||
    fail "the installed files are not the expected ones"
  for program in VELTA NODEFIT; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
  done
  for page in VELTA NODEFIT; do
    cmp -s <(gzip -dc "$prefix/share/man/man1/$page.1.gz") "$source/man/$page.1" ||
      fail "share/man/man1/$page.1.gz is not man/$page.1"
  done

  check_documents "$prefix/share/doc/$package"
  exercise_programs "$prefix/bin" "$prefix/share/doc/$package"
}

control_field() {  # control_field DEB FIELD
  dpkg-deb -f "$1" "$2"
}

check_deb() {
  need cpack cmake
  need dpkg-deb dpkg
  need dpkg-shlibdeps dpkg-dev  # CPack computes Depends with it
  need file file                # CPack picks the programs out with it
  need objdump binutils         # dpkg-shlibdeps reads the programs with it
  start_scratch
  local out=$scratch/package debs
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack failed"; return; }
  debs=("$out"/*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { fail "cpack made ${#debs[@]} packages"; return; }
  local deb=${debs[0]}
  local arch
  arch=$(dpkg --print-architecture)
  [ "$(basename "$deb")" = "${package}_${version}_${arch}.deb" ] ||
    fail "package file is named $(basename "$deb")"

  dpkg-deb -I "$deb" >"$scratch/info"
  grep -q ' control *$' "$scratch/info" && grep -q ' md5sums *$' "$scratch/info" ||
    fail "dpkg-deb -I lists no control file or no md5sums"
  [ "$(control_field "$deb" Package)" = "$package" ] || fail "Package: $(control_field "$deb" Package)"
  [ "$(control_field "$deb" Version)" = "$version" ] || fail "Version: $(control_field "$deb" Version)"
  [ "$(control_field "$deb" Architecture)" = "$arch" ] ||
    fail "Architecture: $(control_field "$deb" Architecture)"
  [[ "$(control_field "$deb" Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
    fail "Maintainer is not a name and an address: $(control_field "$deb" Maintainer)"
  # Computed from the programs' shared libraries: the C library at least, with a version.
  [[ "$(control_field "$deb" Depends)" =~ (^|,\ )libc6\ \(\>=\ [0-9.]+\) ]] ||
    fail "Depends does not name the C library: $(control_field "$deb" Depends)"
  local description
  description=$(control_field "$deb" Description)
  [ -n "$(head -1 <<<"$description")" ] || fail "the Description has no summary line"
  grep -q VELTA <<<"$description" && grep -q NODEFIT <<<"$description" ||
    fail "the Description does not name both programs"
  awk 'length > 80 { exit 1 }' <<<"$description" || fail "a Description line is over 80 columns"
  # Words said twice where lines were joined ("of the" ending one line and starting the next).
  tr -s ' \n' '  ' <<<"$description" | grep -Eo '\b([a-z]+ [a-z]+) \1\b' >&2 &&
    fail "the Description repeats words"

  dpkg-deb -c "$deb" >"$scratch/contents"
  awk '$1 ~ /^-/ { sub(/^\.\/usr\//, "", $6); print $6 }' "$scratch/contents" | LC_ALL=C sort \
    >"$scratch/files.found"
  expected_files >"$scratch/files.expected"
  diff -u "$scratch/files.expected" "$scratch/files.found" >&2 ||
    fail "the package's files are not the expected ones"
  awk '$1 ~ /^-/ && $2 != "root/root" { print; bad = 1 } END { exit bad }' \
    "$scratch/contents" >&2 || fail "files in the package not owned by root"
  for program in VELTA NODEFIT; do
    grep -q "^-rwxr-xr-x .* \./usr/bin/$program\$" "$scratch/contents" ||
      fail "usr/bin/$program is not installed as an executable (rwxr-xr-x)"
  done

  local root=$scratch/root
  dpkg-deb -x "$deb" "$root"
  check_documents "$root/usr/share/doc/$package"
  exercise_programs "$root/usr/bin" "$root/usr/share/doc/$package"
}

check_manual() {
  need groff groff-base
  local page warnings
  for page in VELTA NODEFIT; do
    warnings=$(groff -man -Tutf8 -ww -z "$source/man/$page.1" 2>&1) ||
      fail "groff failed on $page.1"
    [ -z "$warnings" ] || fail "groff warns on $page.1:"$'\n'"$warnings"
    if command -v man >/dev/null 2>&1; then
      warnings=$(MANWIDTH=80 man --warnings -l "$source/man/$page.1" 2>&1 >/dev/null) ||
        fail "man failed on $page.1"
      [ -z "$warnings" ] || fail "man warns on $page.1:"$'\n'"$warnings"
    fi
    for section in NAME SYNOPSIS DESCRIPTION FILES "EXIT STATUS" EXAMPLES \
      "HOW FAR TO TRUST A LISTING" "SEE ALSO"; do
      grep -q "^\.SH \"\?$section\"\?\$" "$source/man/$page.1" ||
        fail "$page.1 has no section $section"
    done
  done

  # Every fatal report code NODEFIT can end with is explained in its page.
  local code
  for code in $(sed -n 's/.*Code = \([0-9]*\);.*/\1/p' "$source/derivation/runtime_error.h"); do
    grep -q "^\.B $code\$\|^\.BR $code " "$source/man/NODEFIT.1" ||
      fail "NODEFIT.1 does not explain exit status $code"
  done
  [ -n "${code:-}" ] || fail "no fatal report codes found in derivation/runtime_error.h"
}

# The words of a text, one to a line, with the markup of Markdown or of a manual page taken
# off, so that the same text reads the same from either.
markdown_words() {
  sed -e '/^## /d' -e '/^|---/d' -e 's/[|`]/ /g' | tr -s ' \t\r\n' '\n' | sed '/^$/d'
}
manual_words() {
  sed -e '/^\.\([BI]\|[BIR][BIR]\) /!{/^\./d}' \
      -e 's/^\.[BIR][BIR] \([^ ]*\) \(.*\)$/\1\2/' -e 's/^\.[BI] //' \
      -e 's/\\-/-/g' -e 's/\\&//g' -e "s/\\\\(aq/'/g" |
    tr -s ' \t\r\n' '\n' | sed '/^$/d'
}

same_words() {  # same_words WORDS-FILE SUMMARY-WORDS-FILE WHERE
  if [ ! -s "$1" ]; then
    fail "$3 has no section on how far to trust a listing"
  elif ! cmp -s "$1" "$2"; then
    fail "$3 does not say what docs/accuracy-summary.md says on how far to trust a listing"
    diff "$2" "$1" | head -20 >&2 || true
  fi
}

check_trust() {
  start_scratch
  markdown_words <"$source/docs/accuracy-summary.md" >"$scratch/summary"
  local readme
  for readme in README.md package/README.md; do
    sed -n '/^## How far to trust a listing$/,/^## /{/^## How far/d;/^## /d;p}' "$source/$readme" |
      markdown_words >"$scratch/readme"
    same_words "$scratch/readme" "$scratch/summary" "$readme"
  done
  local page
  for page in VELTA NODEFIT; do
    sed -n '/^\.SH "\?HOW FAR TO TRUST A LISTING"\?$/,/^\.SH /{/^\.SH /d;p}' \
      "$source/man/$page.1" | manual_words >"$scratch/$page"
    same_words "$scratch/$page" "$scratch/summary" "$page.1"
  done
}

check_listing() {
  start_scratch
  local fixture=$source/tests/fixtures/north-west
  sed -n '/^\$ cat VELTA.OUT F8VELTA.TMP$/,/^```$/{/^\$ cat/d;/^```$/d;p}' "$source/README.md" \
    >"$scratch/readme"
  [ -s "$scratch/readme" ] || { fail "README.md shows no output of cat VELTA.OUT F8VELTA.TMP"; return; }
  cat "$fixture/VELTA.OUT" "$fixture/F8VELTA.TMP" | tr -d '\r' |
    head -n "$(wc -l <"$scratch/readme")" >"$scratch/report"
  same_bytes "$scratch/readme" "$scratch/report" "the README's 16 March listing"
}

case $what in
  install) check_install ;;
  listing) check_listing ;;
  trust) check_trust ;;
  deb) check_deb ;;
  manual) check_manual ;;
  *) echo "unknown check $what" >&2; exit 2 ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "ok: $what"
