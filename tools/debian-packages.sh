# Sourced by the scripts that set up a fresh Debian machine (examples/try.sh, tests/run.sh,
# .ci/run, .ci/robustness): each collects the packages it finds missing, then calls
#
#   install_or_stop PACKAGE...
#
# which installs them when run as root and otherwise prints the one apt-get line that would
# (with sudo where sudo is installed) and stops with status 1. Nothing is done when no
# package is named.

install_or_stop() {
  [ $# -gt 0 ] || return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing the missing Debian packages: $*"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$@" >/dev/null
  else
    # A fresh machine may have no sudo: then the line is for a root shell.
    local sudo= who=' as root'
    if command -v sudo >/dev/null 2>&1; then sudo='sudo ' who=; fi
    echo "Some Debian packages are missing. Install them${who}, then run this again:" >&2
    echo "  ${sudo}apt-get update && ${sudo}apt-get install -y $*" >&2
    exit 1
  fi
}

# The packages that building the programs needs.
missing_build_packages() {
  command -v cmake >/dev/null || echo cmake
  command -v g++ >/dev/null || echo g++
  command -v make >/dev/null || echo make
}
