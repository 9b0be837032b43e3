#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# dxfcut-gui --version and --help answer on standard output and exit, with
# no display to open a window on and no run log left behind.
#   version_check.sh DXFCUT_GUI VERSION
set -euo pipefail
gui=$1
version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
fail() { echo "FAIL: $*" >&2; exit 1; }
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$gui" "$@"; }

out=$(run --version 2>err.txt) || fail "--version exited $?: $(cat err.txt)"
[ "$out" = "dxfcut-gui $version" ] || fail "--version printed: $out"
[ ! -s err.txt ] || fail "--version wrote to standard error: $(cat err.txt)"

run --help >help.txt 2>err.txt || fail "--help exited $?: $(cat err.txt)"
head -n 1 help.txt | grep -qx 'Usage: dxfcut-gui \[FILE\]' || fail "--help begins: $(head -n 1 help.txt)"
wide=$(awk 'length($0) > 79' help.txt)
[ -z "$wide" ] || fail "--help lines wider than 79 columns: $wide"

[ ! -e quon.txt ] || fail "a run log was written"
echo "dxfcut-gui --version and --help: no window"
