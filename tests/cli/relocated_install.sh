#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a prefix, moves the prefix elsewhere and converts
# with the moved dxfcut through PATH: the bundled profiles are found beside
# it, and a user's own by name, with no source tree to fall back on.
#   relocated_install.sh BUILD_DIR DRAWING
set -euo pipefail
build=$1
drawing=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/first" >/dev/null
mv "$scratch/first" "$scratch/moved"
cp "$drawing" "$scratch/part.dxf"
cd "$scratch"
unset DXFCUT_PROFILE_DIR
export XDG_CONFIG_HOME=$scratch/config
export PATH=$scratch/moved/bin:/usr/bin:/bin

fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(command -v dxfcut)" = "$scratch/moved/bin/dxfcut" ] || fail "dxfcut is not the moved one"
dxfcut --profile grbl part.dxf 2>err.txt || fail "grbl: $(cat err.txt)"
[ -s part.nc ] || fail "no part.nc"
head -n 2 part.nc | tr -d '\r' | grep -qx 'G17 G90 G94' || fail "part.nc is not grbl's: $(head -n 3 part.nc)"

# A user's own profile, by name.
mkdir -p config/dxfcut/profiles
printf '[output]\nextension = ".shop"\n' > config/dxfcut/profiles/shop.toml
dxfcut --profile shop part.dxf 2>err.txt || fail "shop: $(cat err.txt)"
[ -s part.shop ] || fail "no part.shop"

# An unknown name lists what is there: the bundled ones and the user's.
if dxfcut --profile nosuch part.dxf 2>err.txt; then fail "nosuch converted"; fi
grep -q 'the bundled profiles are classic, grbl, grbl-laser, grbl-router, linuxcnc, linuxcnc-plasma and shop' err.txt || fail "unknown: $(cat err.txt)"
echo "relocated install: profiles found"
