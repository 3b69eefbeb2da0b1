#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: site_snmpv3_context
short_description: Set the SNMPv3 context name of a site's cards in one task, writing only where it differs
version_added: 1.0.0
description:
  - Runs C(corvane-cli snmpv3 set-context) once for all the site's cards; each card is read, written only when
    its context name differs, and read back.
  - In check mode it refuses the name the real run refuses, then reads every card's table and compares.
extends_documentation_fragment:
  - corvane.cards.card.site
  - corvane.cards.card.fleet
  - action_common_attributes
attributes:
  check_mode:
    support: full
  diff_mode:
    support: none
  platform:
    platforms: posix
options:
  context:
    description:
      - The context name, at most 8 characters.
    type: str
    required: true
author:
  - Corvane maintainers (@corvane)
'''

EXAMPLES = r'''
- name: One context name on every card of the site
  corvane.cards.site_snmpv3_context:
    devices: [10.1.20.11, 10.1.20.12, ops@10.1.20.31]
    account: admin
    password: "{{ vault_card_password }}"
    context: dc1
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
      description: The card's word.
      type: str
      sample: verified
    changed:
      description: Whether the card was written (in check mode, whether it would be).
      type: bool
    failed:
      description: Whether the card failed.
      type: bool
    msg:
      description: Why the card failed.
      type: str
      returned: when the card failed

outcomes:
  description: How many cards ended with each word.
  returned: always
  type: dict
  sample: {"verified": 3}
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.cards.plugins.module_utils.corvane_cli import (
    SITE_MODULE_ARGS, Cli, Fleet, check_context, check_site_options, site_argument_spec, site_cards)


def main():
    module = AnsibleModule(argument_spec=site_argument_spec(context=dict(type='str', required=True)),
                           supports_check_mode=True, **SITE_MODULE_ARGS)
    check_site_options(module)
    context = module.params['context']
    check_context(module, context)
    cli = Cli(module)
    fleet = Fleet(cli)
    try:
        devices = ['--devices', cli.device_file(site_cards(module))]
        if module.check_mode:
            cli.validate(['snmpv3', 'set-context'] + devices + [context])
            args = ['snmpv3', 'get'] + devices + ['--json', '--parallel', str(module.params['parallel'])]
        else:
            args = ['snmpv3', 'set-context'] + devices + [context, '--json'] + cli.fleet_options()
        data = cli.fleet(args)
        for row in data:
            if module.check_mode and row.get('table') is not None:
                before = row['table'].get('contextName')
                fleet.add(row, word='unchanged' if before == context else 'differs', before=before)
            else:
                fleet.add(row)
    finally:
        cli.cleanup()
    fleet.exit(module)


if __name__ == '__main__':
    main()
