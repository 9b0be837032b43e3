#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages a need calls for, those missing only:
#   bash scripts/install-deps.sh            # build (tests included) and run
#   bash scripts/install-deps.sh tests      # and what the whole test suite uses
#   bash scripts/install-deps.sh package    # and what builds and checks the .deb
#   bash scripts/install-deps.sh ci         # everything .ci/run does
# Tests whose tools are missing are skipped and say which package they need.
set -euo pipefail
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

build=(build-essential cmake pkg-config qt6-base-dev libtomlplusplus-dev libcli11-dev
       libgtest-dev libgmock-dev libpng-dev fonts-dejavu-core)
# The reference checks (ezdxf, shapely's offsets), picture pixels (rsvg-convert), LinuxCNC's
# interpreter, LibreCAD's drawings, the comma-decimal locale.
tests=(python3 python3-ezdxf python3-numpy python3-shapely librsvg2-bin linuxcnc-uspace librecad-data locales)
package=(dpkg-dev fakeroot file help2man lintian desktop-file-utils appstream man-db)
# Fuzzing (clang), memcheck, the benchmarks and their dxflib and Clipper yardsticks, a real X server.
ci=(clang libclang-rt-14-dev valgrind libbenchmark-dev libdxflib-dev libpolyclipping-dev xvfb xauth)

wanted=("${build[@]}")
for need in "$@"; do
  case $need in
    tests) wanted+=("${tests[@]}") ;;
    package) wanted+=("${package[@]}") ;;
    ci) wanted+=("${tests[@]}" "${package[@]}" "${ci[@]}") ;;
    *) echo "install-deps.sh: unknown need \"$need\" (tests, package or ci)" >&2; exit 2 ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${wanted[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
