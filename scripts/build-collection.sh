#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Ansible collection corvane.cards (ansible/) into DIR as
# corvane-cards-<version>.tar.gz with ansible-galaxy, Ansible writing
# nothing outside a temporary directory. scripts/package.sh runs it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: build-collection.sh DIR}
command -v ansible-galaxy >/dev/null ||
  { echo "build-collection: ansible-galaxy is missing (scripts/install-deps.sh --package installs ansible-core)" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=ansible-env.sh
. "$top/scripts/ansible-env.sh" "$work"
ansible-galaxy collection build "$top/ansible" --output-path "$out" --force >/dev/null
version=$(sed -n 's/^version: *//p' "$top/ansible/galaxy.yml")
ls "$out/corvane-cards-$version.tar.gz"
