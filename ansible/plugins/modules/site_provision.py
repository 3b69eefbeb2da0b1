#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: site_provision
short_description: Give a site's new cards their addresses and names from a plan, each found by its MAC
version_added: 1.0.0
description:
  - Runs C(corvane-cli provision) once on the site's jump host for all the cards of a I(plan) (a file on that
    host) or of I(cards) (MACs and the fields each gets). Each card is found by its MAC with one Discover round,
    read, backed up and written where a named field differs, and, when its address changed, waited for until it
    answers at the new address and read back there.
  - Before anything is sent the plan is checked as C(corvane-cli) checks it; a plan it refuses (a value the card's
    rules refuse, an address outside every local network) fails the task. Rows that name one MAC or give one
    address end C(duplicate in the plan), a row whose address another card answers at C(address in use), a MAC
    nobody answers for C(not found); nothing is sent to those cards, and they fail the task.
  - In check mode each card is found and read, and compared with its row (C(corvane-cli provision --check)); nothing
    is written. A card that would be written is reported changed. With C(--diff), each changed card's fields
    before and after.
  - The options I(account), I(password), I(cli), I(parallel), I(first), I(max_failures) and I(report) are those of
    the other site modules (C(group/corvane.cards.site) gives them); the cards come from I(plan) or I(cards), not
    from I(devices).
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
  platform:
    platforms: posix
extends_documentation_fragment:
  - corvane.cards.card.fleet
  - corvane.cards.card.backup
  - action_common_attributes
options:
  plan:
    description:
      - The plan, a file on the host that runs the module, as C(corvane-cli discover --save) writes it with a
        column added for each field to give (C(mac), C(ipAddress), C(hostName), ...). One of I(plan) and I(cards)
        is needed.
    type: path
  cards:
    description:
      - The cards, each with its C(mac), optionally its C(account), and the C(fields) it gets, as
        M(corvane.cards.card_config) takes them.
    type: list
    elements: dict
    suboptions:
      mac:
        description:
          - The card's MAC, six pairs of hex digits apart by C(:) or C(-).
        type: str
        required: true
      account:
        description:
          - The card's administrator account; I(account) when not given.
        type: str
      fields:
        description:
          - The fields to give it (C(ipAddress), C(subnetMask), C(gatewayAddress), C(hostName), C(timeServer1),
            ...). A field not named is left as the card has it.
        type: dict
        default: {}
  range:
    description:
      - C(FIRST-LAST) - each card without an C(ipAddress) gets the next free address of the range (no card answers
        there and no other card takes it), in the order of the cards; a card already at an address of the range
        alone keeps it.
    type: str
  wait:
    description:
      - How long, in seconds, a card whose address changed has to answer at its new address, 1 to 3600.
    type: int
    default: 60
  allow_unreachable:
    description:
      - Let an address outside every local network of the host be given (the card would be out of its reach).
    type: bool
    default: false
  parallel:
    description:
      - How many cards are worked on at once, 1 to 10. Cards that share an address are read and written one
        after the other all the same (their replies cannot be told apart); their waits run side by side.
  report:
    description:
      - Also write C(corvane-cli)'s report of the run to this file on the host (JSON, or CSV when the name ends
        in C(.csv)), per card its MAC, account, outcome, start and end.
requirements:
  - C(corvane-cli) (package C(corvane)) with its C(provision) command, on the host that runs the module, which
    must sit on the cards' LAN (the site's jump host).
notes:
  - The Discover round broadcasts on the networks of the host; run it only on networks that are yours.
author:
  - Corvane maintainers (@corvane)
'''

EXAMPLES = r'''
- name: The new cards of the rack get their addresses and names
  corvane.cards.site_provision:
    account: admin
    password: "{{ vault_card_password }}"
    cards:
      - {mac: "00:19:C6:00:00:51", fields: {ipAddress: 10.1.20.51, hostName: ups-51}}
      - {mac: "00:19:C6:00:00:52", fields: {ipAddress: 10.1.20.52, hostName: ups-52}}
    backup_options:
      dir_path: "backups/{{ inventory_hostname }}"

- name: A saved plan, the addresses from a range
  corvane.cards.site_provision:
    plan: /etc/corvane/new-cards.csv
    range: 10.1.20.60-10.1.20.99
    password: "{{ vault_card_password }}"
'''

RETURN = r'''
cards:
  description: Each card's result, in the order of the plan.
  returned: always
  type: list
  elements: dict
  contains:
    mac:
      description: The card's MAC, as the plan names it.
      type: str
      sample: "00:19:C6:00:00:51"
    address:
      description: The address the card answered at when it was found; null when it was not found.
      type: str
      sample: 198.19.1.50
    target:
      description: The address it gets (its row's, or the range's); null when it keeps its own.
      type: str
      sample: 10.1.20.51
    outcome:
      description:
        - The card's word, C(provisioned), C(unchanged), C(not found), C(address in use), C(duplicate in the plan),
          C(not back at ADDRESS), C(no response), C(refused (Error N)), C(written, read back differs),
          C(not reached); in check mode C(matches) or C(differs).
      type: str
      sample: provisioned
    changed:
      description: Whether the card was written.
      type: bool
    failed:
      description: Whether the card failed.
      type: bool
    differences:
      description: In check mode, the fields that differ, each with C(field), C(card) and C(wanted).
      type: list
      elements: dict
      returned: where a field differed
    backup_path:
      description: Where the card's backup is (on the controller with I(backup_options)); null when none was kept.
      type: str
    msg:
      description: Why the card failed.
      type: str
      returned: when the card failed
outcomes:
  description: How many cards ended with each word.
  returned: always
  type: dict
  sample: {"provisioned": 3, "not found": 1}
'''

import csv
import io
import re

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.cards.plugins.module_utils.corvane_cli import (
    BACKUP_OPTIONS, FLEET_OPTIONS, Cli, Fleet, check_site_options, field_text)

MAC = re.compile(r'^[0-9A-Fa-f]{2}([:-])[0-9A-Fa-f]{2}(\1[0-9A-Fa-f]{2}){4}$')


def argument_spec():
    spec = dict(FLEET_OPTIONS)
    spec.update(
        plan=dict(type='path'),
        cards=dict(type='list', elements='dict', options=dict(
            mac=dict(type='str', required=True),
            account=dict(type='str'),
            fields=dict(type='dict', default={}),
        )),
        range=dict(type='str'),
        wait=dict(type='int', default=60),
        allow_unreachable=dict(type='bool', default=False),
        **BACKUP_OPTIONS)
    return spec


def cell(module, mac, field, value):
    """A field's value as the plan's cell holds it."""
    text = field_text(value)
    if text is not None:
        return text
    module.fail_json(msg='cards: %s: fields.%s: a text, a number or a flag is wanted, not %r' % (mac, field, value))


def write_plan(module, cli, cards):
    """The cards as a plan for corvane-cli, in a directory of this run's."""
    names = []
    for card in cards:
        if not MAC.match(card['mac']):
            module.fail_json(msg='cards: %r is not a MAC (six pairs of hex digits apart by ":" or "-")' % card['mac'])
        for field in card['fields']:
            if field not in names:
                names.append(field)
    text = io.StringIO()
    writer = csv.writer(text, lineterminator='\r\n')
    writer.writerow(['mac', 'account'] + names)
    for card in cards:
        fields = card['fields']
        writer.writerow([card['mac'], card.get('account') or ''] +
                        [cell(module, card['mac'], n, fields[n]) if n in fields else '' for n in names])
    return cli.temp_file(text.getvalue())


def main():
    module = AnsibleModule(argument_spec=argument_spec(), supports_check_mode=True,
                           mutually_exclusive=[('plan', 'cards')], required_one_of=[('plan', 'cards')])
    check_site_options(module)
    p = module.params
    if not 1 <= p['wait'] <= 3600:
        module.fail_json(msg='wait: 1 to 3600 seconds, not %s' % p['wait'])
    cli = Cli(module, renames=((r'--allow-unreachable', 'allow_unreachable'), (r'--range', 'range'),
                               (r'--wait', 'wait'), (r'--plan', 'plan')))
    fleet = Fleet(cli)
    try:
        plan = p['plan'] or write_plan(module, cli, p['cards'])
        args = ['provision', '--plan', plan, '--json', '--wait', str(p['wait'])]
        if p['range']:
            args += ['--range', p['range']]
        if p['allow_unreachable']:
            args.append('--allow-unreachable')
        if p['account']:
            args += ['--batch-account', p['account']]
        drift = {}
        if module.check_mode or module._diff:
            check = args + ['--check', '--parallel', str(p['parallel'])]
            data = cli.fleet(check)
            drift = dict((row.get('mac'), row.get('differences') or []) for row in data)
        if not module.check_mode:
            args += cli.fleet_options()
            data = cli.fleet(args)
        for row in data:
            card = fleet.add(dict(row, address=row.get('mac')))
            card.update(mac=row.get('mac'), address=row.get('address'), target=row.get('target'))
            if module.check_mode:
                card['differences'] = drift.get(row.get('mac')) or []
                continue
            fleet.settle_write(module, card, row, drift.get(card['mac']))
    finally:
        cli.cleanup()
    extra = {}
    if module._diff:
        extra['diff'] = fleet.diff('mac')
    fleet.exit(module, **extra)


if __name__ == '__main__':
    main()
