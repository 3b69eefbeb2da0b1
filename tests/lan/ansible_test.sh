#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Ansible collection corvane.cards in the test LAN: ansible-playbook runs
# inside the PC namespace, the simulated cards its inventory hosts
# (ansible_connection: local), and every run is checked against what the
# simulator's log says the cards were sent. Ansible writes nothing into the
# home directory or the source tree.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export CORVANE_BUILD_DIR=${CORVANE_BUILD_DIR:-$here/../../build-test}
[ "$(id -u)" = 0 ] || { echo "SKIP: the test LAN needs root for network namespaces"; exit 77; }
command -v ansible-playbook >/dev/null ||
  { echo "SKIP: ansible-playbook is missing (scripts/install-deps.sh --tests installs ansible-core)"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# shellcheck source=../../scripts/ansible-env.sh
. "$here/../../scripts/ansible-env.sh" "$out/ansible"
export ANSIBLE_CALLBACK_PLUGINS=$here/../ansible/callback_plugins ANSIBLE_CALLBACKS_ENABLED=corvane_results
touch "$out/start"
status=0
"$here/lan.sh" --card-range 198.18.0.10 6 24 --sim "$here/cards_ansible.json" --sim-log "$out/sim.log" -- \
  python3 "$here/ansible_check.py" "$CORVANE_BUILD_DIR/cli/corvane-cli" "$out" "$here" || status=$?
left=$(find "$here/../../ansible" -newer "$out/start" -o -name __pycache__ | head)
[ -z "$left" ] || { echo "FAIL: the run wrote into the source tree: $left"; status=1; }
exit $status
