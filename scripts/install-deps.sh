#!/usr/bin/env bash
# Installs what building, running and testing Corvane needs on Debian 12,
# and nothing when everything is there already.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  libgtest-dev googletest libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  nlohmann-json3-dev zlib1g-dev libssl-dev
  iproute2 nftables libcap2-bin python3
  xvfb xauth x11-utils dbus-x11 at-spi2-core python3-pyatspi
  tftp-hpa atftp curl
  python3-pysnmp4
  dpkg-dev lintian desktop-file-utils pandoc librsvg2-bin man-db file
)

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
