#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds dxfcut, the window and the benchmarks in Release and runs the
# benchmarks; each ends with a table of the ratios against their goals.
#   bash bench/run.sh [build-dir] [extra Google Benchmark options]
# DXFCUT_BENCH_CLI=path/to/dxfcut measures another build's whole runs.
# JOBS sets the build's parallel jobs (all CPUs unless set).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-bench}"
shift || true

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDXFCUT_BUILD_BENCH=ON \
  -DDXFCUT_BUILD_TESTS=OFF -DDXFCUT_BUILD_GUI=ON >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target dxfcut dxfcut_bench dxfcut_run_bench dxfcut_gui_bench \
  dxfcut_view_bench dxfcut_walk_bench dxfcut_contour_bench dxfcut_offset_bench dxfcut_leads_bench dxfcut_memory_bench >/dev/null

# npm's dxf-parser, the yardstick of the whole runs, in the build folder.
node_dir="$build/node"
if [ -d "$node_dir/node_modules/dxf-parser" ]; then
  export NODE_PATH="$node_dir/node_modules"
elif command -v npm >/dev/null && command -v node >/dev/null; then
  mkdir -p "$node_dir"
  if (cd "$node_dir" && npm install --no-save --no-audit --no-fund dxf-parser@1 >/dev/null 2>&1); then
    export NODE_PATH="$node_dir/node_modules"
  else
    echo "npm could not install dxf-parser: the whole runs are measured without it"
    export DXF_PARSER=0
  fi
else
  echo "npm or node not found: the whole runs are measured without dxf-parser"
  export DXF_PARSER=0
fi

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) CPUs"
echo "The plain scan at 10^5 entities takes a minute or two per drawing."
"$build/bench/dxfcut_bench" "$@"
# Whole runs of today's and classic drawings, each paired with dxf-parser on the same file.
"$build/bench/whole/dxfcut_run_bench" "$@"
# Contour planning: plates up to 10^6 pieces, and the shapes that once made it quadratic.
"$build/bench/contours/dxfcut_contour_bench" "$@"
# The kerf's offset of 10^4 contours, ours beside Clipper's.
"$build/bench/contours/dxfcut_offset_bench" "$@"
# The leads stage on sheets of parts, beside the planning before it.
"$build/bench/contours/dxfcut_leads_bench" "$@"
# After planning: the figures' walk and a save of a converted drawing.
"$build/bench/walk/dxfcut_walk_bench" "$@"
# Peak memory of whole runs: per move, per CIRCLE, per entity of classic and today's drawings.
"$build/bench/memory/dxfcut_memory_bench" "$@"
# The window, offscreen, against dxfcut on the same drawings.
"$build/bench/gui/dxfcut_gui_bench" "$@"
# The window's drawing view painting a program of 10^5 entities.
"$build/bench/view/dxfcut_view_bench" "$@"
