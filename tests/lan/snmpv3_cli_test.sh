#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# corvane-cli snmpv3 against simulated cards: the table read, a user set at
# each level, the context name, a reset; the keys the card received equal
# RFC 3414 keys that pysnmp localises for the card's engine identifier.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${CORVANE_BUILD_DIR:-$here/../../build}
cli=$build/cli/corvane-cli
eval "$(sed -n 's/^ *\([A-Za-z]*\) = \([0-9]*\),.*$/\1=\2/p' "$here/../../cli/ExitStatus.h")"

if [ "${1:-}" = "--steps" ]; then
  # On the PC side of the test LAN: each step's exit status, stdout and stderr.
  out=$2
  step() {  # step NAME COMMAND...
    local name=$1
    shift
    "$@" >"$out/$name.out" 2>"$out/$name.err"
    echo "$name $?" >>"$out/status"
  }
  export CORVANE_PASSWORD=lilacfox
  step get1 "$cli" snmpv3 get admin@198.18.0.10 --json
  step text1 "$cli" snmpv3 get admin@198.18.0.10
  CORVANE_AUTH_PASSWORD=authpass26 CORVANE_PRIV_PASSWORD=privpass99 \
    step priv "$cli" snmpv3 set-user admin@198.18.0.10 --index 3 --name bob --level priv --replace
  CORVANE_AUTH_PASSWORD=authpass02 CORVANE_PRIV_PASSWORD=unused99 \
    step auth "$cli" snmpv3 set-user admin@198.18.0.10 --index 2 --name carol --level auth --replace
  # A slot that holds another user is not overwritten without --replace.
  CORVANE_AUTH_PASSWORD=authpass26 \
    step keep "$cli" snmpv3 set-user admin@198.18.0.10 --index 4 --name eve --level auth
  step noauth "$cli" snmpv3 set-user admin@198.18.0.10 --index 8 --name dave --level noauth
  step context "$cli" snmpv3 set-context admin@198.18.0.10 ctx2
  step get2 "$cli" snmpv3 get admin@198.18.0.10 --json
  step remove "$cli" snmpv3 remove-user admin@198.18.0.10 --user dave
  step get5 "$cli" snmpv3 get admin@198.18.0.10 --json
  CORVANE_AUTH_PASSWORD=short step short "$cli" snmpv3 set-user admin@198.18.0.10 --index 1 --name x --level auth
  step get3 "$cli" snmpv3 get admin@198.18.0.11 --json
  CORVANE_AUTH_PASSWORD=authpass26 step empty "$cli" snmpv3 set-user admin@198.18.0.11 --index 1 --name x --level auth --replace
  step noyes "$cli" snmpv3 reset admin@198.18.0.10
  step reset "$cli" snmpv3 reset admin@198.18.0.10 --yes
  step get4 "$cli" snmpv3 get admin@198.18.0.10 --json
  CORVANE_PASSWORD=wrong step refused "$cli" snmpv3 get admin@198.18.0.10
  step silent "$cli" snmpv3 get admin@198.18.0.12
  exit 0
fi

/usr/bin/python3 -c 'import pysnmp' 2>/dev/null || { echo "SKIP: python3-pysnmp4 is missing"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$here/lan.sh" --card 198.18.0.10/24 --card 198.18.0.11/24 --sim "$here/snmp_cards.json" --sim-log "$out/sim.log" \
  -- "$0" --steps "$out" || exit $?
Done=$Done Failed=$Failed BadArguments=$BadArguments /usr/bin/python3 - "$out" <<'PY'
import json, os, sys
from pyasn1.type import univ
from pysnmp.proto.secmod.rfc3414 import localkey

out = sys.argv[1]
status = dict(line.split() for line in open(f"{out}/status"))
code = {k: str(os.environ[k]) for k in ("Done", "Failed", "BadArguments")}
read = lambda name, ext: open(f"{out}/{name}.{ext}", encoding="utf-8").read()
failures = []

def expect(what, ok):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)

def key(password, engine):
    return bytes(localkey.localizeKeyMD5(localkey.hashPassphraseMD5(password.encode()),
                                         univ.OctetString(engine.encode()))).hex()

want_status = {"get1": "Done", "text1": "Done", "priv": "Done", "auth": "Done", "keep": "Failed", "noauth": "Done",
               "context": "Done", "get2": "Done", "remove": "Done", "get5": "Done", "short": "BadArguments", "get3": "Done", "empty": "Done",
               "noyes": "BadArguments", "reset": "Done", "get4": "Done", "refused": "Failed", "silent": "Failed"}
for name, want in want_status.items():
    expect(f"{name} exits {want}", status.get(name) == code[want])

get1 = json.loads(read("get1", "out"))
expect("get reads the engine identifier and the context name",
       (get1["engineId"], get1["contextName"]) == ("8000A1B2", "public"))
expect("get reads the eight users with their levels",
       [(u["index"], u["name"], u["level"]) for u in get1["users"]] ==
       [(1, "admin", "noauth"), (2, "operator", "auth"), (3, "monitor", "priv"), (4, "guest", "noauth"),
        (5, "nms", "priv"), (6, "backup", "noauth"), (7, "", "noauth"), (8, "", "noauth")])
expect("the table names the levels as the dialog does", "Auth, Priv" in read("text1", "out"))
# One card is a fleet of one: its line. A key cannot be read back; a context name can.
for name, word in (("priv", "written"), ("auth", "written"), ("noauth", "written"), ("context", "verified")):
    expect(f"{name}: its line", read(name, "out") == f"198.18.0.10 {word}\n")
expect("keep: the other user's slot is kept, and why",
       read("keep", "out") == "198.18.0.10 not reached\n" and 'user 4 is "guest"' in read("keep", "err"))
get2 = json.loads(read("get2", "out"))
expect("the card's table shows the writes",
       [(u["name"], u["level"]) for u in get2["users"]][1:3] == [("carol", "auth"), ("bob", "priv")]
       and get2["users"][7]["name"] == "dave" and get2["contextName"] == "ctx2")
expect("remove-user: the slot that held dave is empty, read back",
       read("remove", "out") == "198.18.0.10 verified\n" and json.loads(read("get5", "out"))["users"][7]["name"] == "")
expect("a short auth password is refused with the dialog's message",
       "The length of Auth Password of should >=8 bytes." in read("short", "err"))
get3 = json.loads(read("get3", "out"))
expect("a reply without a context field and with an empty engine identifier",
       (get3["engineId"], get3["contextName"], get3["users"][0]["level"]) == ("", "", "unknown"))
expect("reset needs --yes", "--yes" in read("noyes", "err"))
get4 = json.loads(read("get4", "out"))
expect("reset brings back the card's table", get4 == get1)
expect("a wrong account password", "198.18.0.10 refused (Error 2: account or password)" in read("refused", "err"))
expect("a card that does not answer", "198.18.0.12 no response" in read("silent", "err"))

log = [json.loads(line) for line in open(f"{out}/sim.log")]
sets = [e for e in log if e.get("event") == "setUsm"]
users = [(e["card"], e["index"], e["name"], e["level"], e["authKey"], e["privKey"]) for e in sets if e.get("form") == "user"]
zero = "00" * 16
want_users = [("198.18.0.10", 2, "bob", 2, key("authpass26", "8000A1B2"), key("privpass99", "8000A1B2")),
              ("198.18.0.10", 1, "carol", 1, key("authpass02", "8000A1B2"), zero),
              ("198.18.0.10", 7, "dave", 0, zero, zero),
              ("198.18.0.10", 7, "", 0, zero, zero),
              ("198.18.0.11", 0, "x", 1, key("authpass26", ""), zero)]
expect("each user form arrived twice with the keys pysnmp localises",
       users == [u for u in want_users for _ in range(2)])
first = bytes.fromhex(want_users[0][4])
expect("bob's auth key holds a zero and a tab byte", 0 in first and 9 in first)
contexts = [e["contextName"] for e in sets if e.get("form") == "context"]
expect("the context form arrived twice", contexts == ["ctx2", "ctx2"])
expect("nothing malformed", not any("error" in e for e in sets))
expect("ResetSNMPv3 arrived twice", sum(e.get("event") == "resetUsm" for e in log) == 2)
print(f"snmpv3 lan: {len(failures)} failed")
sys.exit(1 if failures else 0)
PY
