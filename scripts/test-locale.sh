#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Generates de_DE.UTF-8, the comma-decimal locale some tests convert under;
# they are skipped, saying so, where it is missing. Needs root (or sudo).
set -euo pipefail
if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then exit 0; fi
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
if ! command -v locale-gen >/dev/null || [ ! -f /etc/locale.gen ]; then
  echo "test-locale.sh: no locale-gen (package locales): the comma-decimal tests are skipped" >&2
  exit 0
fi
if ! $SUDO -n true 2>/dev/null && [ -n "$SUDO" ]; then
  echo "test-locale.sh: not root: de_DE.UTF-8 not generated, the comma-decimal tests are skipped" >&2
  exit 0
fi
$SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
$SUDO locale-gen >/dev/null
