#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, checks that includes keep to the layers, builds
# with warnings as errors, and runs every test: unit and Qt tests, the test
# LAN end-to-end tests and the port-69 launcher test (as root), the
# accessibility test, the Ansible collection (its gates: ansible-test
# sanity, ansible-lint, yamllint; its unit and integration tests), the
# Debian package (contents, lintian), the desktop
# entry, manual pages and completion, the core under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzz targets for a bounded time.
#
# Its builds have their own directories, apart from scripts/run.sh's build/,
# so that running one after the other rebuilds nothing: build-test/
# ($CORVANE_TEST_BUILD_DIR), build-sanitize/ ($CORVANE_SANITIZE_BUILD_DIR)
# and build-fuzz/ ($CORVANE_FUZZ_BUILD_DIR).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${CORVANE_TEST_BUILD_DIR:-$top/build-test}
status=0
passed=0
failed=0
step() { echo; echo "==== $*"; }
record() { if [ "$1" = 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); status=1; fi; }

step "dependencies"
"$top/scripts/install-deps.sh" --tests || exit 1

step "layers: includes keep to the layer order"
python3 "$top/scripts/check_layers.py"; record $?

step "build (warnings are errors)"
CORVANE_BUILD_DIR=$build "$top/scripts/build.sh" -DCORVANE_WERROR=ON -DCORVANE_BUILD_TESTS=ON || exit 1

step "tests (unit, Qt, layers check, Ansible collection, test LAN, launcher, accessibility)"
(cd "$build" && ctest --output-on-failure -j2 -LE "lan|atspi|launcher|package"); record $?
(cd "$build" && ctest --output-on-failure -L "lan|atspi|launcher"); record $?

step "package: the .deb from this build (contents, lintian), desktop entry, manual pages, completion"
(cd "$build" && ctest --output-on-failure -j2 -L package); record $?

step "sanitizers: the core and its tests with ASan and UBSan"
san=${CORVANE_SANITIZE_BUILD_DIR:-$top/build-sanitize}
cmake -S "$top" -B "$san" -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_BUILD_GUI=OFF \
  -DCORVANE_WERROR=ON >/dev/null &&
  cmake --build "$san" -j"$(nproc)" --target corvane_tests corvane_cli_tests corvane_fleet_tests corvane-cli corvane-cardsim &&
  (cd "$san" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j2 -L unit)
record $?

step "fuzz targets (libFuzzer, bounded)"
CORVANE_FUZZ_SECONDS=${CORVANE_FUZZ_SECONDS:-20} "$top/fuzz/run.sh"; record $?

step "summary (test steps)"
echo "$passed passed, $failed failed"
exit $status
