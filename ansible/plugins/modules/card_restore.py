#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: card_restore
short_description: Write a saved configuration back to a network card
version_added: 1.0.0
description:
  - Writes a configuration that was saved before a write (the backups of M(corvane.cards.card_config),
    M(corvane.cards.site_config), M(corvane.cards.card_reset), C(corvane-cli config get --json)) back to the
    card (C(corvane-cli config restore)); each field that differs from what the card holds is changed, with
    the same checks as M(corvane.cards.card_config). A card that holds it already is not written.
  - A configuration taken from a card of another shape (with or without user limits, IPv6) is refused.
  - In check mode it refuses what the real run refuses, then reads the card and compares; nothing is written.
  - With C(--diff) it shows the fields that differ.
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
  backup_file:
    description:
      - The saved configuration (JSON), a path on the host that runs the module. One of I(backup_file) and
        I(src) is needed.
    type: path
  src:
    description:
      - The saved configuration, a path on the controller (where I(backup_options) put it), copied to the host
        for the task.
    type: path
author:
  - Corvane maintainers (@corvane)
'''

EXAMPLES = r'''
- name: The configuration a card had before the last change, from the controller
  corvane.cards.card_restore:
    device: "{{ card_address }}"
    account: admin
    password: "{{ vault_card_password }}"
    src: "{{ last_change.backup_path }}"
'''

RETURN = r'''
differences:
  description: The fields that differed, each with C(field), C(card) (the card's value) and C(wanted) (the saved one).
  returned: success
  type: list
  elements: dict
  sample: [{"field": "timeZone", "card": 5, "wanted": 13}]
result:
  description: C(written), C(unchanged), or in check mode C(differs) or C(matches).
  returned: success
  type: str
  sample: written
backup_path:
  description:
    - Where the configuration read before the write was saved, on the controller with I(backup_options), else on
      the host that ran the module. Null when nothing was written, in check mode, and with I(backup=false).
  returned: success
  type: str
  sample: backups/10.1.20.11_20261215T120000Z.json
backup_host_path:
  description: Where the backup is on the host, when it was also fetched to the controller.
  returned: when I(backup_options) named a directory and a write followed
  type: str
'''

import json

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.cards.plugins.module_utils.corvane_cli import (
    BACKUP_OPTIONS, Cli, card_argument_spec, outcome, refuse_src, settle_backup)

SHAPE = ('hasUserLimits', 'hasIPv6')


def main():
    module = AnsibleModule(
        argument_spec=card_argument_spec(backup_file=dict(type='path'), src=dict(type='path'), **BACKUP_OPTIONS),
        required_one_of=[('backup_file', 'src')], mutually_exclusive=[('backup_file', 'src')],
        supports_check_mode=True)
    p = module.params
    refuse_src(module, 'card_restore', 'the file', 'backup_file')
    try:
        with open(p['backup_file']) as f:
            saved = json.load(f)
    except (IOError, OSError, ValueError) as e:
        module.fail_json(msg='backup_file: %s is no saved configuration: %s' % (p['backup_file'], e))
    if not isinstance(saved, dict):
        module.fail_json(msg='backup_file: %s holds no configuration object' % p['backup_file'])
    cli = Cli(module)
    args = ['config', 'restore', cli.card, p['backup_file']]
    cli.validate(args)
    card = cli.read(['config', 'get', cli.card, '--json'])
    for key in SHAPE:
        if key in saved and saved[key] != card.get(key):
            module.fail_json(msg='backup_file: the configuration was saved from a card %s %s, this card is %s it'
                                 % ('with' if saved[key] else 'without', 'user limits' if key == SHAPE[0] else 'IPv6',
                                    'without' if saved[key] else 'with'))
    differences = [dict(field=k, card=card.get(k), wanted=v) for k, v in saved.items()
                   if k not in SHAPE and k in card and card[k] != v]
    diff = dict(before=dict((d['field'], d['card']) for d in differences),
                after=dict((d['field'], d['wanted']) for d in differences))
    shown = dict(diff=diff) if module._diff else {}
    if module.check_mode or not differences:
        module.exit_json(changed=bool(differences), differences=differences, backup_path=None,
                         result='differs' if differences else ('matches' if module.check_mode else 'unchanged'),
                         **shown)
    args.append('--json')
    rc, data, err = cli.call(args)
    row = cli.row(data, optional=True)
    backup = (row or {}).get('backup')
    if rc != 0:
        cli.fail(args, rc, err, row, changed=False, backup_path=backup)
    wrote = outcome(row) != 'unchanged'
    result = dict(shown, **settle_backup(module, backup, wrote))
    module.exit_json(changed=wrote, differences=differences if wrote else [],
                     result='written' if wrote else 'unchanged', **result)


if __name__ == '__main__':
    main()
