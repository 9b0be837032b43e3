#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs LinuxCNC's interpreter over every program a writer makes. A program
# passes when the interpreter reads it to the end: rs274 -g stops at the
# first error, prints it on stderr followed by the offending line, and exits
# 1. The classic programs end without M2 on purpose, so the one message
# allowed is the end-of-file one; with --silent not even that (programs that
# end with M2 or M30). Every move line must also have reached the canon,
# there must be some, and no arc of a program named *slivers* may have become
# a whole circle.
#
# Usage: rs274_check.sh [--silent] PROGRAM_WRITER RS274 [WRITER_ARG...]
# The writer is run with its arguments and then the folder to write into.
set -u
silent=0
if [ "${1-}" = --silent ]; then
  silent=1
  shift
fi
writer=$1
rs274=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! "$writer" "$@" "$work/ngc"; then
  echo "writing the programs failed"
  exit 1
fi

end_message="File ended with no percent sign or program end"
passed=0
failed=0
for program in "$work"/ngc/*.ngc; do
  name=$(basename "$program")
  # Each run its own HOME: runs sharing one spoil each other's tool table.
  home=$(mktemp -d "$work/home.XXXXXX")
  HOME=$home "$rs274" -g "$program" >"$home/canon" 2>"$home/messages" </dev/null
  status=$?
  # What is left once the progress line and, unless silent, the end-of-file
  # message and the program line echoed after it are taken out.
  errors=$(awk -v end="$end_message" -v silent="$silent" '
    skip { skip = 0; next }
    $0 == "executing" { next }
    !silent && $0 == end { skip = 1; next }
    { print }' "$home/messages")
  reached_end=0
  if [ "$status" -eq 0 ]; then
    reached_end=1
  elif [ "$silent" -eq 0 ] && grep -qxF "$end_message" "$home/messages"; then
    reached_end=1
  fi
  moves=$(tr -d '\r' <"$program" | grep -cE '^G[0-3] ')
  canon=$(grep -cE ' (STRAIGHT_TRAVERSE|STRAIGHT_FEED|ARC_FEED)\(' "$home/canon")
  # Arcs that end where they started: whole circles on the machine.
  circles=$(awk '
    /(STRAIGHT_TRAVERSE|STRAIGHT_FEED|ARC_FEED)\(/ {
      split($0, call, "("); split(call[2], arg, ",")
      x = arg[1] + 0; y = arg[2] + 0
      if (call[1] ~ /ARC_FEED$/ && x == px && y == py) n++
      px = x; py = y
    }
    END { print n + 0 }' "$home/canon")
  allowed=$circles
  case $name in *slivers*) allowed=0 ;; esac
  if [ -z "$errors" ] && [ "$reached_end" -eq 1 ] && [ "$moves" -gt 0 ] && [ "$moves" -eq "$canon" ] &&
     [ "$circles" -eq "$allowed" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED $name: exit status $status, $moves move lines, $canon motions, $circles whole circles"
    sed 's/^/  | /' "$home/messages" | head -20
  fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
