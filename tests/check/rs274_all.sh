#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs G-code programs through LinuxCNC's interpreter and fails on any message.
# rs274 -g prints "executing" as it starts, then, for the first error, the
# message and the offending line on stderr. A program passes when stderr holds
# nothing else, the interpreter exits 0 (it read to a program end), and every
# motion line reached the canon as one STRAIGHT_TRAVERSE, STRAIGHT_FEED or
# ARC_FEED; with cutter compensation (G41.1/G42.1) as at least one, since the
# interpreter goes round each outside corner by an arc of its own.
#
# Usage: rs274_all.sh PROGRAM_OR_FOLDER...
#   folders are searched for *.ngc, *.nc, *.gcode, *.tap and *.txt (any case)
#   RS274 (default: rs274 on the PATH), JOBS (default: number of processors)
# Exit status: 0 all pass (or rs274 missing: skipped), 1 some failed, 2 usage.
set -u

rs274=${RS274:-$(command -v rs274 || true)}
if [ -z "$rs274" ] || [ ! -x "$rs274" ]; then
  echo "rs274 not found (Debian package linuxcnc-uspace): skipped"
  exit 0
fi
if [ "$#" -eq 0 ]; then
  echo "usage: rs274_all.sh PROGRAM_OR_FOLDER..."
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for arg in "$@"; do
  if [ -d "$arg" ]; then
    find "$arg" -type f \( -iname '*.ngc' -o -iname '*.nc' -o -iname '*.gcode' -o -iname '*.tap' -o -iname '*.txt' \) -print0
  else
    printf '%s\0' "$arg"
  fi
done >"$work/list"

check_one() {
  local program=$1 work=$2 rs274=$3
  local home
  home=$(mktemp -d "$work/run.XXXXXX")
  # Each run its own HOME: runs sharing one spoil each other's tool table.
  HOME=$home "$rs274" -g "$program" >"$home/canon" 2>"$home/messages" </dev/null
  local status=$?
  local messages moves canon
  messages=$(grep -vxF executing "$home/messages")
  moves=$(tr -d '\r' <"$program" | sed -e 's/([^)]*)//g' -e 's/;.*//' |
    awk 'BEGIN { m = "" }
      {
        line = toupper($0); gsub(/[ \t]/, "", line)
        if (match(line, /G0*[0-3]([^0-9.]|$)/)) m = substr(line, RSTART, RLENGTH)
        if (m != "" && line ~ /[XYZ][-+.0-9]/) n++
      }
      END { print n + 0 }')
  canon=$(grep -cE ' (STRAIGHT_TRAVERSE|STRAIGHT_FEED|ARC_FEED)\(' "$home/canon")
  local enough=0
  if [ "$moves" -eq "$canon" ]; then
    enough=1
  elif [ "$canon" -gt "$moves" ] && grep -qE 'G4[12]\.1' "$program"; then
    enough=1
  fi
  if [ -z "$messages" ] && [ "$status" -eq 0 ] && [ "$enough" -eq 1 ]; then
    echo "PASS" >"$home/result"
  else
    {
      echo "FAILED $program: exit status $status, $moves move lines, $canon motions"
      sed 's/^/  | /' "$home/messages" | grep -vxF '  | executing' | head -20
    } >"$home/result"
  fi
  cat "$home/result"
  rm -f "$home/canon"
}
export -f check_one

jobs=${JOBS:-$(nproc)}
# Appended: cat may copy a file with copy_file_range, which does not share
# the write offset safely between parallel writers, and lines were lost.
: >"$work/out"
xargs -0 -P "$jobs" -I{} bash -c 'check_one "$1" "$2" "$3"' _ {} "$work" "$rs274" <"$work/list" >>"$work/out"

total=$(tr -cd '\0' <"$work/list" | wc -c)
passed=$(grep -c '^PASS$' "$work/out")
grep -v '^PASS$' "$work/out"
echo "rs274: $total programs, $passed passed, $((total - passed)) failed"
[ "$total" -gt 0 ] && [ "$passed" -eq "$total" ]
