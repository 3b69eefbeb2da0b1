#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: card_snmpv3_context
short_description: Set a network card's SNMPv3 context name, writing only when it differs
version_added: 2.0.24
description:
  - Reads the card's SNMPv3 table (C(corvane-cli snmpv3 get)); when its context name differs, writes the new
    one and reads it back (C(corvane-cli snmpv3 set-context)). A card that holds the name already is not
    written, and the task reports no change.
  - In check mode it only reads and compares.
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
      - The context name, at most 8 characters.
    type: str
    required: true
author:
  - Corvane maintainers <maintainers@corvane.example.org>
'''

EXAMPLES = r'''
- name: One context name on every card
  corvane.cards.card_snmpv3_context:
    device: "{{ card_address }}"
    account: admin
    password: "{{ card_password }}"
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
from ansible_collections.corvane.cards.plugins.module_utils.corvane_cli import Cli, card_argument_spec


def main():
    module = AnsibleModule(
        argument_spec=card_argument_spec(context=dict(type='str', required=True)),
        supports_check_mode=True,
    )
    cli = Cli(module)
    context = module.params['context']
    before = cli.read(['snmpv3', 'get', cli.card, '--json']).get('contextName')
    if before == context:
        said, changed = 'unchanged', False
    elif module.check_mode:
        said, changed = 'differs', True
    else:
        # corvane-cli reads the card again and writes only when it differs.
        args = ['snmpv3', 'set-context', cli.card, context, '--json']
        rc, data, err = cli.call(args)
        row = cli.row(data, optional=True)
        said = row and row.get('result')
        if rc != 0 or said not in ('unchanged', 'verified'):
            cli.fail(args, rc, err, row, changed=bool(said and said.startswith('written')), before=before)
        changed = said == 'verified'
    result = dict(changed=changed, before=before, after=context, result=said)
    if module._diff:
        result['diff'] = dict(before=dict(contextName=before), after=dict(contextName=context))
    module.exit_json(**result)


if __name__ == '__main__':
    main()
