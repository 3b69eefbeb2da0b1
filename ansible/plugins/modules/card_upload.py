#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: card_upload
short_description: Upload configure.ini or snmp.ini to a network card
version_added: 1.0.0
description:
  - Reads and saves the card's configuration, then tells the card to fetch the file from this host's TFTP
    server (C(corvane-cli upload-config)). The file must be named C(configure.ini) or C(snmp.ini); its contents
    go as they are.
  - The card cannot be asked what such a file holds, so an upload always reports a change.
  - In check mode it refuses what the real run refuses (C(corvane-cli upload-config --dry-run)) and sends nothing.
  - The card fetches the file from UDP port 69 of the host that runs the module, which needs root.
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
  file:
    description:
      - The file, a path on the host that runs the module, named C(configure.ini) or C(snmp.ini). One of I(file)
        and I(src) is needed.
    type: path
  src:
    description:
      - The file, a path on the controller (or in the play's C(files) directory), named C(configure.ini) or
        C(snmp.ini), copied to the host for the task.
    type: path
author:
  - Corvane maintainers (@corvane)
'''

EXAMPLES = r'''
- name: The site's SNMP settings file on a card
  corvane.cards.card_upload:
    device: "{{ card_address }}"
    account: admin
    password: "{{ vault_card_password }}"
    src: files/paris/snmp.ini
  become: true
'''

RETURN = r'''
result:
  description: C(done) (the card fetched the whole file), or in check mode C(would fetch).
  returned: success
  type: str
  sample: done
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

import re

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.cards.plugins.module_utils.corvane_cli import (
    BACKUP_OPTIONS, Cli, card_argument_spec, outcome, refuse_src, settle_backup)


def main():
    module = AnsibleModule(
        argument_spec=card_argument_spec(file=dict(type='path'), src=dict(type='path'), **BACKUP_OPTIONS),
        required_one_of=[('file', 'src')], mutually_exclusive=[('file', 'src')],
        supports_check_mode=True)
    p = module.params
    refuse_src(module, 'card_upload', 'the file', 'file')
    cli = Cli(module)
    args = ['upload-config', '--file', p['file'], cli.card, '--json']
    rc, data, err = cli.call(args + ['--dry-run'])
    row = cli.row(data, optional=True)
    if rc != 0 or outcome(row) != 'would fetch':
        cli.fail(args + ['--dry-run'], rc or 1, err, row)
    if module.check_mode:
        module.exit_json(changed=True, result='would fetch', backup_path=None)
    with cli.port69_turn():
        rc, data, err = cli.call(args)
    row = cli.row(data, optional=True)
    said = outcome(row)
    saved_to = re.search(r'configuration saved in (.+)$', err, re.M)
    backup = saved_to.group(1).strip() if saved_to else None
    if rc != 0 or said != 'done':
        cli.fail(args, rc, err, row, changed=said in ('interrupted', 'unconfirmed'), backup_path=backup)
    module.exit_json(changed=True, result=said, **settle_backup(module, backup, True))


if __name__ == '__main__':
    main()
