#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: site_check
short_description: Audit the configuration of a site's cards in one task
version_added: 1.0.0
description:
  - Reads all the site's cards at once (C(corvane-cli config check), up to I(parallel) at once) and compares the
    named I(fields) with the wanted values. Nothing is ever written, so the task never reports a change.
  - I(drifted) lists the cards that differ; the task fails only for cards that could not be read (no answer,
    a refused account), and then only when I(fail_on_unread) is set.
  - The values are refused as M(corvane.cards.site_config) refuses them.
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
  fields:
    description:
      - The wanted values, as M(corvane.cards.card_config) takes them.
    type: dict
    required: true
  fail_on_unread:
    description:
      - Fail the task when a card could not be read.
    type: bool
    default: true
author:
  - Corvane maintainers (@corvane)
'''

EXAMPLES = r'''
- name: Which cards have drifted from the NTP settings
  corvane.cards.site_check:
    devices_file: /etc/corvane/site.csv
    account: admin
    password: "{{ vault_card_password }}"
    fields: {timeMode: 0, timeServer1: ntp1.example.org}
  register: audit

- name: Report
  ansible.builtin.debug:
    msg: "{{ audit.drifted | length }} of {{ audit.cards | length }} cards differ: {{ audit.drifted }}"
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
      sample: differs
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
    differences:
      description: The fields that differ, each with C(field), C(card) (the card's value) and C(wanted).
      type: list
      elements: dict
      returned: where a field differs
outcomes:
  description: How many cards ended with each word.
  returned: always
  type: dict
  sample: {"matches": 48, "differs": 2}
drifted:
  description: The addresses of the cards that differ.
  returned: always
  type: list
  elements: str
  sample: ["10.1.20.12"]
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.cards.plugins.module_utils.corvane_cli import (
    SITE_MODULE_ARGS, Cli, Fleet, check_site_options, field_args, site_argument_spec, site_cards)


def main():
    module = AnsibleModule(
        argument_spec=site_argument_spec(fields=dict(type='dict', required=True),
                                         fail_on_unread=dict(type='bool', default=True)),
        supports_check_mode=True, **SITE_MODULE_ARGS)
    check_site_options(module)
    p = module.params
    wanted = field_args(module, p['fields'])
    cli = Cli(module)
    fleet = Fleet(cli)
    try:
        devices = ['--devices', cli.device_file(site_cards(module))]
        cli.validate(['config', 'set'] + devices + wanted)
        args = ['config', 'check'] + devices + wanted + ['--json'] + cli.fleet_options()
        data = cli.fleet(args)
        for row in data:
            card = fleet.add(row, changed=False)
            if not p['fail_on_unread']:
                card['failed'] = False
    finally:
        cli.cleanup()
    fleet.exit(module, drifted=[c['address'] for c in fleet.cards if c['outcome'] == 'differs'])


if __name__ == '__main__':
    main()
