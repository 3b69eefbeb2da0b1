#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: card_snmpv3_user
short_description: Set one of a network card's eight SNMPv3 users
version_added: 1.0.0
description:
  - Sets the user at I(index) to I(name) and I(level) (C(corvane-cli snmpv3 set-user)). The passwords are turned
    into RFC 3414 keys localised with the card's engine identifier by C(corvane-cli); only the keys are sent.
  - A key cannot be read back, so the user is written on every run when its level needs a password, unless
    I(update_password=on_create) and the card lists the user with this name and level already. A C(noauth) user
    that the card lists with this name is not written again.
  - After writing, the table is read again; a name or level that reads back differently fails the task.
  - In check mode it refuses what the real run refuses (an index out of 1 to 8, a name longer than 8 characters,
    a level without its passwords), then only reads the table and compares.
  - Removing a user (I(state=absent)) writes its slot with an empty name, no authentication and keys of
    zeros (C(corvane-cli snmpv3 remove-user)), and reads the table back.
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
  state:
    description:
      - C(present) sets the user at I(index); C(absent) removes it (the card lists it no more).
      - With C(absent) and a I(name), only a user of that name is removed; a card that lists another user at
        I(index), or none, is left as it is.
    type: str
    choices: [present, absent]
    default: present
  name:
    description:
      - The user name, 1 to 8 characters. Needed with I(state=present).
    type: str
  level:
    description:
      - The security level. Needed with I(state=present).
    type: str
    choices: [noauth, auth, priv]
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
      - C(always) writes a user whose level needs a password on every run (the card cannot tell whether its
        keys are the ones wanted). C(on_create) writes it only when the card does not list this name and level
        at I(index).
    type: str
    choices: [always, on_create]
    default: always
author:
  - Corvane maintainers (@corvane)
'''

EXAMPLES = r'''
- name: The monitoring user, with authentication and privacy
  corvane.cards.card_snmpv3_user:
    device: "{{ card_address }}"
    account: admin
    password: "{{ vault_card_password }}"
    index: 1
    name: monitor
    level: priv
    auth_password: "{{ snmp_auth_password }}"
    priv_password: "{{ snmp_priv_password }}"
    update_password: on_create

- name: No user 3 named old
  corvane.cards.card_snmpv3_user:
    device: "{{ card_address }}"
    account: admin
    password: "{{ vault_card_password }}"
    index: 3
    name: old
    state: absent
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
  description: C(written), C(unchanged), C(removed), or in check mode C(differs).
  returned: success
  type: str
  sample: written
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.cards.plugins.module_utils.corvane_cli import (
    USM_REQUIRED_IF, USM_USER_OPTIONS, Cli, card_argument_spec, check_usm_user, outcome, user_as_wanted, usm_env)


def user(table, index):
    for u in table.get('users') or []:
        if u.get('index') == index:
            return dict(index=index, name=u.get('name'), level=u.get('level'))
    return dict(index=index, name=None, level=None)


def main():
    module = AnsibleModule(
        argument_spec=card_argument_spec(
            state=dict(type='str', default='present', choices=['present', 'absent']),
            update_password=dict(type='str', default='always', choices=['always', 'on_create'], no_log=False),
            **USM_USER_OPTIONS),
        required_if=[('state', 'present', ('name', 'level'))] + USM_REQUIRED_IF,
        supports_check_mode=True,
    )
    check_usm_user(module)
    cli = Cli(module)
    p = module.params
    get = ['snmpv3', 'get', cli.card, '--json']
    if p['state'] == 'absent':
        # An empty user at index, as the SNMPv3 dialog shows a free row.
        wanted = dict(index=p['index'], name='', level='noauth')
        args = ['snmpv3', 'remove-user', cli.card, '--index', str(p['index']), '--json']
        before = user(cli.read(get), p['index'])
        listed = before['name'] and (p['name'] is None or before['name'] == p['name'])
        if not listed:
            said, changed, after = 'unchanged', False, before
        else:
            rc, data, err = cli.call(args + ['--dry-run'])
            if rc != 0:
                module.fail_json(msg='user %d (%s) cannot be removed: %s' % (p['index'], before['name'], cli.said(err)),
                                 before=before)
            if module.check_mode:
                said, changed, after = 'differs', True, wanted
            else:
                row = cli.row(cli.read(args))
                after = user(cli.read(get), p['index'])
                if outcome(row) != 'verified' or after['name']:
                    cli.fail(args, 1, '', dict(row, outcome='written, read back differs'), changed=True,
                             before=before, after=after)
                said, changed = 'removed', True
        result = dict(changed=changed, before=before, after=after, result=said)
        if module._diff:
            result['diff'] = dict(before=before, after=after)
        module.exit_json(**result)

    wanted = dict(index=p['index'], name=p['name'], level=p['level'])
    env = usm_env(module)
    args = ['snmpv3', 'set-user', cli.card, '--index', str(p['index']), '--name', p['name'],
            '--level', p['level'], '--json']
    if module.check_mode:
        cli.validate(args, env)
    before = user(cli.read(get), p['index'])
    if user_as_wanted(p, before['name'], before['level']):
        said, changed, after = 'unchanged', False, before
    elif module.check_mode:
        said, changed, after = 'differs', True, wanted
    else:
        rc, data, err = cli.call(args, env)
        row = cli.row(data, optional=True)
        said = outcome(row)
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
