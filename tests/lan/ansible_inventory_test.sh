#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The inventory plugin corvane.cards.cards against simulated cards of two
# sites in the test LAN (two links of the PC namespace, the controller on
# both, as for two jump hosts): the sites' cards with their variables and
# groups, a device file instead of a discovery, the bare file that discovers
# every local network, and the cache (a second run asks no card).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export CORVANE_BUILD_DIR=${CORVANE_BUILD_DIR:-$here/../../build-test}
[ "$(id -u)" = 0 ] || { echo "SKIP: the test LAN needs root for network namespaces"; exit 77; }
command -v ansible-inventory >/dev/null ||
  { echo "SKIP: ansible-inventory is missing (scripts/install-deps.sh --tests installs ansible-core)"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# shellcheck source=../../scripts/ansible-env.sh
. "$here/../../scripts/ansible-env.sh" "$out/ansible"
status=0
"$here/lan.sh" --card-range 198.18.0.10 3 24 --sim "$here/ansible_inventory_paris.json" \
  --link2 198.18.1.1/24 --card2-range 198.18.1.10 2 24 --sim2 "$here/ansible_inventory_lyon.json" -- \
  python3 "$here/ansible_inventory_check.py" "$CORVANE_BUILD_DIR/cli/corvane-cli" "$out" || status=$?
exit $status
