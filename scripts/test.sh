#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the tests use (apt-get), builds (if needed) and runs the whole
# test suite. BUILD_DIR and CMAKE_ARGS choose another build, e.g. the
# sanitizer one; DXFCUT_NO_INSTALL=1 installs nothing (tests whose tools are
# missing are skipped and name the package).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${DXFCUT_NO_INSTALL:-}" != 1 ]; then
  bash scripts/install-deps.sh tests
  bash scripts/test-locale.sh
fi
build_dir=${BUILD_DIR:-build}
# shellcheck disable=SC2086
cmake -S . -B "$build_dir" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
cd "$build_dir"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
