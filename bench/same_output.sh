#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Converts the same drawings with two dxfcut builds and compares every byte
# they write: the G-code, the run log, the screen and the exit status. A
# change made for speed must leave all of them as they were.
#   bash bench/same_output.sh OLD_DXFCUT NEW_DXFCUT DRAWING...
# A drawing whose name starts with "chain" is converted with the classic
# profile, any other with --profile grbl (bench/whole writes both kinds into
# its data folder: parts_N.dxf and chain_N.dxf). Both read the profiles of
# this tree (DXFCUT_PROFILE_DIR), so that a copied program finds them too.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export DXFCUT_PROFILE_DIR="${DXFCUT_PROFILE_DIR:-$root/profiles}"
if [ $# -lt 3 ]; then
  echo "usage: $0 OLD_DXFCUT NEW_DXFCUT DRAWING..." >&2
  exit 2
fi
old="$1"
new="$2"
shift 2
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
differ=0
for drawing in "$@"; do
  name="$(basename "$drawing")"
  profile=()
  extension=TXT
  case "$name" in
    chain*) ;;
    *) profile=(--profile grbl); extension=nc ;;
  esac
  for build in old new; do
    program="$old"
    [ "$build" = new ] && program="$new"
    mkdir -p "$work/$build"
    # The log is named the same for both, as it names the files it writes.
    (cd "$work/$build" && "$program" --force --log run_log.txt "${profile[@]}" -o "out.$extension" "$drawing" \
      >screen.txt 2>&1; echo "$?" >status.txt)
  done
  for file in "out.$extension" run_log.txt screen.txt status.txt; do
    if cmp -s "$work/old/$file" "$work/new/$file"; then
      echo "same:    $name $file ($(wc -c <"$work/new/$file") bytes)"
    else
      echo "DIFFERS: $name $file"
      differ=1
    fi
  done
done
exit "$differ"
