#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: card_snmpv3_user
short_description: Set one of a network card's eight SNMPv3 users
version_added: 2.0.24
description:
  - Sets the user at I(index) to I(name) and I(level) (C(corvane-cli snmpv3 set-user)). The passwords are turned
    into RFC 3414 keys localised with the card's engine identifier by C(corvane-cli); only the keys are sent.
  - A key cannot be read back, so the user is written on every run when its level needs a password, unless
    I(update_password=on_create) and the card lists the user with this name and level already. A C(noauth) user
    that the card lists with this name is not written again.
  - After writing, the table is read again; a name or level that reads back differently fails the task.
  - In check mode it only reads the table and compares.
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
      - The authentication password (8 to 16 characters), needed for C(auth) and C(priv). It reaches
        C(corvane-cli) through C(CORVANE_AUTH_PASSWORD), never its argument list.
    type: str
  priv_password:
    description:
      - The privacy password (8 to 16 characters), needed for C(priv). It reaches C(corvane-cli) through
        C(CORVANE_PRIV_PASSWORD), never its argument list.
    type: str
  update_password:
    description:
      - C(always) writes a user whose level needs a password on every run (the card cannot tell whether its
        keys are the ones wanted). C(on_create) writes it only when the card does not list this name and level
        at I(index).
    type: str
    choices: [always, on_create]
    default: always
author:
  - Corvane maintainers <maintainers@corvane.example.org>
'''

EXAMPLES = r'''
- name: The monitoring user, with authentication and privacy
  corvane.cards.card_snmpv3_user:
    device: "{{ card_address }}"
    account: admin
    password: "{{ card_password }}"
    index: 1
    name: monitor
    level: priv
    auth_password: "{{ snmp_auth_password }}"
    priv_password: "{{ snmp_priv_password }}"
    update_password: on_create
'''

RETURN = r'''
before:
  description: The user at I(index) as the card listed it.
  returned: success
  type: dict
  sample: {"index": 1, "name": "", "level": "noauth"}
after:
  description: The user at I(index) as read back after the write (in check mode, as it would be written).
  returned: success
  type: dict
  sample: {"index": 1, "name": "monitor", "level": "priv"}
result:
  description: C(written), C(unchanged), or in check mode C(differs).
  returned: success
  type: str
  sample: written
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.cards.plugins.module_utils.corvane_cli import Cli, card_argument_spec


def user(table, index):
    for u in table.get('users') or []:
        if u.get('index') == index:
            return dict(index=index, name=u.get('name'), level=u.get('level'))
    return dict(index=index, name=None, level=None)


def main():
    module = AnsibleModule(
        argument_spec=card_argument_spec(
            index=dict(type='int', required=True),
            name=dict(type='str', required=True),
            level=dict(type='str', required=True, choices=['noauth', 'auth', 'priv']),
            auth_password=dict(type='str', no_log=True),
            priv_password=dict(type='str', no_log=True),
            update_password=dict(type='str', default='always', choices=['always', 'on_create'],
                                 no_log=False),
        ),
        supports_check_mode=True,
    )
    cli = Cli(module)
    p = module.params
    wanted = dict(index=p['index'], name=p['name'], level=p['level'])
    get = ['snmpv3', 'get', cli.card, '--json']
    before = user(cli.read(get), p['index'])
    listed = before['name'] == p['name'] and before['level'] == p['level']
    if listed and (p['level'] == 'noauth' or p['update_password'] == 'on_create'):
        said, changed, after = 'unchanged', False, before
    elif module.check_mode:
        said, changed, after = 'differs', True, wanted
    else:
        env = {}
        if p['auth_password'] is not None:
            env['CORVANE_AUTH_PASSWORD'] = p['auth_password']
        if p['priv_password'] is not None:
            env['CORVANE_PRIV_PASSWORD'] = p['priv_password']
        args = ['snmpv3', 'set-user', cli.card, '--index', str(p['index']), '--name', p['name'],
                '--level', p['level'], '--json']
        rc, data, err = cli.call(args, env)
        row = cli.row(data, optional=True)
        said = row and row.get('result')
        if rc != 0 or said != 'written':
            cli.fail(args, rc, err, row, before=before)
        changed = True
        after = user(cli.read(get), p['index'])
        if after != wanted:
            differences = [dict(field=k, card=after[k], wanted=wanted[k]) for k in ('name', 'level')
                           if after[k] != wanted[k]]
            cli.fail(args, rc, '', dict(address=cli.address, result='written, read back differs',
                                        differences=differences), changed=True, before=before, after=after)
    result = dict(changed=changed, before=before, after=after, result=said)
    if module._diff:
        result['diff'] = dict(before=before, after=after)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
