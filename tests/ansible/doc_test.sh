#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The collection's documentation and argument specs (doc_check.py), with
# Ansible writing only into a temporary directory. Nothing is sent to any
# card.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command -v ansible-doc >/dev/null ||
  { echo "SKIP: ansible-doc is missing (scripts/install-deps.sh --tests installs ansible-core)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../../scripts/ansible-env.sh
. "$here/../../scripts/ansible-env.sh" "$work"
status=0
python3 "$here/doc_check.py" "$here/../../ansible" || status=1
exit $status
