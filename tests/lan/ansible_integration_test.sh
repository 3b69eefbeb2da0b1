#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The collection's integration targets (ansible/tests/integration/targets)
# against simulated cards of two sites in the test LAN: each target runs
# as a role with ansible-playbook inside the PC namespace, the cards its
# inventory hosts (ansible_connection: local), and asserts what it finds.
# Before them, the example playbooks run in check mode and write nothing.
# Then no password may show in anything Ansible printed (-vvv). Ansible writes
# nothing into the home directory or the source tree.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export CORVANE_BUILD_DIR=${CORVANE_BUILD_DIR:-$here/../../build-test}
[ "$(id -u)" = 0 ] || { echo "SKIP: the test LAN needs root for network namespaces"; exit 77; }
command -v ansible-playbook >/dev/null ||
  { echo "SKIP: ansible-playbook is missing (scripts/install-deps.sh --tests installs ansible-core)"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# shellcheck source=../../scripts/ansible-env.sh
. "$here/../../scripts/ansible-env.sh" "$out/ansible"
sim=$CORVANE_BUILD_DIR/cardsim/corvane-cardsim
for v in 1.6 1.7 2.1; do
  "$sim" --write-image "$out/fw-$v.bin" --product "QUIVA NMC" --version $v --size 20000 >/dev/null
done
printf '[System]\nContact=ops\n' >"$out/configure.ini"
python3 - "$out" "$CORVANE_BUILD_DIR/cli/corvane-cli" <<'PY'
import json, sys
out, cli = sys.argv[1:3]
card = lambda n, **v: {f"c{n}": dict(card_address=f"198.18.0.{n}", **v)}  # noqa: E731
inventory = {"all": {
    "vars": {"ansible_connection": "local", "ansible_python_interpreter": "/usr/bin/python3",
             "corvane_cli": cli, "card_password": "lilacfox", "snmp_auth_password": "authsecret9",
             "backups_dir": f"{out}/backups", "upload_file": f"{out}/configure.ini",
             "image_16": f"{out}/fw-1.6.bin", "image_17": f"{out}/fw-1.7.bin", "image_21": f"{out}/fw-2.1.bin"},
    "children": {
        "card_modules": {"hosts": card(20)},
        "card_firmware": {"hosts": {**card(21, behind=True), **card(22, behind=False)}},
        "card_config_guard": {"hosts": {**card(23), **card(24)}, "vars": {"shared_address": "198.18.0.99"}},
        "site_modules": {"hosts": {"lyon": {"site_cards": [f"198.18.1.{10 + i}" for i in range(5)]}}},
        "site_provision": {"hosts": {"rack": {"new_cards": [
            {"mac": f"00:19:C6:00:00:{51 + i}", "fields": {"ipAddress": f"198.18.0.{60 + i}", "hostName": f"rack-{i}"}}
            for i in range(2)]}}}}}}
json.dump(inventory, open(f"{out}/inventory.json", "w"))
# The example playbooks' inventory, as a site would write it: a small site
# card by card, a large one as its jump host with a device file.
with open(f"{out}/lyon.csv", "w") as f:
    f.write("address,account\n" + "".join(f"198.18.1.{10 + i},admin\n" for i in range(5)))
examples = {"all": {
    "vars": dict(inventory["all"]["vars"], ansible_become=False, card_account="admin",
                 ntp={"timeMode": 0, "timeServer1": "ntp1.example.org"}, backup_dir=f"{out}/backups"),
    "children": {"cards": {"children": {"paris": {"hosts": {**card(21), **card(22)}}}},
                 "sites": {"hosts": {"lyon": {"site_devices": f"{out}/lyon.csv"}}}}}}
json.dump(examples, open(f"{out}/examples.json", "w"))
PY
targets=$here/../../ansible/tests/integration/targets
touch "$out/start"
status=0
# shellcheck disable=SC2016
"$here/lan.sh" --card-range 198.18.0.20 5 24 --card 198.19.1.50/24 --card-range 198.18.0.60 2 24 --sim "$here/ansible_integration_cards.json" --sim-log "$out/sim.log" \
  --link2 198.18.1.1/24 --card2-range 198.18.1.10 5 24 --sim2 "$here/ansible_integration_site2.json" \
  --sim2-log "$out/sim2.log" -- \
  bash -c '
  out=$1 targets=$2 examples=$3 cli_dir=$4
  sleep 1
  passed=0 failed=0
  # The example playbooks in check mode, the image on the controller only:
  # they run, and no card is sent a write.
  since=$(cat "$out/sim.log" "$out/sim2.log" | wc -l)
  if PATH=$cli_dir:$PATH ansible-playbook -i "$out/examples.json" "$examples/playbook.yml" -e firmware="$out/fw-2.1.bin" --check --diff \
      >"$out/examples.out" 2>&1 &&
    cat "$out/sim.log" "$out/sim2.log" | tail -n +$((since + 1)) | python3 -c "
import json, sys
sent = [e for e in map(json.loads, sys.stdin) if e.get(\"event\") == \"request\"
        and e[\"command\"] not in (\"Discover\", \"Configure\", \"SNMPv3\")]
sys.exit(1 if sent else 0)"; then
    echo "ok   examples in check mode"; passed=$((passed + 1))
  else
    echo "FAIL examples in check mode"; failed=$((failed + 1)); grep -v "^ok:\|^skipping:\|^$" "$out/examples.out" | tail -30
  fi
  for t in card_modules card_firmware card_config_guard site_modules site_provision; do
    printf -- "- hosts: %s\n  gather_facts: false\n  roles: [{role: %s}]\n" "$t" "$targets/$t" >"$out/$t.yml"
    if ansible-playbook -i "$out/inventory.json" "$out/$t.yml" -vvv >"$out/$t.out" 2>&1; then
      echo "ok   $t"; passed=$((passed + 1))
    else
      echo "FAIL $t"; failed=$((failed + 1)); grep -v "^ok:\|^skipping:\|^$" "$out/$t.out" | cut -c1-600 | tail -40
    fi
  done
  if grep -l -e lilacfox -e authsecret9 "$out"/*.out; then echo "FAIL: a password in the output above"; failed=$((failed + 1)); fi
  echo "ansible integration: $passed passed, $failed failed"
  [ "$failed" = 0 ]' _ "$out" "$targets" "$here/../../ansible/examples" "$CORVANE_BUILD_DIR/cli" || status=$?
left=$(find "$here/../../ansible" -newer "$out/start" -o -name __pycache__ | head)
[ -z "$left" ] || { echo "FAIL: the run wrote into the source tree: $left"; status=1; }
exit $status
