#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: card_snmpv3_context
short_description: Set a network card's SNMPv3 context name, writing only when it differs
version_added: 1.0.0
description:
  - Reads the card's SNMPv3 table (C(corvane-cli snmpv3 get)); when its context name differs, writes the new
    one and reads it back (C(corvane-cli snmpv3 set-context)). A card that holds the name already is not
    written, and the task reports no change.
  - In check mode it refuses the name the real run refuses, then only reads and compares.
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
  context:
    description:
      - The context name, at most 8 characters (bytes in Latin-1).
    type: str
    required: true
author:
  - Corvane maintainers (@corvane)
'''

EXAMPLES = r'''
- name: One context name on every card
  corvane.cards.card_snmpv3_context:
    device: "{{ card_address }}"
    account: admin
    password: "{{ vault_card_password }}"
    context: dc1
'''

RETURN = r'''
before:
  description: The context name as read (null when the card's reply has none).
  returned: success
  type: str
  sample: public
after:
  description: The context name read back after the write (in check mode, the one that would be written).
  returned: success
  type: str
  sample: dc1
result:
  description: C(unchanged), C(verified) (written and read back), or in check mode C(differs).
  returned: success
  type: str
  sample: verified
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.cards.plugins.module_utils.corvane_cli import (
    Cli, card_argument_spec, check_context, outcome)


def main():
    module = AnsibleModule(
        argument_spec=card_argument_spec(context=dict(type='str', required=True)),
        supports_check_mode=True,
    )
    context = module.params['context']
    check_context(module, context)
    cli = Cli(module)
    args = ['snmpv3', 'set-context', cli.card, context, '--json']
    if module.check_mode:
        cli.validate(args)
    before = cli.read(['snmpv3', 'get', cli.card, '--json']).get('contextName')
    if before == context:
        said, changed = 'unchanged', False
    elif module.check_mode:
        said, changed = 'differs', True
    else:
        # corvane-cli reads the card again and writes only when it differs.
        rc, data, err = cli.call(args)
        row = cli.row(data, optional=True)
        said = outcome(row)
        if rc != 0 or said not in ('unchanged', 'verified'):
            cli.fail(args, rc, err, row, changed=said.startswith('written'), before=before)
        changed = said == 'verified'
    result = dict(changed=changed, before=before, after=context, result=said)
    if module._diff:
        result['diff'] = dict(before=dict(context_name=before), after=dict(context_name=context))
    module.exit_json(**result)


if __name__ == '__main__':
    main()
