#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package corvane_<version>_<arch>.deb into build/package/
# (or $CORVANE_BUILD_DIR/package) from the build directory, and beside it the
# Ansible collection corvane-cards-<version>.tar.gz (ansible/): a configured
# build is only brought up to date, with its own settings, so nothing is
# compiled twice. Arguments, if any, go to the configure step.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build}
for tool in cpack dpkg-shlibdeps pandoc rsvg-convert ansible-galaxy; do
  command -v "$tool" >/dev/null || { echo "package: $tool is missing (scripts/install-deps.sh --package installs it)" >&2; exit 1; }
done
if [ -f "$build/CMakeCache.txt" ] && [ $# = 0 ]; then
  cmake --build "$build" -j"$(nproc)"
else
  # A package holds no tests: a new build directory is made without them.
  fresh=()
  [ -f "$build/CMakeCache.txt" ] || fresh=(-DCORVANE_BUILD_TESTS=OFF)
  CORVANE_BUILD_DIR=$build "$top/scripts/build.sh" "${fresh[@]}" "$@"
fi
rm -f "$build"/package/corvane_*.deb
(cd "$build" && cpack --config CPackConfig.cmake >/dev/null)
ls "$build"/package/corvane_*.deb
"$top/scripts/build-collection.sh" "$build/package"
