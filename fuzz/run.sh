#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang in their own build directory and
# runs each for a fixed time. Exits non-zero when a target finds a crash, a
# leak, a sanitizer report or a hang; the input is kept in the findings folder.
#   FUZZ_SECONDS    seconds per target (default 60)
#   FUZZ_BUILD_DIR  build directory (default build-fuzz)
#   FUZZ_MAX_LEN    longest input tried, bytes (default 4096)
# A finding, once fixed, goes to fuzz/regressions/ under a name that says its
# cause: test_fuzz_replay replays it in every test run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD_DIR:-build-fuzz}
max_len=${FUZZ_MAX_LEN:-4096}
cxx=${FUZZ_CXX:-clang++}

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDXFCUT_FUZZ=ON -DDXFCUT_BUILD_TESTS=OFF -DDXFCUT_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_read fuzz_convert fuzz_machine

# Seeds are read, never written: new inputs go to a scratch corpus.
seeds=(fuzz/corpus)
for dir in fuzz/regressions examples tests/data; do
  [ -d "$dir" ] && seeds+=("$dir")
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for target in fuzz_read fuzz_convert fuzz_machine; do
  work="$build/fuzz/$target.corpus"
  findings="$build/fuzz/$target.findings"
  mkdir -p "$work" "$findings"
  echo "== $target: ${seconds}s"
  if ! "$build/fuzz/$target" "$work" "${seeds[@]}" \
      -max_total_time="$seconds" -max_len="$max_len" -timeout=20 -rss_limit_mb=2048 \
      -dict=fuzz/dxf.dict -artifact_prefix="$findings/" -print_final_stats=1 \
      2>"$build/fuzz/$target.log"; then
    tail -n 60 "$build/fuzz/$target.log"
    echo "$target: finding kept in $findings" >&2
    status=1
  else
    grep -E '^(stat::number_of_executed_units|Done)' "$build/fuzz/$target.log" || true
  fi
done
exit "$status"
