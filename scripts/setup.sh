#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and converts the bundled example drawing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
rm -f examples/bracket.TXT
build/src/cli/dxfcut --log build/quon.txt examples/bracket.dxf
echo "G-code: examples/bracket.TXT (run log: build/quon.txt)"
