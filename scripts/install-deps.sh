#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what Corvane needs on Debian 12, and nothing when everything is
# there already.
#
#   install-deps.sh            building and running corvane, corvane-cli and
#                              corvane-cardsim (scripts/run.sh), and the test
#                              LAN of "Try it without cards"
#   install-deps.sh --package  also building the Debian package and the Ansible
#                              collection (scripts/package.sh)
#   install-deps.sh --tests    also every test and benchmark (scripts/test.sh)
set -euo pipefail

programs=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  nlohmann-json3-dev
  libcap2-bin iproute2 python3
)
# ansible-core: ansible-galaxy builds the Ansible collection; the tests run
# ansible-doc and ansible-playbook.
package=(dpkg-dev pandoc librsvg2-bin man-db file ansible-core)
tests=(
  clang libclang-rt-14-dev
  libgtest-dev googletest libbenchmark-dev
  zlib1g-dev libssl-dev
  nftables
  xvfb xauth x11-utils dbus-x11 at-spi2-core python3-pyatspi
  tftp-hpa tftpd-hpa atftp curl
  python3-pysnmp4
  lintian desktop-file-utils
  # The Ansible collection's gates and unit tests: ansible-test sanity
  # --local with Debian's packages (tests/ansible/ansible_test_debian.py),
  # ansible-lint, yamllint, pytest.
  ansible-lint yamllint python3-voluptuous pylint python3-pycodestyle python3-pytest shellcheck
)

packages=("${programs[@]}")
case "${1-}" in
  "") ;;
  --package) packages+=("${package[@]}") ;;
  --tests) packages+=("${package[@]}" "${tests[@]}") ;;
  *) echo "install-deps.sh: unknown argument $1 (--package or --tests)" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
# tftpd-hpa is a peer for the tests, run by them on loopback: its package
# would start a TFTP server on every interface. No daemon starts while the
# packages install (policy-rc.d), and it is not started at boot either.
guard=""
if [[ " ${missing[*]} " == *" tftpd-hpa "* ]] && [ ! -e /usr/sbin/policy-rc.d ]; then
  guard=/usr/sbin/policy-rc.d
  printf '#!/bin/sh\nexit 101\n' | $sudo tee "$guard" >/dev/null
  $sudo chmod 755 "$guard"
fi
status=0
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" || status=$?
[ -n "$guard" ] && $sudo rm -f "$guard"
if [[ " ${missing[*]} " == *" tftpd-hpa "* ]] && command -v systemctl >/dev/null; then
  $sudo systemctl disable --now tftpd-hpa >/dev/null 2>&1 || true
fi
exit $status
