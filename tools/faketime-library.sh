#!/usr/bin/env bash
# Prints the path of the libfaketime library that gives VELTA a clock standing still, the
# one lookup every test, check and example uses; prints nothing and fails when it is not
# installed (Debian package libfaketime).
#
#   lib=$(bash tools/faketime-library.sh) || echo "not installed"
#
# The library itself, not the faketime wrapper: the wrapper keeps shared memory named after
# its process, which a killed run leaves behind for a later one. The machine's own
# architecture comes first, so that a foreign one installed beside it is never preloaded.
set -u
for lib in "/usr/lib/$(uname -m)-linux-gnu/faketime/libfaketime.so.1" \
  /usr/lib/*-linux-gnu*/faketime/libfaketime.so.1 \
  /usr/lib/faketime/libfaketime.so.1 \
  /usr/local/lib/faketime/libfaketime.so.1; do
  if [ -r "$lib" ]; then
    echo "$lib"
    exit 0
  fi
done
exit 1
