#!/usr/bin/env bash
# Builds dxfcut and its benchmarks in Release and runs every benchmark; ends
# with a table of the ratios against their goals.
#   bash bench/run.sh [build-dir] [extra Google Benchmark options]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-bench}"
shift || true

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDXFCUT_BUILD_BENCH=ON \
  -DDXFCUT_BUILD_TESTS=OFF -DDXFCUT_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target dxfcut dxfcut_bench >/dev/null

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) CPUs"
echo "The plain scan at 10^5 entities takes a minute or two per drawing."
"$build/bench/dxfcut_bench" "$@"
