#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Converts every drawing of LibreCAD's library and the fixtures of
# tests/data/check with dxfcut, compares each program with the drawing as
# ezdxf reads it (compare.py), checks their arcs with GRBL's rule
# (grbl_arc_rule.py), runs them through rs274 where it is installed
# (rs274_all.sh), and prints a summary per folder and DXF version.
#
# Usage: run_library.sh [DXFCUT]
#   DXFCUT          dxfcut to run (or the first argument)
#   DXFCUT_PROFILE  profile passed as --profile (default linuxcnc; empty: none)
#   DXFCUT_ARGS     more dxfcut options (e.g. --force)
#   KERF            mm: converts with --set cut.kerf=KERF and compares each cut
#                   within 0.05 + KERF/2 of the drawing (it lies KERF/2 off the
#                   drawn line), the drawing within 0.05 + KERF of the cuts (an
#                   inside corner of angle A lies KERF/2 / sin(A/2) from them:
#                   a kerf at 60 degrees)
#   COMPARE_ARGS    compare.py options (default --cut-only: the drawing must be
#                   cut, not travelled over; e.g. add --skip-entry-moves)
#   LIBRARY         drawings (default /usr/share/librecad/library)
#   FIXTURES        more drawings (default tests/data/check)
#   JOBS            parallel runs (default: number of processors)
#   OUT             folder for programs, logs and results (default: a
#                   temporary one, removed at the end)
# Exit status: 0 every drawing converted and passed, or skipped (ezdxf or
# numpy missing); 1 some drawing failed; 2 usage.
set -u

here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
dxfcut=${1:-${DXFCUT:-}}
profile=${DXFCUT_PROFILE-linuxcnc}
library=${LIBRARY:-/usr/share/librecad/library}
fixtures=${FIXTURES:-$here/../data/check}
jobs=${JOBS:-$(nproc)}
kerf=${KERF:-}

if [ -z "$dxfcut" ] || [ ! -x "$dxfcut" ]; then
  echo "usage: run_library.sh DXFCUT (or set DXFCUT): dxfcut '${dxfcut}' not found"
  exit 2
fi
dxfcut=$(cd "$(dirname "$dxfcut")" && pwd)/$(basename "$dxfcut")
if ! "$python" -c 'import ezdxf, numpy' 2>/dev/null; then
  echo "ezdxf or numpy missing for $python (Debian python3-ezdxf, python3-numpy): skipped"
  exit 0
fi

if [ -n "${OUT:-}" ]; then
  out=$OUT
  mkdir -p "$out"
else
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
rm -rf "$out/runs" "$out/batches"
mkdir -p "$out/runs"

{
  if [ -d "$library" ]; then
    (cd "$library" && find . -type f -iname '*.dxf' | sort) | sed "s|^\./|library\t$library/|"
  else
    echo "library $library not found (Debian package librecad-data): the fixtures only" >&2
  fi
  find "$fixtures" -maxdepth 1 -type f -name '*.dxf' | sort | sed 's|^|fixtures\t|'
} >"$out/list"

# One line of the list: kind TAB path. The rest comes from the environment.
convert_one() {
  local kind path rel group name dir
  IFS=$'\t' read -r kind path <<<"$1"
  if [ "$kind" = library ]; then
    rel=${path#"$LIBRARY_ROOT"/}
    group=${rel%%/*}
  else
    rel=$(basename "$path")
    group=fixtures
  fi
  name=$(printf '%s' "$kind/$rel" | tr '/ ' '__')
  dir=$RUN_OUT/runs/$name
  mkdir -p "$dir"
  local -a options=()
  [ -n "$RUN_PROFILE" ] && options+=(--profile "$RUN_PROFILE")
  # shellcheck disable=SC2206
  options+=(${DXFCUT_ARGS:-})
  [ -n "$RUN_KERF" ] && options+=(--set "cut.kerf=$RUN_KERF")
  (cd "$dir" && timeout 300 "$RUN_DXFCUT" "${options[@]}" --log "$dir/run.log" -o "$dir/program.ngc" "$path" \
    >"$dir/dxfcut.out" 2>&1)
  local status=$? converted=0
  [ -s "$dir/program.ngc" ] && converted=1
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$group" "$rel" "$status" "$converted" "$dir" "$path" >"$dir/row"
}
export -f convert_one
export LIBRARY_ROOT=$library RUN_OUT=$out RUN_DXFCUT=$dxfcut RUN_PROFILE=$profile RUN_KERF=$kerf

tr '\n' '\0' <"$out/list" | xargs -0 -P "$jobs" -I{} bash -c 'convert_one "$1"' _ {}
cat "$out"/runs/*/row >"$out/rows.tsv"

compare_args=${COMPARE_ARGS---cut-only}
if [ -n "$kerf" ]; then
  tolerance=$(awk -v k="$kerf" 'BEGIN { printf "%.6g", 0.05 + k / 2 }')
  drawing_tolerance=$(awk -v k="$kerf" 'BEGIN { printf "%.6g", 0.05 + k }')
  compare_args="$compare_args --tolerance $tolerance --drawing-tolerance $drawing_tolerance"
fi

# Compared in batches: one Python start (ezdxf takes 0.6 s to load) per batch.
mkdir -p "$out/batches"
awk -F'\t' '$4 == 1 { print $6 "\t" $5 "/program.ngc\t" $5 "/compare.json" }' "$out/rows.tsv" |
  split -l 16 - "$out/batches/batch."
# shellcheck disable=SC2086
find "$out/batches" -type f -print0 |
  xargs -0 -P "$jobs" -n 1 "$python" "$here/compare.py" $compare_args --batch 2>"$out/compare.err"

"$python" "$here/library_summary.py" "$out/rows.tsv"
status=$?

find "$out/runs" -name program.ngc -size +0 | sort >"$out/programs"
if [ -s "$out/programs" ]; then
  tr '\n' '\0' <"$out/programs" | xargs -0 "$python" "$here/grbl_arc_rule.py" >"$out/grbl.txt"
  grbl_status=$?
  grep -v ' programs, ' "$out/grbl.txt" | head -20
  grep ' programs, ' "$out/grbl.txt"
  [ "$grbl_status" -ne 0 ] && status=1
fi

if command -v rs274 >/dev/null || [ -n "${RS274:-}" ]; then
  if [ -n "$(find "$out/runs" -name program.ngc -size +0 -print -quit)" ]; then
    JOBS=$jobs bash "$here/rs274_all.sh" "$out/runs" >"$out/rs274.txt"
    rs_status=$?
    grep -v '^  |' "$out/rs274.txt" | sed -n '/^FAILED/p' | head -20
    tail -1 "$out/rs274.txt"
    [ "$rs_status" -ne 0 ] && status=1
  fi
else
  echo "rs274 not found (Debian package linuxcnc-uspace): programs not interpreted"
fi
[ -n "${OUT:-}" ] && echo "programs, logs and results in $out"
exit "$status"
