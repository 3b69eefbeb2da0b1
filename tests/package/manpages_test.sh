#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual pages render without a warning from man and groff (as lintian
# runs them), have a NAME line that mandb can index, and corvane-cli's lists
# every command the program has and every environment variable it reads.
set -uo pipefail
build=${CORVANE_BUILD_DIR:?CORVANE_BUILD_DIR names the build directory}
dir=$build/packaging/man
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }
for page in corvane corvane-cli corvane-cardsim; do
  f=$dir/$page.1.gz
  if [ ! -f "$f" ]; then
    command -v pandoc >/dev/null || { echo "SKIP: pandoc is missing (scripts/install-deps.sh --tests installs it)"; exit 77; }
    fail "$f was not built"
    continue
  fi
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$f" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
  lexgrog "$f" | grep -q ": \"$page - " || fail "$page.1: no NAME line mandb can read: $(lexgrog "$f")"
  man -l "$f" 2>/dev/null | grep -q "^SEE ALSO" || fail "$page.1 renders without its sections"
done
# Every command of the program's own table has its section.
text=$(MANWIDTH=200 man -l "$dir/corvane-cli.1.gz" 2>/dev/null)
while IFS=$'\t' read -r kind path _; do
  [ "$kind" = command ] && [ "$path" != corvane-cli ] || continue
  grep -q "^   $path" <<<"$text" || fail "corvane-cli.1 has no section for $path"
done < <("$build/cli/corvane-cli" --completion-data)
# And every environment variable it reads, under ENVIRONMENT.
environment=$(sed -n '/^ENVIRONMENT/,/^EXIT STATUS/p' <<<"$text")
while IFS=$'\t' read -r kind _ name _; do
  [ "$kind" = environment ] || continue
  for variable in ${name//,/ }; do
    grep -q -- "$variable" <<<"$environment" || fail "corvane-cli.1 has no ENVIRONMENT entry for $variable"
  done
done < <("$build/cli/corvane-cli" --completion-data)
echo "manpages: $failed failed"
[ $failed = 0 ]
