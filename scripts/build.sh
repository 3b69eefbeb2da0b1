#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds into build/ (or $CORVANE_BUILD_DIR). Warnings stay
# warnings unless the arguments say otherwise (scripts/test.sh passes
# -DCORVANE_WERROR=ON): a newer compiler's new warning must not stop a build.
#
#   build.sh [--programs] [CMAKE OPTIONS...]
#
# --programs (scripts/run.sh) builds corvane, its launcher, corvane-cli and
# corvane-cardsim only, and configures a new build directory without the
# tests, whose packages only "install-deps.sh --tests" installs. A build
# directory configured before keeps its own settings.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build}
targets=()
if [ "${1-}" = --programs ]; then
  shift
  targets=(--target corvane corvane-launcher corvane-cli corvane-cardsim)
  [ -f "$build/CMakeCache.txt" ] || set -- -DCORVANE_BUILD_TESTS=OFF "$@"
fi
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=OFF "$@" >/dev/null
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
