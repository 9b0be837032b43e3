#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the test suite once under valgrind's memcheck and fails on any error
# or leak: every test executable of the build in process, then the end-to-end
# table with dxfcut itself under memcheck (its oversized inputs shrunk), then
# dxfcut on each example drawing. Needs a build without sanitizers.
#   BUILD_DIR   build directory (default build), configured with CMAKE_ARGS
#   VALGRIND_JOBS  executables checked at once (default: number of cores)
#   VALGRIND_TIMEOUT  seconds each check may take before it is killed and
#                  fails (default 3600): a test that hangs fails the run; the
#                  end-to-end table, dxfcut under memcheck once per case, gets
#                  four times as long
#   VALGRIND_SKIP  test executables left out (default gui_dialogs_test: its
#                  scripted dialogs time out at memcheck's speed, and Qt's file
#                  dialog reports from inside libraries without symbols; and
#                  gui_live_test, which measures whether the window paints
#                  while it converts: at memcheck's speed it need not)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${BUILD_DIR:-build}
jobs=${VALGRIND_JOBS:-$(nproc)}
limit=${VALGRIND_TIMEOUT:-3600}
# shellcheck disable=SC2086
cmake -S . -B "$build" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
build=$(cd "$build" && pwd)

memcheck="valgrind --tool=memcheck -q --error-exitcode=99 --leak-check=full \
 --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
 --suppressions=$(pwd)/tests/robust/valgrind.supp"
logs="$build/valgrind"
rm -rf "$logs" && mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen

check() {  # name, command...
  local name=$1 status=0
  shift
  timeout --kill-after=30 "$limit" "$@" >"$logs/$name.log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    echo "ok      $name"
  else
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
      echo "FAILED  $name (timed out after $limit s), last lines of $logs/$name.log:"
    else
      echo "FAILED  $name (exit $status), last lines of $logs/$name.log:"
    fi
    tail -n 40 "$logs/$name.log"
    return 1
  fi
}
export -f check
export logs memcheck limit

skip=" test_robust ${VALGRIND_SKIP-gui_dialogs_test gui_live_test} "
status=0
# The end-to-end tests run natively; dxfcut runs under memcheck below.
find "$build/tests" -maxdepth 2 -type f -executable \( -name 'test_*' -o -name '*_test' \) | sort |
  while read -r exe; do [[ $skip == *" $(basename "$exe") "* ]] || echo "$exe"; done |
  xargs -P "$jobs" -I{} bash -c 'cd "$(dirname "{}")" && check "$(basename "{}")" $memcheck "{}"' || status=1

if [ -x "$build/tests/robust/test_robust" ]; then
  limit=$((limit * 4)) DXFCUT_TEST_RUNNER="$memcheck" DXFCUT_ROBUST_SMALL=1 DXFCUT_TEST_TIMEOUT=900 \
    check test_robust-dxfcut "$build/tests/robust/test_robust" || status=1
fi

dxfcut=$(find "$build/src/cli" -maxdepth 1 -type f -executable -name dxfcut | head -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for example in examples/*.dxf; do
  [ -e "$example" ] || continue
  name=$(basename "$example" .dxf)
  # Exit 1 (a drawing with errors) is an answer too; memcheck's own is 99.
  check "dxfcut-$name" bash -c "$memcheck '$dxfcut' --force --log '$work/$name.log' -o '$work/$name.txt' '$example'; [ \$? -ne 99 ]" ||
    status=1
done
exit "$status"
