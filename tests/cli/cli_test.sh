#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# corvane-cli as a script sees it: its help, its exit statuses on bad input,
# and the firmware report. Every discover call below runs in a network
# namespace of its own that has no interface but a downed loopback, so even
# a check that failed to refuse could send nothing.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=${CORVANE_BUILD_DIR:-$here/../../build}/cli/corvane-cli
sim=${CORVANE_BUILD_DIR:-$here/../../build}/cardsim/corvane-cardsim
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The exit statuses by name, from the CLI's own enum.
eval "$(sed -n 's/^ *\([A-Za-z]*\) = \([0-9]*\),.*$/\1=\2/p' "$here/../../cli/ExitStatus.h")"
: "${Done:?}" "${Failed:?}" "${BadArguments:?}"

passed=0
failed=0
expect() {  # expect NAME STATUS PATTERN -- COMMAND...
  local name=$1 code=$2 pattern=$3
  shift 4
  local out rc
  out=$("$@" 2>&1)
  rc=$?
  if [ "$rc" = "$code" ] && grep -q -E -- "$pattern" <<<"$out"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $name: exit $rc (want $code), output:"
    echo "$out" | head -5
  fi
}

expect "help lists the commands" $Done "^  discover +find the SNMP/Web cards" -- "$cli" --help
expect "help names firmware-info" $Done "^  firmware-info " -- "$cli" --help
expect "help names upgrade" $Done "^  upgrade +upgrade the firmware" -- "$cli" --help
expect "help names upload-config" $Done "^  upload-config +upload configure.ini" -- "$cli" --help
expect "command help" $Done "^Usage: corvane-cli firmware-info \[OPTIONS\] FILE\.\.\." -- "$cli" firmware-info --help
expect "help COMMAND" $Done "^  --mask MASK " -- "$cli" help discover
expect "version" $Done "^corvane-cli [0-9]+\.[0-9]+\.[0-9]+$" -- "$cli" --version
expect "no arguments" $BadArguments "^Usage: corvane-cli COMMAND" -- "$cli"
expect "unknown command" $BadArguments "unknown command frobnicate" -- "$cli" frobnicate
expect "a typo's nearest command" $BadArguments "^corvane-cli: unknown command discovr: did you mean discover\? \(see corvane-cli --help\)$" -- \
  "$cli" discovr
expect "a typo's nearest option" $BadArguments "unknown option --jsn: did you mean --json\?" -- "$cli" firmware-info --jsn x.bin
expect "help lists --version" $Done "^  --version +print the version" -- "$cli" --help
for variable in CORVANE_PASSWORD CORVANE_BATCH_PASSWORD CORVANE_AUTH_PASSWORD CORVANE_PRIV_PASSWORD XDG_STATE_HOME HOME; do
  expect "help lists $variable" $Done "^  $variable( |$)" -- "$cli" --help
done
expect "unknown option before a command" $BadArguments "^corvane-cli: unknown option --colour \(see corvane-cli --help\)" -- "$cli" --colour
expect "firmware-info needs a file" $BadArguments "needs FILE" -- "$cli" firmware-info
expect "firmware-info unknown option" $BadArguments "unknown option --csv" -- "$cli" firmware-info --csv x.bin

if unshare -n true 2>/dev/null; then
  isolated() { unshare -n "$@"; }
  expect "unknown option" $BadArguments "unknown option --colour" -- isolated "$cli" discover --colour
  expect "missing value" $BadArguments "--mask needs a value" -- isolated "$cli" discover --mask
  expect "stray argument" $BadArguments "unexpected argument 198.18.0.0" -- isolated "$cli" discover 198.18.0.0
  expect "json and csv" $BadArguments "--json or --csv" -- isolated "$cli" discover --json --csv
  for bad in 999.1.1.1 x.y.z.w 198.18.0.0/24 198.18.0 198.18.0.0.0; do
    expect "network $bad" $BadArguments "--network $bad is not a dotted quad" -- isolated "$cli" discover --network "$bad"
  done
  for bad in a.b.c.d 255.255; do
    expect "mask $bad" $BadArguments "--mask $bad is not a dotted quad" -- isolated "$cli" discover --mask "$bad"
  done
  for bad in 0.255.0.255 255.255.0.255; do
    expect "mask $bad" $BadArguments "--mask $bad is not a subnet mask" -- isolated "$cli" discover --mask "$bad"
  done
  expect "mask shorter than /8" $BadArguments "--mask 0.0.0.0 is shorter" -- isolated "$cli" discover --mask 0.0.0.0
  expect "one network or all" $BadArguments "--network names one network: not with --all" -- \
    isolated "$cli" discover --all --network 198.18.0.0
  for bad in 0 -1 1048577 12x; do
    expect "max-cards $bad" $BadArguments "--max-cards $bad is not a number from 1 to 1048576" -- \
      isolated "$cli" discover --max-cards "$bad"
  done
  expect "save into no folder" $BadArguments "the folder $work/none does not exist" -- \
    isolated "$cli" discover --save "$work/none/site.csv"
  expect "save onto a folder" $BadArguments "--save $work is not a regular file" -- isolated "$cli" discover --save "$work"
  expect "account without save" $BadArguments "--account is written by --save: not without it" -- \
    isolated "$cli" discover --account admin
  expect "account too long" $BadArguments "--account: the account is longer than 16 characters" -- \
    isolated "$cli" discover --save "$work/site.csv" --account seventeen-chars-x
  # Good values pass the checks; the namespace then has no address to send from.
  expect "good values accepted" $Failed "no usable IPv4 address" -- \
    isolated "$cli" discover --network 198.18.0.0 --mask 255.255.255.0
  expect "foreign local address" $Failed "no usable IPv4 address" -- isolated "$cli" discover --local 198.18.250.250

  # upgrade: arguments and the file are refused before anything is sent.
  printf 'fw' >"$work/fw.bin"
  export CORVANE_PASSWORD=x CORVANE_BATCH_PASSWORD=y
  # A junk image: --force lets it past the image check to the checks under test.
  up() { isolated "$cli" upgrade --tftp-port 16969 --force "$@"; }
  expect "junk image refused" $BadArguments "fw.bin: not a correct upgrade file .*--force sends it anyway" -- \
    env -u CORVANE_BATCH_PASSWORD bash -c "unshare -n '$cli' upgrade --firmware '$work/fw.bin' 198.18.0.10 198.18.0.11 </dev/null"
  expect "upgrade needs --firmware" $BadArguments "--firmware FILE is required" -- up 198.18.0.10
  expect "upgrade needs a DEVICE" $BadArguments "needs DEVICE" -- up --firmware "$work/fw.bin"
  expect "upgrade bad DEVICE" $BadArguments "198.18.0 is not an IPv4 address" -- up --firmware "$work/fw.bin" 198.18.0
  # Each card is served with its own account; --batch-account fills the cards that name none.
  expect "upgrade batch account for one card" $Done '^198\.18\.0\.10 account "admin" password' -- \
    up --dry-run --force --firmware "$work/fw.bin" --batch-account admin 198.18.0.10
  expect "upgrade ACCOUNT@ in a batch" $Done '^198\.18\.0\.11 account "admin" password' -- \
    up --dry-run --force --firmware "$work/fw.bin" --batch-account root 198.18.0.10 admin@198.18.0.11
  expect "upgrade same card twice" $BadArguments "198.18.0.10 is named twice" -- \
    up --firmware "$work/fw.bin" 198.18.0.10 198.018.0.10
  # Device files, reports and retries: refused before anything is sent.
  printf 'address,account\n198.18.0.10,admin\n198.18.0.11,guest\n' >"$work/mixed.csv"
  printf 'address,account\n198.18.0.10,admin\n198.18.0.300,admin\n' >"$work/broken.csv"
  printf '[{"address":"198.18.0.12","account":"admin","outcome":"done","error":null,"file":"fw.bin","checksum":1,"start":null,"end":null}]' \
    >"$work/alldone.json"
  printf '[{"address":"198.18.0.13","account":"admin","outcome":"no response","error":null,"file":"fw.bin","checksum":1,"start":null,"end":null}]' \
    >"$work/onefailed.json"
  while IFS='|' read -r name code pattern args; do
    # shellcheck disable=SC2086
    expect "upgrade $name" "$code" "$pattern" -- up --firmware "$work/fw.bin" $args
  done <<EOF2
report named .txt|$BadArguments|a report is named .json or .csv|--report $work/r.txt 198.18.0.10
retry with a DEVICE|$BadArguments|--retry-from takes its cards from the report|--retry-from $work/alldone.json 198.18.0.10
retry from no report|$BadArguments|none.json: cannot be read|--retry-from $work/none.json
retry, all done|$Done|nothing to retry|--retry-from $work/alldone.json
retry of one card, as a batch|$Done|198.18.0.13 account "admin" password|--dry-run --batch-account root --retry-from $work/onefailed.json
retry into its own report|$BadArguments|is the report --retry-from reads|--retry-from $work/onefailed.json --report $work/onefailed.json
device file, two accounts|$Done|198.18.0.11 account "guest" password|--dry-run --devices $work/mixed.csv
device file, bad line|$BadArguments|broken.csv.*line 3|--devices $work/broken.csv
device file, two accounts and a batch account|$Done|198.18.0.10 account "admin" password|--dry-run --batch-account root --devices $work/mixed.csv
device file and a DEVICE twice|$BadArguments|198.18.0.10 is named twice|--devices $work/mixed.csv 198.18.0.10
eleven at once|$BadArguments|--parallel 11 is not a number from 1 to 10|--parallel 11 198.18.0.10 198.18.0.11
no canary|$BadArguments|--first 0 is not a number|--first 0 198.18.0.10 198.18.0.11
failure limit not a number|$BadArguments|--max-failures x is not a number|--max-failures x 198.18.0.10 198.18.0.11
no time to verify|$BadArguments|--verify 0 is not a number|--verify=0 198.18.0.10
EOF2
  # A binary file named as a device file: refused, and nothing of it echoed.
  out=$(CORVANE_BATCH_PASSWORD=hunter2-secret unshare -n "$cli" upgrade --dry-run --force --firmware "$work/fw.bin" \
    --devices /proc/self/environ 2>&1)
  rc=$?
  if [ "$rc" = "$BadArguments" ] && grep -q "/proc/self/environ: line 1: a NUL byte" <<<"$out" &&
    ! grep -q hunter2 <<<"$out"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: --devices /proc/self/environ: exit $rc, output:"
    echo "$out" | head -5 | cut -c1-200
  fi
  # A file that is no device file (perhaps one only root may read): named,
  # and nothing of its first line shown.
  printf 'root:$y$j9T$SALTSALT$HASHHASHHASH:19000:0:99999:7:::\n' >"$work/shadow"
  for file in "$work/shadow" /etc/shadow; do
    [ -r "$file" ] || continue
    out=$(unshare -n "$cli" identify --devices "$file" 2>&1)
    rc=$?
    if [ "$rc" = "$BadArguments" ] && grep -q "$file: line [0-9]* is not a device file header" <<<"$out" &&
      ! grep -q -e "root" -e "HASH" <<<"$out"; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "FAIL: identify --devices $file: exit $rc, output:"
      echo "$out" | head -5 | cut -c1-200
    fi
  done
  # The scheduler takes the file through the batch dialog's own checks.
  printf 'fw' >"$work/fw+1.bin"
  expect "upgrade in parallel, illegal name" $BadArguments "Illegal file name!" -- \
    isolated "$cli" upgrade --tftp-port 16969 --force --parallel 2 --firmware "$work/fw+1.bin" 198.18.0.10 198.18.0.11
  expect "upgrade dry run, no file" $BadArguments "none.bin: cannot be read" -- \
    up --dry-run --firmware "$work/none.bin" 198.18.0.10
  # A dry run asks for no password and shows none.
  expect "upgrade dry run" $Done '^198\.18\.0\.11 account "admin" password \*{8}$' -- \
    env -u CORVANE_BATCH_PASSWORD bash -c "unshare -n '$cli' upgrade --dry-run --force --firmware '$work/fw.bin' --batch-account admin 198.18.0.10 198.18.0.11 </dev/null"
  expect "upgrade bad port" $BadArguments "--tftp-port 0 is not a number from 1 to 65535" -- \
    isolated "$cli" upgrade --tftp-port 0 --force --firmware "$work/fw.bin" 198.18.0.10
  expect "upgrade missing file" $BadArguments "Can't open the file\." -- up --firmware "$work/none.bin" 198.18.0.10
  expect "upgrade batch name rule" $BadArguments "Illegal file name!" -- \
    up --firmware "$work/nine.bin " 198.18.0.10 198.18.0.11
  expect "upgrade no batch password" $BadArguments "no batch password: set CORVANE_BATCH_PASSWORD" -- \
    env -u CORVANE_BATCH_PASSWORD bash -c "unshare -n '$cli' upgrade --force --firmware '$work/fw.bin' 198.18.0.10 198.18.0.11 </dev/null"
  # Port 69 held by another program: a clear message, nothing sent.
  expect "upgrade without port 69" $BadArguments "UDP port 69 is in use" -- isolated python3 -c "
import socket, subprocess, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
try:
    s.bind(('0.0.0.0', 69))
except OSError:
    pass
sys.exit(subprocess.call(sys.argv[1:]))" "$cli" upgrade --force --firmware "$work/fw.bin" 198.18.0.10
  # upload-config: only configure.ini or snmp.ini, and one that opens.
  mkdir "$work/cfg"
  printf '[x]' >"$work/cfg/Configure.ini"
  cfg() { isolated "$cli" upload-config --tftp-port 16969 "$@"; }
  expect "upload-config needs --file" $BadArguments "--file PATH is required" -- cfg 198.18.0.10
  expect "upload-config name rule" $BadArguments "should be 'configure.ini' or 'snmp.ini'" -- \
    cfg --file "$work/cfg/Configure.ini" 198.18.0.10 198.18.0.11
  expect "upload-config missing file" $BadArguments "Can't open the file\." -- cfg --file "$work/cfg/snmp.ini" 198.18.0.10
  unset CORVANE_PASSWORD CORVANE_BATCH_PASSWORD

  # snmpv3: values refused before anything is sent, with the SNMPv3 dialog's limits.
  snmp() { isolated env CORVANE_PASSWORD=pw "$@"; }
  expect "snmpv3 lists its commands" $Done "^  set-context " -- "$cli" snmpv3 --help
  expect "snmpv3 get needs DEVICE" $BadArguments "needs DEVICE" -- snmp "$cli" snmpv3 get
  expect "snmpv3 bad device" $BadArguments "is not an IPv4 address" -- snmp "$cli" snmpv3 get admin@198.18.0
  for bad in 0 9 1x; do
    expect "snmpv3 index $bad" $BadArguments "--index $bad is not a number from 1 to 8" -- \
      snmp "$cli" snmpv3 set-user 198.18.0.10 --index "$bad" --name a --level noauth
  done
  expect "snmpv3 long name" $BadArguments "longer than 8 characters" -- \
    snmp "$cli" snmpv3 set-user 198.18.0.10 --index 1 --name abcdefghi --level noauth
  expect "snmpv3 empty name" $BadArguments "--name is empty" -- \
    snmp "$cli" snmpv3 set-user 198.18.0.10 --index 1 --name "" --level noauth
  expect "snmpv3 level" $BadArguments "--level high is not noauth, auth or priv" -- \
    snmp "$cli" snmpv3 set-user 198.18.0.10 --index 1 --name a --level high
  expect "snmpv3 long auth password" $BadArguments "auth password is longer than 16" -- \
    snmp CORVANE_AUTH_PASSWORD=0123456789abcdefX "$cli" snmpv3 set-user 198.18.0.10 --index 1 --name a --level auth
  expect "snmpv3 short priv password" $BadArguments "The length of Priv Password of should >=8 bytes." -- \
    snmp CORVANE_AUTH_PASSWORD=12345678 CORVANE_PRIV_PASSWORD=1234567 "$cli" snmpv3 set-user 198.18.0.10 \
    --index 1 --name a --level priv
  expect "snmpv3 no priv password" $BadArguments "no priv password" -- \
    snmp CORVANE_AUTH_PASSWORD=12345678 "$cli" snmpv3 set-user 198.18.0.10 --index 1 --name a --level priv </dev/null
  expect "snmpv3 long context" $BadArguments "longer than 8 characters" -- \
    snmp "$cli" snmpv3 set-context 198.18.0.10 contextname
  expect "snmpv3 reset needs --yes" $BadArguments "only with --yes" -- snmp "$cli" snmpv3 reset 198.18.0.10
  # Passwords in memory: snmpv3 set-user reads its auth password from the
  # environment, then waits on a FIFO for its priv password. Seen from outside
  # meanwhile: every password variable is gone from /proc/PID/environ (name
  # and value), those it read and those it never reads alike, the process is
  # not dumpable (its /proc files become root's) and writes no core. Killed
  # there: nothing is sent.
  python3 - "$cli" <<'PY' 2> >(sed 's/^/FAIL: /') && passed=$((passed + 1)) || failed=$((failed + 1))
import os, shutil, signal, subprocess, sys, tempfile
cli = sys.argv[1]
root = os.geteuid() == 0
d = tempfile.mkdtemp()
os.chmod(d, 0o755)
fifo = os.path.join(d, "priv")
os.mkfifo(fifo)
os.chmod(fifo, 0o666)
# As root the CLI runs as nobody, so that root's view of its /proc files tells dumpable from not.
user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] if root else []
secrets = {"CORVANE_AUTH_PASSWORD": "auth-sekrit-77", "CORVANE_PASSWORD": "acct-sekrit-66",
           "CORVANE_BATCH_PASSWORD": "batch-sekrit-55", "CORVANE_PRIV_PASSWORD": "priv-sekrit-44"}
env = dict(os.environ, CORVANE_TEST_MARK="plain-77", **secrets)
p = subprocess.Popen(["unshare", "-n", *user, cli, "snmpv3", "set-user", "198.18.0.10", "--index", "1", "--name", "a",
                      "--level", "priv", "--priv-password-file", fifo],
                     env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
problems = []
try:
    signal.alarm(20)
    w = open(fifo, "w")  # returns once the CLI opened it: the auth password was read before
    signal.alarm(0)
    limits = open(f"/proc/{p.pid}/limits").read()
    core = [l.split()[4:6] for l in limits.splitlines() if l.startswith("Max core file size")]
    if core != [["0", "0"]]:
        problems.append(f"core file size limits {core}, want 0 0")
    if root:
        environ = open(f"/proc/{p.pid}/environ", "rb").read()
        for name, value in secrets.items():
            if name.encode() + b"=" in environ or value.encode() in environ:
                problems.append(f"{name} is still in /proc/PID/environ")
        if b"CORVANE_TEST_MARK=plain-77" not in environ:
            problems.append("CORVANE_TEST_MARK is missing: not the CLI's environment?")
        uid = [l.split()[1] for l in open(f"/proc/{p.pid}/status") if l.startswith("Uid:")]
        owner = os.stat(f"/proc/{p.pid}/environ").st_uid
        if uid != ["65534"] or owner != 0:
            problems.append(f"dumpable: /proc/PID/environ belongs to uid {owner} (the process runs as {uid})")
    else:
        try:
            open(f"/proc/{p.pid}/environ", "rb").read()
            problems.append("dumpable: its own user may read /proc/PID/environ")
        except PermissionError:
            pass
    w.close()
except Exception as e:
    problems.append(f"{type(e).__name__}: {e}")
finally:
    p.kill()
    err = p.communicate()[1].decode(errors="replace")
    shutil.rmtree(d)
for problem in problems:
    print(f"secrets in memory: {problem}", file=sys.stderr)
if problems and err:
    print(f"its stderr: {err.strip()}", file=sys.stderr)
sys.exit(1 if problems else 0)
PY
  # Outside text in messages: arguments, paths, device files, reports and
  # backups that hold escape sequences are quoted escaped. No byte below
  # 0x20 but the line feed, no DEL and no C1 control (U+0080 to U+009F, or a
  # lone byte 0x80 to 0x9F) reaches stderr or stdout.
  python3 - "$cli" "$work" <<'PY' 2> >(sed 's/^/FAIL: /') && passed=$((passed + 1)) || failed=$((failed + 1))
import json, os, re, subprocess, sys
cli, work = sys.argv[1:3]
h = "\x1b]0;t\x07\x1b[2J\u009b\x7fx"           # as text: OSC, CSI, C1 CSI, DEL
hb = h.encode() + b"\x9b"                        # as an argument: also a lone C1 byte
d = os.path.join(work, "hostile")
os.makedirs(d, exist_ok=True)
fw = os.path.join(d, "fw.bin")
open(fw, "wb").write(b"fw")
def report(name, **fields):
    card = dict(address="198.18.0.10", account="admin", outcome="no response", error=None, file="fw.bin",
                checksum=1, start=None, end=None)
    card.update(fields)
    path = os.path.join(d, name)
    if name.endswith(".json"):
        json.dump([card], open(path, "w"))
    else:
        row = [card[k] for k in ("address", "account", "outcome", "error", "file", "checksum", "start", "end")]
        with open(path, "w", encoding="utf-8") as f:
            f.write("address,account,outcome,error,file,checksum,start,end\r\n")
            f.write(",".join('"' + str(v).replace('"', '""') + '"' if v is not None else "" for v in row) + "\r\n")
    return path
devices = os.path.join(d, "cards.csv")
open(devices, "w", encoding="utf-8").write(f"address,account\n{h},admin\n")
backup = os.path.join(d, "backup.json")
json.dump({h: 1, "hasUserLimits": True, "hasIPv6": False}, open(backup, "w"))
up = [cli, "upgrade", "--force", "--tftp-port", "16969", "--firmware", fw]
cases = [
    [cli, "identify", hb],
    [cli, "identify", b"admin@" + hb],
    [cli, "identify", "198.18.0.10", hb],
    [cli, "identify", "--devices", hb],
    [cli, "identify", "--devices", devices],
    up + ["--retry-from", report("address.json", address=h)],
    up + ["--retry-from", report("address.csv", address=h)],
    up + ["--retry-from", report("outcome.csv", outcome=h)],
    up + ["--retry-from", report("checksum.csv", checksum=h)],
    up + ["--retry-from", report("start.csv", start=h)],
    up + ["--retry-from", os.fsencode(d) + b"/" + hb + b".json"],
    up + ["--report", hb + b".txt", "198.18.0.10"],
    up + ["--parallel", hb, "198.18.0.10", "198.18.0.11"],
    up + ["--tftp-port", hb, "198.18.0.10"],
    up + ["--password-file", hb, "198.18.0.10"],
    [cli, "upgrade", "--firmware", hb + b".bin", "198.18.0.10"],
    [cli, "firmware-info", hb + b".bin"],
    [cli, "firmware-info", "--" + h],
    [cli, "config", "set", "198.18.0.10", hb + b"=1"],
    [cli, "config", "set", "198.18.0.10", hb],
    [cli, "config", "set", "198.18.0.10", "timeZone=\u009b[2J"],
    [cli, "config", "restore", "198.18.0.10", hb],
    [cli, "config", "restore", "198.18.0.10", backup],
    [cli, "discover", hb],
    [cli, "discover", "--network", hb],
    [cli, "discover", "--mask", hb],
    [cli, "discover", "--max-cards", hb],
    [cli, "discover", "--save", hb + b"/site.csv"],
    [cli, "snmpv3", "set-user", "198.18.0.10", "--index", hb, "--name", "a", "--level", "auth"],
    [cli, "snmpv3", "set-user", "198.18.0.10", "--index", "1", "--name", "a", "--level", hb],
    [cli, "snmpv3", "set-context", "198.18.0.10", "\u009b[2J\u009b[2J"],
    [cli, b"--" + hb],
    [cli, hb],
]
bad = re.compile("[\x00-\x09\x0b-\x1f\x7f-\x9f]")
env = dict(os.environ, CORVANE_PASSWORD="x", CORVANE_BATCH_PASSWORD="y")
failures = 0
for args in cases:
    r = subprocess.run(["unshare", "-n", *args], capture_output=True, env=env, stdin=subprocess.DEVNULL, timeout=20)
    for name, out in (("stderr", r.stderr), ("stdout", r.stdout)):
        try:
            text = out.decode("utf-8")
        except UnicodeDecodeError as e:
            text, failures = "", failures + 1
            print(f"{args[1:]}: {name} is not UTF-8 ({e}): {out!r}", file=sys.stderr)
        if bad.search(text):
            failures += 1
            print(f"{args[1:]}: a raw control in {name}: {out!r}", file=sys.stderr)
    if r.returncode == 0:
        failures += 1
        print(f"{args[1:]}: exit 0", file=sys.stderr)
sys.exit(1 if failures else 0)
PY
  # config: values refused before a password is asked or anything is sent.
  tab=$(printf 'a\tb')
  while IFS='|' read -r value pattern; do
    expect "config set $value" $BadArguments "$pattern" -- isolated "$cli" config set admin@198.18.0.10 "$value"
  done <<EOF_CASES
frob=1|unknown field frob
hostName|hostName is not FIELD=VALUE
hostName=$tab|hostName holds a tab
hostName=seventeen-chars-x|hostName is longer than 16 characters
timeServer1=$(printf 's%.0s' $(seq 52))|timeServer1 is longer than 51 characters
systemContact=caf€|outside Latin-1
ipAddress=198.18.0|ipAddress is not an IPv4 address
dhcpClient=2|dhcpClient takes enabled or disabled \(or 1 or 0\)
timeMode=01|timeMode takes sntp or manual \(or 0 or 1\)
timeZone=28|timeZone takes a zone of the list
timeZone=GMT+13|no zone of the list is at GMT\+13
userLimits=2|userLimits takes admin, manager and readonly
userLimits=admin:any,admin:lan|userLimits names admin twice
timeserver1=ntp|unknown field timeserver1: did you mean timeServer1\?
ipv6PrefixLength=6x|takes digits only
ipv6PrefixLength=256|is a prefix length, 0 to 128
month=May|month is not a whole number
hasIPv6=1|unknown field hasIPv6
EOF_CASES
  expect "config set twice" $BadArguments "hostName is given twice" -- \
    isolated "$cli" config set 198.18.0.10 hostName=a hostName=b
  expect "config set date and day" $BadArguments "not both" -- isolated "$cli" config set 198.18.0.10 date=1/2/2011 day=3
  expect "config set nothing" $BadArguments "needs FIELD=VALUE" -- isolated "$cli" config set 198.18.0.10
  expect "config reset unconfirmed" $BadArguments "confirm with --yes" -- isolated "$cli" config reset 198.18.0.10
  expect "config bad device" $BadArguments "is not an IPv4 address" -- isolated "$cli" config get admin@198.18.0
  expect "config no password" $BadArguments "no password" -- \
    env -u CORVANE_PASSWORD unshare -n "$cli" config get 198.18.0.10 </dev/null
  # config restore: a file that is no backup is refused before anything is sent.
  printf '{"hostName": "x", "hasUserLimits": true, "hasIPv6": false, "colour": 1}' >"$work/odd.json"
  printf '{"hostName": "x"}' >"$work/shapeless.json"
  printf '[1]' >"$work/list.json"
  expect "config restore no file" $BadArguments "cannot read" -- isolated "$cli" config restore 198.18.0.10 "$work/none"
  expect "config restore unknown field" $BadArguments "unknown field \"colour\"" -- \
    isolated "$cli" config restore 198.18.0.10 "$work/odd.json"
  expect "config restore no shape" $BadArguments "lacks hasUserLimits" -- \
    isolated "$cli" config restore 198.18.0.10 "$work/shapeless.json"
  expect "config restore not an object" $BadArguments "not a configuration backup" -- \
    isolated "$cli" config restore 198.18.0.10 "$work/list.json"
  # A dry run checks the values, needs no password and prints it masked.
  expect "config set dry run" $Done "password \*{8}" -- \
    env -u CORVANE_PASSWORD unshare -n "$cli" config set --dry-run 198.18.0.10 hostName=a </dev/null
  expect "config set dry run bad value" $BadArguments "dhcpClient takes enabled or disabled" -- \
    isolated "$cli" config set --dry-run 198.18.0.10 dhcpClient=2
  expect "config check bad value" $BadArguments "^corvane-cli config check: timeZone=GMT\+1 Paris: timeZone takes" -- \
    isolated "$cli" config check 198.18.0.10 "timeZone=GMT+1 Paris"
  expect "config set values by name" $Done "^    timeZone=GMT Dublin,Lisbon,London$" -- \
    isolated "$cli" config set --dry-run 198.18.0.10 "timeZone=GMT Dublin,Lisbon,London" timeMode=manual \
    dhcpClient=disabled userLimits=admin:any,manager:lan,readonly:lan
  expect "config reset dry run needs no --yes" $Done "Reset \(every setting" -- \
    isolated "$cli" config reset --dry-run 198.18.0.10
  expect "snmpv3 dry run short password" $BadArguments "should >=8 bytes" -- \
    snmp CORVANE_AUTH_PASSWORD=1234567 "$cli" snmpv3 set-user --dry-run 198.18.0.10 --index 1 --name a --level auth
  expect "config help lists the names" $Done "ipv6PrefixLength" -- "$cli" config set --help
  expect "config help tells the value names" $Done "timeMode sntp" -- "$cli" config check --help
else
  echo "SKIP: the discover checks need a network namespace of their own (unshare -n)"
fi

# config zones: the window's list, needing no card and no network.
expect "config zones" $Done "^13 +GMT +GMT Dublin,Lisbon,London$" -- "$cli" config zones
expect "config zones header" $Done "^Index +Offset +Time Zone$" -- "$cli" config zones
expect "config zones half hours" $Done "^9 +GMT-03:30 +GMT-03:30 Newfoundland$" -- "$cli" config zones
expect "config zones rows" $Done "^29$" -- sh -c '"$1" config zones | wc -l' _ "$cli"
expect "config zones json" $Done "^ok$" -- sh -c '"$1" config zones --json | python3 -c "
import json, sys
z = json.load(sys.stdin)
assert len(z) == 28 and list(z[0]) == [\"index\", \"offset\", \"offsetMinutes\", \"text\"], z[0]
assert [e[\"index\"] for e in z] == list(range(28))
assert z[9] == {\"index\": 9, \"offset\": \"GMT-03:30\", \"offsetMinutes\": -210, \"text\": \"GMT-03:30 Newfoundland\"}, z[9]
assert z[13][\"offset\"] == \"GMT\" and z[13][\"offsetMinutes\"] == 0 and z[27][\"offsetMinutes\"] == 720
print(\"ok\")"' _ "$cli"
expect "config zones takes no argument" $BadArguments "unexpected argument" -- "$cli" config zones 13

# The simulator's sample image is a correct upgrade file of its product and version.
expect "sample image written" 0 "^$work/sample\.bin: Product: QUIVA UPS 3000, Ver: 2\.1\.0, 65536 bytes$" -- \
  "$sim" --write-image "$work/sample.bin" --product "QUIVA UPS 3000" --version 2.1.0
expect "sample image read" $Done "File Information: Product: QUIVA UPS 3000, Ver: 2\.1\.0" -- \
  "$cli" firmware-info "$work/sample.bin"
expect "sample image, product the reader refuses" 2 'the product takes the characters from space to "y"' -- \
  "$sim" --write-image "$work/x.bin" --product "Quiz UPS" --version 2.1.0
expect "sample image needs a version" 2 "needs --product and --version" -- "$sim" --write-image "$work/x.bin" --product P
expect "sample image, no simulation" 2 "takes only --product, --version and --size" -- \
  "$sim" --write-image "$work/x.bin" --product P --version 1 --config x.json
expect "simulator version" 0 "^corvane-cardsim [0-9]+\.[0-9]+\.[0-9]+$" -- "$sim" --version

printf '123456789' >"$work/nine.bin"
python3 -c "
d = bytearray(64); d[14:23] = b'QUIVA NMC'; d[30:35] = b'01.07'
open('$work/nmc.bin', 'wb').write(bytes(d) + bytes(1000))"
cp "$work/nmc.bin" "$work/NMC.BIN"
expect "header layout" $Done "File Information: Product: QUIVA NMC, Ver: 01.07" -- "$cli" firmware-info "$work/nmc.bin"
expect "block count" $Done "Blocks: 2 of 512 bytes \(3 DATA packets\)" -- "$cli" firmware-info "$work/nmc.bin"
expect "not an upgrade file" $Failed "This is not a correct upgrade file!!!" -- "$cli" firmware-info "$work/nine.bin"
# TFTP's limit: the last block's number must fit 16 bits. Sparse images on
# both sides of it; one byte more is too large for upgrade and upload-config
# too, refused before anything is sent (in a namespace without a network).
for size in 33553919 33553920; do
  python3 -c "
d = bytearray(64); d[14:23] = b'QUIVA NMC'; d[30:35] = b'01.07'
with open('$work/big$size.bin', 'wb') as f: f.write(bytes(d)); f.truncate($size)"
done
mkdir "$work/big"
truncate -s 33553920 "$work/big/configure.ini"
expect "largest image qualifies" $Done "Blocks: 65534 of 512 bytes \(65535 DATA packets\)" -- \
  "$cli" firmware-info "$work/big33553919.bin"
expect "image too large for TFTP" $Failed \
  "^  Does not qualify: too large for TFTP: 33553920 bytes, where 512-byte blocks with 16-bit numbers carry 33553919 at most$" -- \
  "$cli" firmware-info "$work/big33553920.bin"
expect "image too large for TFTP, JSON" $Failed '"qualifies": false' -- "$cli" firmware-info --json "$work/big33553920.bin"
if unshare -n true 2>/dev/null; then
  for args in "upgrade --firmware $work/big33553920.bin" "upgrade --force --firmware $work/big33553920.bin" \
    "upgrade --dry-run --firmware $work/big33553920.bin" "upload-config --file $work/big/configure.ini"; do
    # shellcheck disable=SC2086
    expect "$args" $BadArguments "too large for TFTP: 33553920 bytes.*33553919 at most; nothing sent" -- \
      env -u CORVANE_PASSWORD unshare -n "$cli" $args 198.18.0.10 </dev/null
  done
  expect "the largest image passes" $Done "^dry run, no card commanded" -- \
    unshare -n "$cli" upgrade --dry-run --allow-other-product --allow-older --firmware "$work/big33553919.bin" 198.18.0.10
fi
# For people the CRC-32 in hexadecimal (as a dry run shows it); the signed
# decimal that the Upgrade command carries only in JSON.
expect "checksum" $Failed "^  Checksum: CRC-32 CBF43926$" -- "$cli" firmware-info "$work/nine.bin"
expect "capital name not read" $Failed 'not read: the name does not contain ".bin"' -- "$cli" firmware-info "$work/NMC.BIN"
expect "missing file" $Failed "cannot be read" -- "$cli" firmware-info "$work/none.bin"
# Only regular files are read: nothing hangs on a FIFO or on /dev/zero.
mkdir "$work/dir.bin"; mkfifo "$work/fifo.bin"; ln -s /dev/zero "$work/zero.bin"
for f in dir fifo zero; do
  expect "$f is not a regular file" $Failed "cannot be read" -- timeout 10 "$cli" firmware-info "$work/$f.bin"
done
expect "json" $Failed '"checksum": -873187034' -- "$cli" firmware-info --json "$work/nine.bin"
expect "json, an image qualifies" $Done '"qualifies": true' -- "$cli" firmware-info --json "$work/nmc.bin"
expect "a file named like an option" $Failed "Checksum: CRC-32 CBF43926" -- \
  bash -c "cd '$work' && cp nine.bin ./--nine.bin && '$cli' firmware-info -- --nine.bin"
python3 - "$work" "$cli" <<'PY' 2> >(sed 's/^/FAIL: /') && passed=$((passed + 1)) || failed=$((failed + 1))
import json, subprocess, sys
work, cli = sys.argv[1:3]
r = subprocess.run([cli, "firmware-info", "--json", f"{work}/nine.bin", f"{work}/nmc.bin", f"{work}/none.bin"],
                   capture_output=True, text=True)
got = json.loads(r.stdout)
want = [{"file": f"{work}/nine.bin", "readable": True, "qualifies": False,
         "information": "This is not a correct upgrade file!!!", "size": 9, "blockCount": 0, "checksum": -873187034},
        {"file": f"{work}/nmc.bin", "readable": True, "qualifies": True,
         "information": "Product: QUIVA NMC, Ver: 01.07", "size": 1064, "blockCount": 2},
        {"file": f"{work}/none.bin", "readable": False, "size": -1, "checksum": None}]
for g, w in zip(got, want):
    for k, v in w.items():
        if g.get(k) != v:
            sys.exit(f"--json {w['file']}: {k} is {g.get(k)!r}, want {v!r}")
if len(got) != 3 or r.returncode != 1:
    sys.exit(f"--json: {len(got)} entries, exit {r.returncode}")
PY

echo "cli: $passed passed, $failed failed"
[ $failed = 0 ]
