#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks a built .deb as a user would meet it: unpacked into a scratch root,
# with this source tree and every build folder out of sight (an empty tmpfs
# over it), the unpacked dxfcut converts with --profile grbl, both programs
# answer --version, the manual pages render, and the desktop entry and the
# AppStream metadata validate.
#   bash scripts/check-package.sh DEB
set -euo pipefail
deb=$(realpath "$1")
src=$(cd "$(dirname "$0")/.." && pwd)
root=$(mktemp -d /tmp/dxfcut-deb.XXXXXX)
trap 'rm -rf "$root"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

dpkg-deb --extract "$deb" "$root"
cp "$src/examples/bracket.dxf" "$root/bracket.dxf"
for path in usr/bin/dxfcut usr/bin/dxfcut-gui usr/share/man/man1/dxfcut.1.gz usr/share/man/man1/dxfcut-gui.1.gz \
    usr/share/dxfcut/profiles/grbl.toml usr/share/dxfcut/profiles/linuxcnc.toml usr/share/dxfcut/profiles/classic.toml \
    usr/share/applications/dxfcut-gui.desktop usr/share/metainfo/org.dxfcut.dxfcut_gui.metainfo.xml \
    usr/share/icons/hicolor/32x32/apps/dxfcut-gui.png usr/share/icons/hicolor/scalable/apps/dxfcut-gui.svg \
    usr/share/doc/dxfcut/copyright usr/share/doc/dxfcut/changelog.gz; do
  [ -e "$root/$path" ] || fail "the package lacks $path"
done
file "$root/usr/bin/dxfcut" | grep -q ', stripped' || fail "dxfcut is not stripped"
if grep -qF "$src" "$root/usr/bin/dxfcut" "$root/usr/bin/dxfcut-gui"; then
  fail "a program holds the source path $src"
fi
dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' || fail "Depends lacks Qt: $(dpkg-deb --field "$deb" Depends)"

desktop-file-validate "$root/usr/share/applications/dxfcut-gui.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.dxfcut.dxfcut_gui.metainfo.xml"
for page in dxfcut dxfcut-gui; do
  man -l "$root/usr/share/man/man1/$page.1.gz" 2>/dev/null | grep -q '^EXIT STATUS\|^OPTIONS' || fail "man $page renders no OPTIONS"
done

# The conversion, with the source tree hidden where this can be done (root in
# a mount namespace); elsewhere the check above that no source path is compiled in stands.
convert='
  set -e
  cd "$ROOT"
  unset DXFCUT_PROFILE_DIR
  export XDG_CONFIG_HOME=$ROOT/config PATH=$ROOT/usr/bin:/usr/bin:/bin
  [ "$(command -v dxfcut)" = "$ROOT/usr/bin/dxfcut" ]
  [ ! -e "$SRC/profiles" ]
  dxfcut --profile grbl bracket.dxf 2>err.txt || { cat err.txt >&2; exit 1; }
  grep -q "^G17 G90 G94" bracket.nc
  dxfcut --version | grep -q "^dxfcut "
  env -u DISPLAY -u WAYLAND_DISPLAY dxfcut-gui --version | grep -q "^dxfcut-gui "
'
if [ "$(id -u)" = 0 ] && unshare --mount true 2>/dev/null; then
  ROOT=$root SRC=$src unshare --mount bash -c "mount -t tmpfs none '$src' && $convert" \
    || fail "the unpacked dxfcut did not convert with the source tree hidden"
else
  echo "check-package: no mount namespace here (not root, or in a chroot): the source tree stays in sight" >&2
  ROOT=$root SRC=/nonexistent bash -c "$convert" || fail "the unpacked dxfcut did not convert"
fi
echo "check-package: $(basename "$deb") works without the source tree"
