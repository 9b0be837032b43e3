#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Puts the licence's SPDX line at the top of every source file that lacks it
# (after a "#!" line); with --check, lists those files and fails instead.
#   bash scripts/spdx.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
[ "${1:-}" = --check ] && check=true
tag='SPDX-License-Identifier: MIT'

# Tracked and new files alike; a plain folder without git is walked.
list_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard
  else
    find . -path ./.git -prune -o -path './build*' -prune -o -type f -print | sed 's|^\./||'
  fi
}

# The comment a file's kind writes, or nothing for a file that is no source.
comment_of() {
  case $1 in
    *.cpp | *.h) echo "// $tag" ;;
    *.sh | *.py | *.cmake | */CMakeLists.txt | CMakeLists.txt | .ci/run) echo "# $tag" ;;
  esac
}

lacking=()
while IFS= read -r file; do
  [ -f "$file" ] || continue
  line=$(comment_of "$file")
  [ -n "$line" ] || continue
  # The line belongs in the first two lines (the second after a "#!").
  head -n 2 "$file" | grep -qF "$tag" && continue
  lacking+=("$file")
  $check && continue
  if head -n 1 "$file" | grep -q '^#!'; then
    { head -n 1 "$file"; echo "$line"; tail -n +2 "$file"; } >"$file.spdx"
  else
    { echo "$line"; cat "$file"; } >"$file.spdx"
  fi
  chmod --reference="$file" "$file.spdx"
  mv "$file.spdx" "$file"
done < <(list_files)

if $check; then
  if [ ${#lacking[@]} -gt 0 ]; then
    echo "no SPDX line ($tag) in:" >&2
    printf '  %s\n' "${lacking[@]}" >&2
    echo "bash scripts/spdx.sh adds it" >&2
    exit 1
  fi
  echo "every source file carries the SPDX line"
else
  echo "SPDX line added to ${#lacking[@]} files"
fi
