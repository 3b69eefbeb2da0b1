#!/usr/bin/env bash
# Configures and builds into build/ (or $CORVANE_BUILD_DIR). Warnings stay
# warnings unless the arguments say otherwise (scripts/test.sh passes
# -DCORVANE_WERROR=ON): a newer compiler's new warning must not stop a build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WERROR=OFF "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
