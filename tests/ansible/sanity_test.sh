#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The collection's gates, as its ecosystem runs them: ansible-test sanity
# (Debian's ansible-core, --local, with Debian's Python packages:
# ansible_test_debian.py), ansible-lint's production profile and yamllint,
# on a copy of ansible/ under ansible_collections/corvane/cards. Nothing is
# written into the source tree.
#   sanity_test.sh [sanity|lint|yamllint]...   (default all three)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
for tool in ansible-test ansible-lint yamllint; do
  command -v $tool >/dev/null ||
    { echo "SKIP: $tool is missing (scripts/install-deps.sh --tests installs it)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/ansible_collections/corvane/cards
mkdir -p "$(dirname "$copy")"
cp -r "$top/ansible" "$copy"
find "$copy" -name __pycache__ -prune -exec rm -rf {} +
# Debian's interpreter and tools only (a Python of one's own on the PATH
# would be taken for other versions ansible-test should try).
export PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=$work/home ANSIBLE_HOME=$work/home/.ansible
export ANSIBLE_COLLECTIONS_PATH=$work ANSIBLE_LOCAL_TEMP=$work/tmp PYTHONDONTWRITEBYTECODE=1
mkdir -p "$HOME"
status=0
passed=0
failed=0
gate() {  # gate NAME COMMAND...
  echo "== $1"
  if (cd "$copy" && "${@:2}"); then passed=$((passed + 1)); else echo "FAIL: $1"; failed=$((failed + 1)); status=1; fi
}
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(sanity lint yamllint)
for s in "${steps[@]}"; do
  case $s in
    sanity) gate "ansible-test sanity --local" /usr/bin/python3 "$here/ansible_test_debian.py" sanity --local --color no ;;
    lint) gate "ansible-lint --profile production" ansible-lint --profile production --nocolor --offline ;;
    yamllint) gate "yamllint --strict" yamllint --strict . ;;
    *) echo "sanity_test.sh: unknown step $s" >&2; exit 2 ;;
  esac
done
echo "collection gates: $passed passed, $failed failed"
exit $status
