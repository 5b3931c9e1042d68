#!/usr/bin/env bash
# Two rules of the code that a reader cannot see from one file, checked on the built objects
# and the sources:
# - only the file seam's object references the file system's calls (the one exception: the
#   temporaries' registry, whose ending-signal handler unlinks by itself);
# - a run's stop (ProgramStop) is caught only in the two run functions' files.
#
#   bash tools/layer-check.sh [BUILD_DIR]      (default: build/default, built already)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/default}
status=0

calls='open|open64|openat|openat64|creat|creat64|stat|stat64|lstat|lstat64|fstat|fstat64'
calls+='|fstatat|fstatat64|statx|__xstat|__lxstat|__fxstat|__xstat64|__lxstat64|__fxstat64'
calls+='|access|faccessat|pathconf|fpathconf|readlink|readlinkat|opendir|fdopendir|readdir'
calls+='|readdir64|closedir|link|linkat|unlink|unlinkat|rename|renameat|renameat2|mkdir|rmdir'
calls+='|chmod|fchmod|chown|fchown|lchown|fsync|fdatasync|sync|syncfs|flock|truncate|ftruncate'
calls+='|mkstemp|mkstemp64|fopen|fopen64|fdopen|getxattr|fgetxattr|setxattr|fsetxattr'
calls+='|listxattr|flistxattr|removexattr|fremovexattr|utime|utimes|futimens|utimensat'

objects=$(find "$build/common" "$build/predictor" "$build/derivation" -name '*.o' 2>/dev/null | sort)
if [ -z "$objects" ]; then
  echo "no objects under $build: build first" >&2
  exit 2
fi
for object in $objects; do
  case $object in
    */file_seam.cpp.o) continue ;;
  esac
  used=$(nm -u "$object" | awk '{print $NF}' | sed 's/@.*//' | grep -E -x "$calls" | sort -u |
         tr '\n' ' ' || true)
  case $object in
    */temporary_registry.cpp.o) used=$(printf '%s' "$used" | sed 's/\bunlink \?//') ;;
  esac
  if [ -n "${used// /}" ]; then
    echo "file system calls outside the seam: ${object#"$build"/}: $used"
    status=1
  fi
done

catches=$(grep -rln -E 'catch *\( *(const )?(ProgramStop|RuntimeStop)' common predictor derivation | sort |
          grep -v -x -E 'predictor/velta_run.cpp|derivation/nodefit_run.cpp' || true)
if [ -n "$catches" ]; then
  echo "a run's stop caught outside the two run functions:" $catches
  status=1
fi

[ $status = 0 ] && echo "layers: the file system's calls in the seam alone, stops caught in the runs alone"
exit $status
