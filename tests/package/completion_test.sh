#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion of corvane-cli: the real program's commands and
# options, and a made-up table with a command group (the real table may have
# none yet) for subcommands, for values and arguments that name files, and
# for options and arguments that take a fixed set of words.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:?CORVANE_BUILD_DIR names the build directory}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A program whose table has the group "config" (get, set). Fields are
# separated by tabs, written here as "|".
tr '|' '\t' >"$work/table" <<'TABLE'
command|corvane-cli|corvane-cli COMMAND|-|intro
flag|corvane-cli|--version|print the version
command|corvane-cli config|corvane-cli config COMMAND|read and write|text
command|corvane-cli config get|corvane-cli config get [OPTIONS] DEVICE|read|text
argument|corvane-cli config get|DEVICE|the card
option|corvane-cli config get|--password-file|FILE|the password's file
flag|corvane-cli config get|--json|as JSON
command|corvane-cli config set|corvane-cli config set [OPTIONS] DEVICE FIELD=VALUE...|write|text
argument|corvane-cli config set|DEVICE|the card
argument|corvane-cli config set|FIELD=VALUE|a field
argument-words|corvane-cli config set|FIELD=VALUE|1|any|hostName= timeMode= timeZone= userLimits=
argument-values|corvane-cli config set|FIELD=VALUE|timeMode=|sntp manual
argument-values|corvane-cli config set|FIELD=VALUE|timeZone=|GMT-03:30 GMT-03 GMT GMT+01
argument-values|corvane-cli config set|FIELD=VALUE|userLimits=|admin:any,manager:lan admin:lan,manager:lan
option|corvane-cli config set|--timeout|SECONDS|wait
option|corvane-cli config set|--level|LEVEL|how safe
option-words|corvane-cli config set|--level|noauth auth priv
environment|corvane-cli|CORVANE_PASSWORD|a password
command|corvane-cli firmware-info|corvane-cli firmware-info FILE...|show|text
argument|corvane-cli firmware-info|FILE|a file
TABLE
printf '#!/bin/sh\ncat "%s"\n' "$work/table" >"$work/fake-cli"
chmod +x "$work/fake-cli"
mkdir "$work/files"
touch "$work/files/nmc.bin" "$work/files/notes.txt" "$work/files/--odd.bin"

# complete PROGRAM LINE: the sorted candidates for the end of LINE, with
# PROGRAM as the command word; $BREAKS, when set, as COMP_WORDBREAKS.
complete_line() {
  bash -c '
    source "$1"
    [ -z "${BREAKS+set}" ] || COMP_WORDBREAKS=$BREAKS
    COMP_LINE=$2 COMP_POINT=${#2}
    read -ra COMP_WORDS <<<"$2"
    COMP_WORDS[0]=$3
    _corvane_cli
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | tr "\n" " "' \
    _ "$here/../../packaging/corvane-cli.bash" "$2" "$1"
}

passed=0
failed=0
expect() {  # expect PROGRAM LINE WANT: the whole candidate list, space-separated
  local got
  got=$(cd "$work/files" && complete_line "$1" "$2")
  got=${got% }
  if [ "$got" = "$3" ]; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL: '$2': got '$got', want '$3'"
  fi
}
expect_has() {  # expect_has PROGRAM LINE WORD...: these are among the candidates
  local got w
  got=" $(cd "$work/files" && complete_line "$1" "$2")"
  for w in "${@:3}"; do
    if [[ $got == *" $w "* ]]; then passed=$((passed + 1)); else
      failed=$((failed + 1)); echo "FAIL: '$2': '$w' not among '$got'"
    fi
  done
}

cli=$build/cli/corvane-cli
expect_has "$cli" "corvane-cli " discover firmware-info help
expect "$cli" "corvane-cli disc" "discover"
expect "$cli" "corvane-cli --v" "--version"
expect "$cli" "corvane-cli discover --l" "--list-local --local"
expect "$cli" "corvane-cli discover --json --c" "--csv"
expect "$cli" "corvane-cli discover --mask " ""            # a mask, not a file
expect "$cli" "corvane-cli discover --local=" ""
expect "$cli" "corvane-cli discover " ""                   # no arguments to complete
expect "$cli" "corvane-cli firmware-info n" "nmc.bin notes.txt"
expect "$cli" "corvane-cli firmware-info --json nmc.bin n" "nmc.bin notes.txt"
expect "$cli" "corvane-cli firmware-info -- --o" "--odd.bin"
expect "$cli" "corvane-cli firmware-info --" "--help --json"
expect "$cli" "corvane-cli help d" "discover"
expect "$cli" "corvane-cli help discover " ""
expect "$cli" "corvane-cli config z" "zones"
expect "$cli" "corvane-cli config set 198.18.0.10 timeMode=" "manual sntp"
expect "$cli" "corvane-cli config check 198.18.0.10 dhcpClient=e" "enabled"
expect "$cli" "corvane-cli config set 198.18.0.10 timeZone=GMT+05" "GMT+05 GMT+05:30"

fake=$work/fake-cli
expect "$fake" "corvane-cli " "config firmware-info help"
expect "$fake" "corvane-cli config " "get set"
expect "$fake" "corvane-cli help " "config firmware-info"
expect "$fake" "corvane-cli config --" "--help"
expect "$fake" "corvane-cli config get --" "--help --json --password-file"
expect "$fake" "corvane-cli config get --password-file n" "nmc.bin notes.txt"
expect "$fake" "corvane-cli config get --password-file=n" "nmc.bin notes.txt"
expect "$fake" "corvane-cli config get --password-file nmc.bin " ""  # then DEVICE: not a file
expect "$fake" "corvane-cli config get 198.18.0.10 --j" "--json"
expect "$fake" "corvane-cli config set --timeout " ""
expect "$fake" "corvane-cli config set --timeout 5 --" "--help --level --timeout"
# An option's fixed set of values, and the FIELD= words of FIELD=VALUE
# (not for DEVICE before it, nor once the "=" is typed).
expect "$fake" "corvane-cli config set --level " "auth noauth priv"
expect "$fake" "corvane-cli config set --level a" "auth"
expect "$fake" "corvane-cli config set --level=p" "priv"
expect "$fake" "corvane-cli config set --level priv " ""
expect "$fake" "corvane-cli config set 198.18.0.10 time" "timeMode= timeZone="
expect "$fake" "corvane-cli config set --level auth 198.18.0.10 hostName=x t" "timeMode= timeZone="
expect "$fake" "corvane-cli config set 198.18.0.10 hostName=" ""
# The words a FIELD='s value takes, as bash replaces them: after the last
# "=" or ":" of the word when those break words, else the whole word.
expect "$fake" "corvane-cli config set 198.18.0.10 timeMode=" "manual sntp"
expect "$fake" "corvane-cli config set 198.18.0.10 timeMode=m" "manual"
expect "$fake" "corvane-cli config set 198.18.0.10 timeZone=GMT-03" "GMT-03 GMT-03:30"
expect "$fake" "corvane-cli config set 198.18.0.10 timeZone=GMT-03:" "30"
expect "$fake" "corvane-cli config set 198.18.0.10 userLimits=admin:any,m" "any,manager:lan"
expect "$fake" "corvane-cli config set 198.18.0.10 timeZone=GMT+01 timeMode=s" "sntp"
BREAKS=$' \t\n' expect "$fake" "corvane-cli config set 198.18.0.10 timeZone=GMT-03:" "timeZone=GMT-03:30"
BREAKS=$' \t\n' expect "$fake" "corvane-cli config set 198.18.0.10 timeMode=" "timeMode=manual timeMode=sntp"
BREAKS=$' \t\n=' expect "$fake" "corvane-cli config set 198.18.0.10 userLimits=a" \
  "admin:any,manager:lan admin:lan,manager:lan"
expect "$fake" "corvane-cli config set 198.18.0.10 hostName=x" ""
expect "$fake" "corvane-cli config set timeMode=" ""             # DEVICE's place: no field yet
expect "$fake" "corvane-cli config set h" ""
expect "$fake" "corvane-cli config get 198.18.0.10 g" ""    # no subcommand after an argument

# A program that cannot give its table: no candidates and no error.
printf '#!/bin/sh\nexit 1\n' >"$work/broken-cli"
chmod +x "$work/broken-cli"
expect "$work/broken-cli" "corvane-cli " ""

echo "completion: $passed passed, $failed failed"
[ "$failed" = 0 ]
