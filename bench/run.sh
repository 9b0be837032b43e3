#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds dxfcut, the window and the benchmarks in Release and runs the
# benchmarks; each ends with a table of the ratios against their goals.
#   bash bench/run.sh [build-dir] [extra Google Benchmark options]
# JOBS sets the build's parallel jobs (all CPUs unless set).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-bench}"
shift || true

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDXFCUT_BUILD_BENCH=ON \
  -DDXFCUT_BUILD_TESTS=OFF -DDXFCUT_BUILD_GUI=ON >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target dxfcut dxfcut_bench dxfcut_gui_bench dxfcut_view_bench >/dev/null

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) CPUs"
echo "The plain scan at 10^5 entities takes a minute or two per drawing."
"$build/bench/dxfcut_bench" "$@"
# The window, offscreen, against dxfcut on the same drawings.
"$build/bench/gui/dxfcut_gui_bench" "$@"
# The window's drawing view painting a program of 10^5 entities.
"$build/bench/view/dxfcut_view_bench" "$@"
