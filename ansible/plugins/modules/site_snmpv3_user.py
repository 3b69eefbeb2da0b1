#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: site_snmpv3_user
short_description: Set one of the eight SNMPv3 users on a site's cards in one task
version_added: 1.0.0
description:
  - Reads the site's cards' SNMPv3 tables (C(corvane-cli snmpv3 get)), then sets the user at I(index) to I(name)
    and I(level) (C(corvane-cli snmpv3 set-user)) on the cards that need it, up to I(parallel) at once. The
    passwords are turned into RFC 3414 keys localised with each card's engine identifier; only the keys are sent.
  - A key cannot be read back, so a user whose level needs a password is written on every run, unless
    I(update_password=on_create) and the card lists the user with this name and level already. A C(noauth) user
    that a card lists with this name is not written again.
  - In check mode it refuses what the real run refuses, then reads the tables and compares.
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
  index:
    description:
      - The user, 1 to 8 as the SNMPv3 dialog lists them.
    type: int
    required: true
  name:
    description:
      - The user name, 1 to 8 characters.
    type: str
    required: true
  level:
    description:
      - The security level.
    type: str
    choices: [noauth, auth, priv]
    required: true
  auth_password:
    description:
      - The authentication password (8 to 16 characters), needed for C(auth) and C(priv). The module hands it to
        C(corvane-cli) in that program's environment, never on its argument list; the option is marked C(no_log).
    type: str
  priv_password:
    description:
      - The privacy password (8 to 16 characters), needed for C(priv), handed over as I(auth_password) is.
    type: str
  update_password:
    description:
      - C(always) writes a user whose level needs a password on every run; C(on_create) only on the cards that
        do not list this name and level at I(index).
    type: str
    choices: [always, on_create]
    default: always
author:
  - Corvane maintainers (@corvane)
'''

EXAMPLES = r'''
- name: The monitoring user on every card of the site
  corvane.cards.site_snmpv3_user:
    devices_file: /etc/corvane/site.csv
    account: admin
    password: "{{ vault_card_password }}"
    index: 1
    name: monitor
    level: priv
    auth_password: "{{ vault_snmp_auth_password }}"
    priv_password: "{{ vault_snmp_priv_password }}"
    update_password: on_create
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
      sample: written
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
  sample: {"written": 20, "unchanged": 30}
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.cards.plugins.module_utils.corvane_cli import (
    SITE_MODULE_ARGS, USM_REQUIRED_IF, USM_USER_OPTIONS, Cli, Fleet, check_site_options, check_usm_user, in_order,
    site_argument_spec, site_cards, user_as_wanted, usm_env)


def main():
    options = dict(USM_USER_OPTIONS)
    options.update(name=dict(type='str', required=True),
                   level=dict(type='str', required=True, choices=['noauth', 'auth', 'priv']),
                   update_password=dict(type='str', default='always', choices=['always', 'on_create'], no_log=False))
    module = AnsibleModule(argument_spec=site_argument_spec(**options), required_if=USM_REQUIRED_IF,
                           supports_check_mode=True, **SITE_MODULE_ARGS)
    check_site_options(module)
    check_usm_user(module)
    p = module.params
    env = usm_env(module)
    user = ['--index', str(p['index']), '--name', p['name'], '--level', p['level']]
    cli = Cli(module)
    fleet = Fleet(cli)
    try:
        cards = site_cards(module)
        devices = ['--devices', cli.device_file(cards)]
        cli.validate(['snmpv3', 'set-user'] + devices + user, env)
        args = ['snmpv3', 'get'] + devices + ['--json', '--parallel', str(p['parallel'])]
        data = cli.fleet(args)
        unread, to_write = [], []
        for card, row in in_order(cards, data, lambda card: card[0]):
            if row is None:
                continue
            listed = [u for u in (row.get('table') or {}).get('users') or [] if u.get('index') == p['index']]
            if row.get('table') is None:
                unread.append(row)
            elif listed and user_as_wanted(p, listed[0].get('name'), listed[0].get('level')):
                fleet.add(row, word='unchanged')
            elif module.check_mode:
                fleet.add(row, word='differs')
            else:
                to_write.append(card)
        for row in unread:
            fleet.add(row)
        if to_write:
            devices = ['--devices', cli.device_file(to_write)]
            args = ['snmpv3', 'set-user'] + devices + user + ['--json'] + cli.fleet_options()
            data = cli.fleet(args, env, cards=fleet.cards)
            for row in data:
                fleet.add(row)
    finally:
        cli.cleanup()
    fleet.exit(module)


if __name__ == '__main__':
    main()
