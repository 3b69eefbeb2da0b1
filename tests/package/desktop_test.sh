#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop entry passes desktop-file-validate: no error, no warning, and
# no hint but the one that its two categories bring (the menu may list the
# program under both Network and System, which is what it is).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
entry=$here/../../packaging/corvane.desktop
command -v desktop-file-validate >/dev/null ||
  { echo "SKIP: desktop-file-validate is missing (scripts/install-deps.sh --tests installs desktop-file-utils)"; exit 77; }
out=$(desktop-file-validate "$entry" 2>&1)
rc=$?
rest=$(grep -v 'hint: value "Network;System;" for key "Categories" .* contains more than one main category' <<<"$out")
if [ $rc != 0 ] || [ -n "$rest" ]; then
  echo "FAIL: desktop-file-validate $entry:"
  echo "$out"
  exit 1
fi
grep -qx 'Categories=Network;System;' "$entry" || { echo "FAIL: Categories is not Network;System;"; exit 1; }
grep -qx 'Icon=corvane' "$entry" || { echo "FAIL: Icon is not corvane"; exit 1; }
echo "ok: $entry"
