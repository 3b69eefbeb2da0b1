#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# lintian on the package: no error and no warning. Informational tags are
# shown, not failed on; overrides, if ever needed, go in the package with a
# reason beside each.
set -uo pipefail
build=${CORVANE_BUILD_DIR:?CORVANE_BUILD_DIR names the build directory}
command -v lintian >/dev/null || { echo "SKIP: lintian is missing (scripts/install-deps.sh --tests installs it)"; exit 77; }
debs=("$build"/package/corvane_*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: no package in $build/package (the package.build test makes it)"; exit 1; }
# As root lintian says it should not be; that line is not a finding.
lintian --display-info --fail-on error,warning "${debs[0]}" 2> >(grep -v "running with root privileges" >&2)
