#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: card_config
short_description: Set fields of a network card's configuration, writing only what differs
version_added: 2.0.24
description:
  - Reads the card's configuration, and when one of the named I(fields) differs from its wanted value, saves a
    backup, writes the card with every other field as it was read, and reads it back (C(corvane-cli config set)).
    A card that holds the values already is not written, and the task reports no change.
  - In check mode it compares instead (C(corvane-cli config check)) and sends no write.
  - With C(--diff) it shows the named fields before and after.
  - The values are checked as the Configuration dialog checks them before anything is sent; a refused value
    fails the task with C(corvane-cli)'s message.
extends_documentation_fragment:
  - corvane.cards.card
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
  - Corvane maintainers <maintainers@corvane.example.org>
'''

EXAMPLES = r'''
- name: NTP servers on every card (nothing written where they are set already)
  corvane.cards.card_config:
    device: "{{ card_address }}"
    account: admin
    password: "{{ card_password }}"
    fields:
      timeMode: 0
      timeServer1: ntp1.example.org
      timeServer2: ntp2.example.org
      timeZone: 13

- name: Audit only; the task reports changed where a card has drifted
  corvane.cards.card_config:
    device: "{{ card_address }}"
    account: admin
    password: "{{ card_password }}"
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
backup:
  description:
    - The file on the site's host where C(corvane-cli) saved the configuration it read before writing (under
      C($XDG_STATE_HOME/corvane/backups)); C(corvane-cli config restore) writes it back.
    - None in check mode.
  returned: success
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
from ansible_collections.corvane.cards.plugins.module_utils.corvane_cli import Cli, card_argument_spec

# The fields that name several keys of the configuration.
PARTS = {'date': (('month', 'day', 'year'), '/'), 'time': (('hour', 'minute', 'second'), ':')}


def value_text(module, field, value):
    if isinstance(value, bool):
        return '1' if value else '0'
    if isinstance(value, (int, float)):
        return str(value)
    if isinstance(value, str):
        return value
    module.fail_json(msg='fields.%s: a text, a number or a flag is wanted, not %r' % (field, value))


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
        argument_spec=card_argument_spec(fields=dict(type='dict', required=True)),
        supports_check_mode=True,
    )
    cli = Cli(module)
    fields = module.params['fields']
    wanted = ['%s=%s' % (f, value_text(module, f, v)) for f, v in fields.items()]
    get = ['config', 'get', cli.card, '--json']
    before = cli.read(get)

    if module.check_mode:
        args = ['config', 'check', cli.card] + wanted + ['--json']
        rc, data, err = cli.call(args)
        row = cli.row(data, optional=True)
        said = row and row.get('status')
        if not (rc == 0 and said == 'matches' or rc == 1 and said == 'differs'):
            cli.fail(args, rc, err, row)
        after = dict(before)
        for d in row.get('differences') or []:
            put(after, d['field'], d['wanted'])
        backup = None
        changed = said == 'differs'
    else:
        args = ['config', 'set', cli.card] + wanted + ['--json']
        rc, data, err = cli.call(args)
        row = cli.row(data, optional=True)
        said = row and row.get('result')
        if rc != 0 or said not in ('unchanged', 'verified'):
            cli.fail(args, rc, err, row, changed=bool(said and said.startswith('written')), before=before)
        backup = row.get('backup')
        changed = said == 'verified'
        after = cli.read(get) if changed else before

    result = dict(changed=changed, before=before, after=after, backup=backup, result=said)
    if module._diff:
        result['diff'] = dict(before=shown(before, fields), after=shown(after, fields))
    module.exit_json(**result)


if __name__ == '__main__':
    main()
