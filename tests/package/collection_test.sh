#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Ansible collection as scripts/package.sh builds it: corvane-cards-
# <version>.tar.gz of the collection's own version (galaxy.yml: semantic
# versioning, and the newest release of its changelog), holding every
# module playbooks are promised and what they import, no bytecode; installed
# from the file alone, ansible-doc renders a module from the installed copy.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$here/../..
command -v ansible-galaxy >/dev/null ||
  { echo "SKIP: ansible-galaxy is missing (scripts/install-deps.sh --tests installs ansible-core)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$(sed -n 's/^version: *//p' "$top/ansible/galaxy.yml")
tarball=$("$top/scripts/build-collection.sh" "$work/out") || { echo "FAIL: the collection does not build"; exit 1; }

passed=0
failed=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then passed=$((passed + 1)); else echo "FAIL: $1"; failed=$((failed + 1)); fi
}
check "galaxy.yml's version $version is MAJOR.MINOR.PATCH" grep -Eqx '[0-9]+\.[0-9]+\.[0-9]+' <<<"$version"
check "the changelog's newest release is $version" python3 -c '
import sys, yaml
releases = yaml.safe_load(open(sys.argv[1]))["releases"]
newest = max(releases, key=lambda v: tuple(int(p) for p in v.split(".")))
sys.exit(0 if newest == sys.argv[2] else 1)' "$top/ansible/changelogs/changelog.yaml" "$version"
check "named corvane-cards-$version.tar.gz (the collection's version): $tarball" \
  test "$(basename "$tarball")" = "corvane-cards-$version.tar.gz"
files=$(tar tzf "$tarball")
for f in MANIFEST.json FILES.json README.md meta/runtime.yml plugins/module_utils/corvane_cli.py \
  plugins/doc_fragments/card.py examples/inventory.yml examples/playbook.yml COPYING changelogs/changelog.yaml \
  plugins/plugin_utils/card_action.py plugins/inventory/cards.py \
  plugins/modules/{card_facts,card_config,card_firmware,card_snmpv3_user,card_snmpv3_context}.py \
  plugins/modules/{card_restore,card_reset,card_upload}.py plugins/action/{card_config,card_firmware}.py \
  plugins/modules/{site_config,site_check,site_firmware,site_snmpv3_user,site_snmpv3_context}.py; do
  check "the tarball holds $f" grep -qx "$f" <<<"$files"
done
check "no bytecode in the tarball" bash -c '! grep -q "__pycache__\|\.pyc$" <<<"$1"' _ "$files"
manifest=$(tar xzf "$tarball" -O MANIFEST.json)
check "MANIFEST.json names corvane.cards $version" python3 -c '
import json, sys
info = json.loads(sys.argv[1])["collection_info"]
sys.exit(0 if (info["namespace"], info["name"], info["version"]) == ("corvane", "cards", sys.argv[2]) else 1)' \
  "$manifest" "$version"

# Installed from the file alone (nothing fetched), as a site would.
# shellcheck source=../../scripts/ansible-env.sh
. "$top/scripts/ansible-env.sh" "$work/ansible"
export ANSIBLE_COLLECTIONS_PATH=$work/installed
check "ansible-galaxy installs the tarball offline" \
  ansible-galaxy collection install --offline "$tarball" -p "$work/installed" >/dev/null
check "ansible-doc renders card_config from the installed copy" \
  grep -q "installed/ansible_collections/corvane/cards/plugins/modules/card_config.py" \
  <(ansible-doc corvane.cards.card_config 2>&1)

echo "collection: $passed passed, $failed failed"
[ "$failed" = 0 ]
