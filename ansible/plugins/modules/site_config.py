#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: site_config
short_description: Set fields of the configuration of a site's cards in one task, writing only what differs
version_added: 1.0.0
description:
  - Runs C(corvane-cli config set) once for all the site's cards (I(devices) or I(devices_file)), up to
    I(parallel) at once; each card is read, backed up, written only where a named field differs, and read back.
  - In check mode it refuses the values the real run refuses (also a card's own C(ipAddress), C(hostName) or
    C(ipv6Address) for several cards), then compares (C(corvane-cli config check)) and sends no write.
  - With C(--diff) it shows, per card, the fields that differ.
extends_documentation_fragment:
  - corvane.cards.card.site
  - corvane.cards.card.fleet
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
      - The wanted values, as M(corvane.cards.card_config) takes them. A field that is not named is never changed.
      - C(ipAddress), C(hostName) and C(ipv6Address) are a card's own, refused for more than one card.
      - With I(backup_options), each card's backup keeps its own name (I(backup_options.filename) is not used).
    type: dict
    required: true
author:
  - Corvane maintainers (@corvane)
'''

EXAMPLES = r'''
- name: NTP servers on all the site's cards, a canary card first
  corvane.cards.site_config:
    devices_file: /etc/corvane/site.csv
    account: admin
    password: "{{ vault_card_password }}"
    fields: {timeMode: 0, timeServer1: ntp1.example.org, timeServer2: ntp2.example.org}
    first: 1
    max_failures: 3
    backup_options:
      dir_path: "backups/{{ inventory_hostname }}"
'''

RETURN = r'''
cards:
  description: Each card's result, in the order the cards were given.
  returned: always
  type: list
  elements: dict
  contains:
    address:
      description: The card's address.
      type: str
      sample: 10.1.20.11
    outcome:
      description:
        - The card's word, C(unchanged), C(verified) (written and read back), C(written, read back differs),
          C(no response), C(refused (Error N)), C(not reached); in check mode C(matches) or C(differs).
      type: str
      sample: verified
    changed:
      description: Whether the card was written.
      type: bool
    failed:
      description: Whether the card failed.
      type: bool
    differences:
      description: The fields that differed, each with C(field), C(card) (the card's value) and C(wanted).
      type: list
      elements: dict
      returned: where a field differed
    backup_path:
      description: Where the card's backup is (on the controller with I(backup_options)); null when none was kept.
      type: str
    msg:
      description: Why the card failed.
      type: str
      returned: when the card failed
outcomes:
  description: How many cards ended with each word.
  returned: always
  type: dict
  sample: {"verified": 12, "unchanged": 37, "no response": 1}
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.cards.plugins.module_utils.corvane_cli import (
    BACKUP_OPTIONS, SITE_MODULE_ARGS, Cli, Fleet, check_site_options, field_args, in_order,
    site_argument_spec, site_cards)


def main():
    module = AnsibleModule(
        argument_spec=site_argument_spec(fields=dict(type='dict', required=True), **BACKUP_OPTIONS),
        supports_check_mode=True, **SITE_MODULE_ARGS)
    check_site_options(module)
    p = module.params
    wanted = field_args(module, p['fields'])
    cli = Cli(module)
    fleet = Fleet(cli)
    try:
        devices = ['--devices', cli.device_file(site_cards(module))]
        check = ['config', 'check'] + devices + wanted + ['--json', '--parallel', str(p['parallel'])]
        checked = []
        if module.check_mode or module._diff:
            # The values are refused as the real run refuses them before
            # any card is read.
            cli.validate(['config', 'set'] + devices + wanted)
            data = cli.fleet(check)
            checked = data
        if module.check_mode:
            for row in data:
                fleet.add(row)
        else:
            args = ['config', 'set'] + devices + wanted + ['--json'] + cli.fleet_options()
            data = cli.fleet(args)
            for row, drift in in_order(data, checked, lambda row: row.get('address')):
                card = fleet.add(row)
                fleet.settle_write(module, card, row, (drift or {}).get('differences') or [])
    finally:
        cli.cleanup()
    extra = {}
    if module._diff:
        extra['diff'] = fleet.diff('address')
    fleet.exit(module, **extra)


if __name__ == '__main__':
    main()
