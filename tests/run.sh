#!/usr/bin/env bash
# Builds both programs and every test, and runs them all: the test command of the README and
# of continuous integration.
#
#   bash tests/run.sh [PRESET]      (default: default, in build/default/)
#
# PRESET is a workflow preset of CMakePresets.json that configures, builds and tests:
# default, or ci (the same with every warning an error, in build/ci/), which .ci/run uses.
# The Debian packages the tests need are installed first when run as root; otherwise their
# apt-get line is printed and nothing is run.
set -euo pipefail
preset=${1:-default}
cd "$(dirname "$0")/.."
. tools/debian-packages.sh

mapfile -t need < <(missing_build_packages)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
bash tools/faketime-library.sh >/dev/null || need+=(libfaketime)  # the tests' clock
[ -f /usr/share/zoneinfo/Pacific/Kiritimati ] || need+=(tzdata)  # a clock far from UTC
# The packaging checks build and inspect a Debian package and check the manual pages.
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
command -v file >/dev/null || need+=(file)
command -v objdump >/dev/null || need+=(binutils)
command -v groff >/dev/null || need+=(groff-base)
command -v man >/dev/null || need+=(man-db)
# The tests of a replaced file's access control list set one with setfacl.
command -v setfacl >/dev/null || need+=(acl)
install_or_stop "${need[@]}"

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
exec cmake --workflow --preset "$preset"
