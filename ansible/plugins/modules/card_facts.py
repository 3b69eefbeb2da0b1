#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: card_facts
short_description: Read what a network card of power equipment is and, on demand, its configuration and SNMPv3 table
version_added: 1.0.0
description:
  - Asks the card with a Discover sent to it alone (C(corvane-cli identify)) and sets the fact C(corvane_card)
    with its model, firmware version, MAC address and host name. No account or password is needed for that.
  - With I(gather), also reads the card's configuration (C(corvane-cli config get)) and its SNMPv3 user table
    (C(corvane-cli snmpv3 get)) with the card's account and password.
  - Nothing is written to the card.
extends_documentation_fragment:
  - corvane.cards.card
  - action_common_attributes
  - action_common_attributes.facts
attributes:
  check_mode:
    support: full
  diff_mode:
    support: none
  facts:
    support: full
  platform:
    platforms: posix
options:
  gather:
    description:
      - What to read besides the Discover answer. C(config) is the configuration, C(snmpv3) the SNMPv3 user
        table; both need I(account) and I(password).
    type: list
    elements: str
    choices: [config, snmpv3]
    default: []
author:
  - Corvane maintainers (@corvane)
'''

EXAMPLES = r'''
- name: What each card is and runs
  corvane.cards.card_facts:
    device: "{{ card_address }}"

- name: Everything the card holds, kept in its facts
  corvane.cards.card_facts:
    device: "{{ card_address }}"
    account: admin
    password: "{{ vault_card_password }}"
    gather: [config, snmpv3]

- name: Show the firmware version and time server
  ansible.builtin.debug:
    msg: "{{ corvane_card.version }} {{ corvane_card.config.timeServer1 }}"
'''

RETURN = r'''
ansible_facts:
  description: The facts set for the host.
  returned: success
  type: complex
  contains:
    corvane_card:
      description: What the card answered.
      returned: success
      type: complex
      contains:
        address:
          description: The card's address.
          type: str
          sample: 10.1.20.11
        model:
          description: The card's model (the product its firmware images name).
          type: str
          sample: QUIVA UPS 3000
        version:
          description: The firmware version the card runs.
          type: str
          sample: 2.0.24
        mac:
          description: The card's MAC address.
          type: str
          sample: "00:19:C6:12:00:0A"
        host_name:
          description: The card's host name.
          type: str
          sample: ups-paris-1
        config:
          description:
            - The configuration, with the keys of C(corvane-cli config get --json) (C(systemContact), C(hostName),
              ..., C(dhcpv6Client), C(hasUserLimits), C(hasIPv6)).
          returned: when I(gather) names config
          type: dict
          sample: {"hostName": "ups-paris-1", "timeMode": 0, "timeZone": 13, "timeServer1": "pool.ntp.org"}
        snmpv3:
          description: The SNMPv3 table, as C(corvane-cli snmpv3 get --json) prints it, its keys in snake_case.
          returned: when I(gather) names snmpv3
          type: dict
          sample: {"engine_id": "C612000A", "context_name": "public",
                   "users": [{"index": 1, "name": "ops", "level": "auth"}]}
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.cards.plugins.module_utils.corvane_cli import Cli, card_argument_spec, snake, snmpv3_table


def main():
    module = AnsibleModule(
        argument_spec=card_argument_spec(
            gather=dict(type='list', elements='str', choices=['config', 'snmpv3'], default=[]),
        ),
        supports_check_mode=True,
    )
    cli = Cli(module)
    row = cli.identify()
    card = dict((snake(k), row.get(k)) for k in ('address', 'model', 'version', 'mac', 'hostName'))
    if 'config' in module.params['gather']:
        card['config'] = cli.read(['config', 'get', cli.card, '--json'])
    if 'snmpv3' in module.params['gather']:
        card['snmpv3'] = snmpv3_table(cli.read(['snmpv3', 'get', cli.card, '--json']))
    module.exit_json(changed=False, ansible_facts=dict(corvane_card=card))


if __name__ == '__main__':
    main()
