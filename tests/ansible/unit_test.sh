#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The collection's unit tests (ansible/tests/unit: argument handling and
# result mapping against a stand-in corvane-cli, card_config's action plugin
# in a real play) with Debian's pytest, Ansible writing only into a
# temporary directory. Nothing is sent to any card.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v ansible-playbook >/dev/null || ! /usr/bin/python3 -c 'import pytest' 2>/dev/null; then
  echo "SKIP: ansible-core or python3-pytest is missing (scripts/install-deps.sh --tests installs them)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=../../scripts/ansible-env.sh
. "$here/../../scripts/ansible-env.sh" "$work"
cd "$here/../../ansible/tests/unit" &&
  PYTHONPATH=$work/collections /usr/bin/python3 -m pytest -q -p no:cacheprovider --basetemp "$work/pytest" .
