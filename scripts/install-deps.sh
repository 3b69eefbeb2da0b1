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
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
