#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes, with dxfcut, the programs rs274_check.sh hands to LinuxCNC's
# interpreter: the examples and the profile fixtures under the bundled
# linuxcnc profile, the examples under the bundled profiles of real
# machines, and the fixtures' own profiles on their drawings.
#
# Usage: linuxcnc_programs.sh DXFCUT SOURCE_DIR OUTDIR
set -u
dxfcut=$1
source=$2
out=$3
data=$source/tests/data/profile
mkdir -p "$out"
export DXFCUT_PROFILE_DIR=$source/profiles
failed=0

# convert PROFILE DRAWING NAME [SETTING...]: a clean conversion to OUTDIR/NAME.ngc,
# each SETTING given as --set.
# FORCE=1: the drawing has errors on purpose; the program written with
# --force (exit status 1) is checked all the same.
convert() {
  local force=() allowed=0
  if [ "${FORCE-0}" = 1 ]; then force=(--force); allowed=1; fi
  local settings=() setting
  for setting in "${@:4}"; do settings+=(--set "$setting"); done
  "$dxfcut" --profile "$1" --log "$out/run.log" -o "$out/$3.ngc" "${force[@]}" "${settings[@]}" "$2" 2>"$out/screen"
  local status=$?
  if [ "$status" -ne 0 ] && { [ "$status" -ne "$allowed" ] || [ ! -s "$out/$3.ngc" ]; }; then
    echo "dxfcut --profile $1 $2 failed:"
    sed 's/^/  | /' "$out/screen"
    failed=1
  fi
}

for drawing in "$source"/examples/*.dxf "$data"/*.dxf; do
  case $(basename "$drawing") in
    # The plate shows a missing block on purpose; what is written is sound.
    plate.dxf) FORCE=1 convert linuxcnc "$drawing" "linuxcnc_$(basename "$drawing" .dxf)" ;;
    *) convert linuxcnc "$drawing" "linuxcnc_$(basename "$drawing" .dxf)" ;;
  esac
done
# The examples with leads, an overcut and a start rule, with and without a kerf.
for drawing in "$source"/examples/*.dxf; do
  name=$(basename "$drawing" .dxf)
  force=0
  [ "$name" = plate ] && force=1
  FORCE=$force convert linuxcnc "$drawing" "leads_arc_$name" cut.lead_in=3 cut.lead_out=2 cut.overcut=1 path.start=corner
  FORCE=$force convert linuxcnc "$drawing" "leads_line_$name" cut.lead_in=3 cut.lead_out=2 cut.lead_kind=line \
    cut.kerf=1.5 path.start=long-edge cut.small_hole=8 cut.small_hole_feed=60
done
# Leads and tabs together, in passes: the tabs keep off the leads.
for drawing in "$source"/examples/*.dxf; do
  name=$(basename "$drawing" .dxf)
  force=0
  [ "$name" = plate ] && force=1
  FORCE=$force convert grbl-router "$drawing" "router_leads_$name" cut.lead_in=3 cut.lead_out=2 cut.overcut=1
done
for profile in grbl-laser grbl-router linuxcnc-plasma; do
  for drawing in "$source"/examples/*.dxf; do
    name="${profile}_$(basename "$drawing" .dxf)"
    case $(basename "$drawing") in
      plate.dxf) FORCE=1 convert "$profile" "$drawing" "$name" ;;
      *) convert "$profile" "$drawing" "$name" ;;
    esac
  done
done
convert "$data/layers.toml" "$data/layers.dxf" layers_named
convert "$data/tool_lines.toml" "$data/two_runs.dxf" two_runs_tool_lines
convert "$data/tool_z.toml" "$data/two_runs.dxf" two_runs_tool_z
rm -f "$out/run.log" "$out/screen"
exit $failed
