#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fixture of the package tests: the .deb from the build directory as it is
# (CPack only; scripts/package.sh also builds first).
set -euo pipefail
build=${CORVANE_BUILD_DIR:?CORVANE_BUILD_DIR names the build directory}
command -v dpkg-shlibdeps >/dev/null || { echo "SKIP: dpkg-shlibdeps (dpkg-dev) is missing"; exit 77; }
rm -f "$build"/package/corvane_*.deb
cd "$build"
cpack --config CPackConfig.cmake >/dev/null
ls "$build"/package/corvane_*.deb
