#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: card_config
short_description: Set fields of a network card's configuration, writing only what differs
version_added: 1.0.0
description:
  - Reads the card's configuration, and when one of the named I(fields) differs from its wanted value, saves a
    backup, writes the card with every other field as it was read, and reads it back (C(corvane-cli config set)).
    A card that holds the values already is not written, and the task reports no change.
  - In check mode it refuses the values the real run refuses, then compares (C(corvane-cli config check)) and
    sends no write.
  - With C(--diff) it shows the named fields before and after.
  - The values are checked as the Configuration dialog checks them before anything is sent.
  - Its action plugin refuses, on the controller and before any card is touched, a play that would give two
    cards one C(ipAddress), C(hostName) or C(ipv6Address) (every card that would share the value fails).
extends_documentation_fragment:
  - corvane.cards.card
  - corvane.cards.card.backup
  - action_common_attributes
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
  platform:
    platforms: posix
options:
  fields:
    description:
      - The wanted values by the keys of C(corvane-cli config get --json) (C(systemContact), C(hostName),
        C(systemLocation), C(ipAddress), C(subnetMask), C(gatewayAddress), C(dnsAddress), C(dhcpClient),
        C(webEnabled), C(telnetEnabled), C(webPort), C(telnetPort), C(timeMode), C(timeZone), C(timeServer1),
        C(timeServer2), C(year), C(month), C(day), C(hour), C(minute), C(second), C(userLimits), C(ipv6Address),
        C(ipv6PrefixLength), C(ipv6Gateway), C(ipv6Dns), C(dhcpv6Client)), or C(date) (MM/DD/YYYY) and C(time)
        (hh:mm:ss).
      - Flags are C(1)/C(true) (enabled) or C(0)/C(false); C(timeMode) 0 is SNTP, 1 manual; C(timeZone) is the
        index in the Configuration dialog's list; the IPv6 fields are taken only with C(dhcpv6Client=0).
        C(corvane-cli config set --help) says more.
      - A field that is not named is never changed. C(ipAddress), C(hostName) and C(ipv6Address) are a card's own.
    type: dict
    required: true
author:
  - Corvane maintainers (@corvane)
'''

EXAMPLES = r'''
- name: NTP servers on every card (nothing written where they are set already)
  corvane.cards.card_config:
    device: "{{ card_address }}"
    account: admin
    password: "{{ vault_card_password }}"
    fields:
      timeMode: 0
      timeServer1: ntp1.example.org
      timeServer2: ntp2.example.org
      timeZone: 13
    backup_options:
      dir_path: backups/

- name: Audit only; the task reports changed where a card has drifted
  corvane.cards.card_config:
    device: "{{ card_address }}"
    account: admin
    password: "{{ vault_card_password }}"
    fields: {telnetEnabled: false, webPort: 80}
  check_mode: true
  register: drift
'''

RETURN = r'''
before:
  description: The configuration as read before any write, with the keys of C(corvane-cli config get --json).
  returned: success
  type: dict
  sample: {"hostName": "ups-paris-1", "timeZone": 13, "timeServer1": "pool.ntp.org", "hasIPv6": true}
after:
  description:
    - The configuration read back after the write; the same as I(before) when nothing was written.
    - In check mode, I(before) with the wanted values put in (nothing was written).
  returned: success
  type: dict
  sample: {"hostName": "ups-paris-1", "timeZone": 13, "timeServer1": "ntp1.example.org", "hasIPv6": true}
backup_path:
  description:
    - Where the configuration read before the write was saved (C(corvane-cli config restore) and
      M(corvane.cards.card_restore) write it back), on the controller with I(backup_options), else on the host
      that ran the module.
    - Null when nothing was written, in check mode, and with I(backup=false).
  returned: success
  type: str
  sample: backups/10.1.20.11_20261215T120000Z.json
backup_host_path:
  description: Where the backup is on the host that ran the module, when it was also fetched to the controller.
  returned: when I(backup_options) named a directory and a write followed
  type: str
  sample: /root/.local/state/corvane/backups/10.1.20.11_20261215T120000Z.json
result:
  description: C(corvane-cli)'s word for the card, C(unchanged) or C(verified) (written and read back); in check
    mode C(matches) or C(differs).
  returned: success
  type: str
  sample: verified
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.cards.plugins.module_utils.corvane_cli import (
    BACKUP_OPTIONS, Cli, card_argument_spec, field_args, outcome, settle_backup)

# The fields that name several keys of the configuration.
PARTS = {'date': (('month', 'day', 'year'), '/'), 'time': (('hour', 'minute', 'second'), ':')}


def put(config, field, wanted):
    """The card's configuration with a wanted value (as corvane-cli echoes
    it) put in, typed as the card's JSON types it."""
    keys, sep = PARTS.get(field, ((field,), None))
    values = wanted.split(sep) if sep else [wanted]
    for key, value in zip(keys, values):
        if isinstance(config.get(key), int) and not isinstance(config.get(key), bool):
            try:
                value = int(value)
            except ValueError:
                pass
        config[key] = value


def shown(config, fields):
    keys = [k for f in fields for k in PARTS.get(f, ((f,), None))[0]]
    return dict((k, config.get(k)) for k in keys)


def main():
    module = AnsibleModule(
        argument_spec=card_argument_spec(fields=dict(type='dict', required=True), **BACKUP_OPTIONS),
        supports_check_mode=True,
    )
    cli = Cli(module)
    fields = module.params['fields']
    wanted = field_args(module, fields)
    get = ['config', 'get', cli.card, '--json']

    if module.check_mode:
        # The values are refused here as the real run refuses them, and only
        # then is the card read.
        cli.validate(['config', 'set', cli.card] + wanted)
        before = cli.read(get)
        args = ['config', 'check', cli.card] + wanted + ['--json']
        rc, data, err = cli.call(args)
        row = cli.row(data, optional=True)
        said = outcome(row)
        if not (rc == 0 and said == 'matches' or rc == 1 and said == 'differs'):
            cli.fail(args, rc, err, row)
        after = dict(before)
        for d in row.get('differences') or []:
            put(after, d['field'], d['wanted'])
        backup = dict(backup_path=None)
        changed = said == 'differs'
    else:
        before = cli.read(get)
        args = ['config', 'set', cli.card] + wanted + ['--json']
        rc, data, err = cli.call(args)
        row = cli.row(data, optional=True)
        said = outcome(row)
        if rc != 0 or said not in ('unchanged', 'verified'):
            cli.fail(args, rc, err, row, changed=said.startswith('written'), before=before,
                     backup_path=(row or {}).get('backup'))
        changed = said == 'verified'
        backup = settle_backup(module, row.get('backup'), changed)
        after = cli.read(get) if changed else before

    result = dict(changed=changed, before=before, after=after, result=said, **backup)
    if module._diff:
        result['diff'] = dict(before=shown(before, fields), after=shown(after, fields))
    module.exit_json(**result)


if __name__ == '__main__':
    main()
