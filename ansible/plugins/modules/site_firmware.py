#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: site_firmware
short_description: Upgrade the firmware of a site's cards in one task, verified, a canary first
version_added: 1.0.0
description:
  - Asks all the site's cards their versions at once (C(corvane-cli identify)) and reads the image's
    (C(corvane-cli firmware-info)). A card that runs the image's version already is left as it is (its outcome says
    it is already at that version) unless I(reinstall); one that runs a later version, likewise (its outcome says
    it runs a newer version) unless I(downgrade).
  - The others are upgraded by one C(corvane-cli upgrade --verify) run, up to I(parallel) at once, each watched
    until it answers with the image's version (C(verified)) or I(verify_seconds) are up. With I(first), the
    canary cards' whole upgrade, verification included, ends before any other card is commanded.
  - In check mode it refuses what the real run refuses and commands no card (C(corvane-cli upgrade --dry-run));
    with I(src), the image is copied to the host for the task also in check mode, and removed after.
  - The cards fetch the image from UDP port 69 of the host that runs the module, which needs root.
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
  firmware:
    description:
      - The firmware image, a path on the host that runs the module. One of I(firmware) and I(src) is needed.
    type: path
  src:
    description:
      - The firmware image, a path on the controller (or in the play's C(files) directory), copied to a temporary
        directory on the host for the task.
    type: path
  verify_seconds:
    description:
      - How long each card is watched after it fetched the image.
    type: int
    default: 300
  reinstall:
    description:
      - Also send the image to the cards that run its version already.
    type: bool
    default: false
  downgrade:
    description:
      - Also send the image to the cards that run a later version, or one that cannot be compared with it.
    type: bool
    default: false
  force:
    description:
      - Also send the image to cards of another product, and send an image whose product and version cannot be read.
    type: bool
    default: false
author:
  - Corvane maintainers (@corvane)
'''

EXAMPLES = r'''
- name: Upgrade the site's cards that are behind, one canary card first
  corvane.cards.site_firmware:
    devices_file: /etc/corvane/site.csv
    account: admin
    password: "{{ vault_card_password }}"
    src: images/nmc-2.1.0.bin
    first: 1
    max_failures: 2
    verify_seconds: 600
  become: true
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
      sample: verified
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
    version_before:
      description: The version the card answered before.
      type: str
      returned: when the card answered
outcomes:
  description: How many cards ended with each word.
  returned: always
  type: dict
  sample: {"verified": 45, "skipped: already at version 2.1.0": 5}
image_version:
  description: The version the image names.
  returned: always
  type: str
  sample: 2.1.0
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.cards.plugins.module_utils.corvane_cli import (
    FIRMWARE_OPTIONS, SITE_MODULE_ARGS, Cli, Fleet, check_site_options, in_order, refuse_src, same_version, site_argument_spec, site_cards,
    upgrade_flags)


def main():
    module = AnsibleModule(
        argument_spec=site_argument_spec(**FIRMWARE_OPTIONS),
        required_one_of=SITE_MODULE_ARGS['required_one_of'] + [('firmware', 'src')],
        mutually_exclusive=[('firmware', 'src')],
        supports_check_mode=True)
    check_site_options(module)
    p = module.params
    refuse_src(module, 'site_firmware', 'the image', 'firmware')
    if p['verify_seconds'] < 1:
        module.fail_json(msg='verify_seconds: at least 1 second')
    cli = Cli(module)
    fleet = Fleet(cli)
    try:
        cards = site_cards(module)
        image = cli.row(cli.read(['firmware-info', p['firmware'], '--json']))
        image_version = image.get('version')
        rc, data, err = cli.call(['identify', '--devices', cli.device_file(cards), '--json'])
        send, versions = [], []
        for card, row in in_order(cards, data, lambda card: card[0]):
            version = (row or {}).get('version')
            if same_version(version, image_version) and not p['reinstall']:
                fleet.add(dict(address=card[0] or (row or {}).get('address')),
                          word='skipped: already at version %s' % version, version_before=version)
            else:
                send.append(card)
                versions.append(version)
        if send:
            args = ['upgrade', '--firmware', p['firmware'], '--devices', cli.device_file(send), '--json']
            args += cli.fleet_options() + upgrade_flags(p)
            if module.check_mode:
                args += ['--dry-run']
            else:
                args += ['--verify', str(p['verify_seconds'])]
            with cli.port69_turn():
                data = cli.fleet(args, cards=fleet.cards)
            known = dict(zip((card[0] for card in send), versions))
            for i, row in enumerate(data):
                version = versions[i] if len(data) == len(send) else known.get(row.get('address'))
                fleet.add(row, version_before=version)
    finally:
        cli.cleanup()
    fleet.exit(module, image_version=image_version)


if __name__ == '__main__':
    main()
