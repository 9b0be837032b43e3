#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package of this tree and checks it with lintian:
#   bash scripts/package.sh [BUILD_DIR]     # -> BUILD_DIR/dxfcut_VERSION_ARCH.deb
# A Release build with Debian's hardening flags, without tests, stripped by
# cpack; the dependencies come from dpkg-shlibdeps. A lintian error fails it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-deb}
bash scripts/install-deps.sh package

# The package is the same wherever the tree was checked out.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
prefix_map="-ffile-prefix-map=$PWD=."
rm -rf "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDXFCUT_BUILD_TESTS=OFF -DDXFCUT_MAN=ON \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) $prefix_map" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j"${JOBS:-$(nproc)}"
(cd "$build" && fakeroot cpack -G DEB >/dev/null)
deb=$(ls "$build"/dxfcut_*.deb)

# Errors fail the build; warnings and notes are printed for whoever looks.
lintian --fail-on error --tag-display-limit 0 "$deb" | tee "$build/lintian.txt"
echo "package: $deb"
