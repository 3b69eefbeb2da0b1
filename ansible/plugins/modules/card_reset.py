#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: card_reset
short_description: Return a network card's configuration or its SNMPv3 table to the factory settings
version_added: 1.0.0
description:
  - With I(what=config), reads and saves the card's configuration, then sends Reset (C(corvane-cli config reset)), and
    every setting returns to its factory value. As the Configuration dialog's Reset to Default, this is offered
    for firmware 1.12 or later and for a Projector; other cards are refused.
  - With I(what=snmpv3), reads the card's SNMPv3 table, then sends ResetSNMPv3 (C(corvane-cli snmpv3 reset)),
    which the card does not answer.
  - A reset always reports a change; the card cannot tell whether it holds its factory settings already.
  - In check mode it refuses what the real run refuses (a card without Reset to Default, a card that does not
    answer, a refused account), and sends no reset.
extends_documentation_fragment:
  - corvane.cards.card
  - corvane.cards.card.backup
  - action_common_attributes
attributes:
  check_mode:
    support: full
  diff_mode:
    support: none
  platform:
    platforms: posix
options:
  what:
    description:
      - C(config) resets the configuration, C(snmpv3) the SNMPv3 table.
    type: str
    choices: [config, snmpv3]
    required: true
author:
  - Corvane maintainers (@corvane)
'''

EXAMPLES = r'''
- name: Factory settings, the configuration kept on the controller first
  corvane.cards.card_reset:
    device: "{{ card_address }}"
    account: admin
    password: "{{ vault_card_password }}"
    what: config
    backup_options:
      dir_path: backups/
'''

RETURN = r'''
result:
  description: C(reset), or in check mode C(would reset).
  returned: success
  type: str
  sample: reset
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

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.cards.plugins.module_utils.corvane_cli import (
    BACKUP_OPTIONS, Cli, card_argument_spec, read_version, settle_backup)


def main():
    module = AnsibleModule(
        argument_spec=card_argument_spec(what=dict(type='str', required=True, choices=['config', 'snmpv3']),
                                         **BACKUP_OPTIONS),
        supports_check_mode=True)
    what = module.params['what']
    cli = Cli(module)
    args = [what, 'reset', cli.card, '--yes']
    cli.validate(args)
    if what == 'config':
        # As the real run: the card's version and model first, then its
        # configuration with the account.
        card = cli.identify()
        if read_version(card.get('version')) < 1.12 and card.get('model') != 'Projector':
            module.fail_json(msg='the card offers no Reset to Default (firmware %s; it needs 1.12 or later)'
                                 % card.get('version'))
        cli.read(['config', 'get', cli.card, '--json'])
    else:
        cli.read(['snmpv3', 'get', cli.card, '--json'])
    if module.check_mode:
        module.exit_json(changed=True, result='would reset', backup_path=None)
    args.append('--json')
    rc, data, err = cli.call(args)
    row = cli.row(data, optional=True)
    backup = (row or {}).get('backup')
    if rc != 0:
        cli.fail(args, rc, err, row, changed=False, backup_path=backup)
    module.exit_json(changed=True, result='reset', **settle_backup(module, backup, True))


if __name__ == '__main__':
    main()
