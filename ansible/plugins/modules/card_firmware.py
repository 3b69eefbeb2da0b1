#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: card_firmware
short_description: Upgrade a network card's firmware unless it runs the image's version or a later one
version_added: 1.0.0
description:
  - Reads the image's product and version (C(corvane-cli firmware-info)) and asks the card its version (a
    Discover). A card that runs the image's version already, or a later one, is left as it is (C(ok), and
    C(msg) says why) unless I(reinstall) or I(downgrade) says otherwise. Versions are compared as
    C(corvane-cli) compares them (a letter before the number is no part of it, parts are numbers, C(2.0) is
    C(2.0.0)).
  - Otherwise tells the card to fetch the image from this host's TFTP server (C(corvane-cli upgrade)), then asks
    it its version every 3 seconds until it answers with the image's version, as C(corvane-cli upgrade
    --verify) watches a card.
  - A card of another product fails the task unless I(force) is set.
  - In check mode it refuses what the real run refuses and sends no Upgrade (it still asks the card its
    version). With I(src), the image is copied to the host for the task also in check mode, and removed after.
  - With C(--diff) it shows the card's version before and after.
  - The cards fetch the image from UDP port 69 of the host that runs the module, which needs root (or a
    C(corvane-cli) that has the port handed over). One C(corvane-cli) holds that port at a time, so the
    transfers of upgrades run by several forks on one host take turns; the cards' restarts, which take longer,
    are watched side by side. M(corvane.cards.site_firmware) upgrades a site's cards in one task.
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
  firmware:
    description:
      - The firmware image, a path on the host that runs the module.
      - One of I(firmware) and I(src) is needed.
    type: path
  src:
    description:
      - The firmware image, a path on the controller (or in the play's C(files) directory). The task copies it
        to a temporary directory on the host, which it removes when it ends.
    type: path
  verify_seconds:
    description:
      - How long to wait for the card to answer again with the image's version after it fetched the image. When
        the time is up, the task fails with the card's word, C(back but version unchanged) or C(not back).
      - C(0) does not wait; the task then ends when the card has fetched the image, and I(version_after) is null.
    type: int
    default: 300
  reinstall:
    description:
      - Also send the image to a card that runs its version already.
    type: bool
    default: false
  downgrade:
    description:
      - Also send the image to a card that runs a later version than the image's, or one whose version cannot
        be compared with it.
    type: bool
    default: false
  force:
    description:
      - Also send the image to a card whose model is not the image's product, and send an image whose product
        and version cannot be read.
    type: bool
    default: false
author:
  - Corvane maintainers (@corvane)
'''

EXAMPLES = r'''
- name: Upgrade the cards that are behind, the image taken from the controller
  corvane.cards.card_firmware:
    device: "{{ card_address }}"
    account: admin
    password: "{{ vault_card_password }}"
    src: images/nmc-2.1.0.bin
    verify_seconds: 600
  become: true

- name: The image on the site's host once, also in check mode
  ansible.builtin.copy:
    src: images/nmc-2.1.0.bin
    dest: /var/tmp/nmc-2.1.0.bin
    mode: "0644"
  run_once: true
  check_mode: false

- name: Upgrade from the copy on the site's host
  corvane.cards.card_firmware:
    device: "{{ card_address }}"
    account: admin
    password: "{{ vault_card_password }}"
    firmware: /var/tmp/nmc-2.1.0.bin
  become: true
'''

RETURN = r'''
version_before:
  description: The version the card answered before the upgrade.
  returned: success
  type: str
  sample: 2.0.24
version_after:
  description:
    - The version the card answered after the upgrade; the same as I(version_before) when it was left as it is.
    - In check mode, the image's version when it would be upgraded; null when I(verify_seconds) is 0.
  returned: success
  type: str
  sample: 2.1.0
image_version:
  description: The version the image names (null when it names none).
  returned: success
  type: str
  sample: 2.1.0
result:
  description:
    - The card's word, C(verified) (or C(done) without waiting); when it is left as it is, C(skipped) and why
      (already at the image's version, or a newer one); C(would upgrade) in check mode.
  returned: success
  type: str
  sample: verified
'''

import time

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.cards.plugins.module_utils.corvane_cli import (
    FIRMWARE_OPTIONS, Cli, card_argument_spec, outcome, refuse_src, same_version, upgrade_flags)

# Results after which the card was told to upgrade.
COMMANDED = ('done', 'interrupted')
# How often a restarting card is asked its version, as corvane-cli upgrade --verify asks.
POLL_SECONDS = 3


def watch(cli, version, seconds):
    """What corvane-cli upgrade --verify does, but after the transfer has
    given port 69 back: the card is asked its version until it answers with
    the image's (verified), or until the time is up (back but version
    unchanged when it answered with another, else not back). Returns the
    word and the last version answered."""
    deadline = time.monotonic() + max(seconds, POLL_SECONDS)
    answered = None
    while True:
        asked = time.monotonic()
        rc, data, err = cli.call(['identify', cli.address, '--json'])
        row = cli.row(data, optional=True) or {}
        if outcome(row) == 'answered':
            answered = row.get('version')
            if same_version(answered, version):
                return 'verified', answered
        if time.monotonic() >= deadline:
            return 'back but version unchanged' if answered is not None else 'not back', answered
        time.sleep(max(0, min(asked + POLL_SECONDS, deadline) - time.monotonic()))


def leave(module, word, before, image_version, msg):
    result = dict(changed=False, result=word, version_before=before, version_after=before,
                  image_version=image_version, msg=msg)
    if module._diff:
        result['diff'] = dict(before=dict(version=before), after=dict(version=before))
    module.exit_json(**result)


def main():
    module = AnsibleModule(
        argument_spec=card_argument_spec(**FIRMWARE_OPTIONS),
        required_one_of=[('firmware', 'src')],
        mutually_exclusive=[('firmware', 'src')],
        supports_check_mode=True,
    )
    p = module.params
    refuse_src(module, 'card_firmware', 'the image', 'firmware')
    if p['verify_seconds'] < 0:
        module.fail_json(msg='verify_seconds: a number of seconds, or 0 not to wait')
    cli = Cli(module)
    image = cli.row(cli.read(['firmware-info', p['firmware'], '--json']))
    image_version = image.get('version')
    before = cli.identify().get('version')
    if same_version(before, image_version) and not p['reinstall']:
        leave(module, 'skipped: already at version %s' % before, before, image_version,
              'the card runs version %s, the image\'s, already (reinstall sends it again)' % before)

    upgrade = ['upgrade', '--firmware', p['firmware'], cli.card, '--json'] + upgrade_flags(p)
    # A dry run commands nothing: the file, the arguments and the password
    # are refused here as they are in the real run, and a card that does not
    # fit the image is left out.
    rc, data, err = cli.call(upgrade + ['--dry-run'])
    row = cli.row(data, optional=True)
    said = outcome(row)
    if said == 'skipped: newer version':
        leave(module, said, before, image_version,
              'the card runs version %s, later than the image\'s %s (downgrade sends it)' % (before, image_version))
    if rc != 0 or said != 'would fetch':
        cli.fail(upgrade + ['--dry-run'], rc or 1, err, row)

    diff = dict(before=dict(version=before), after=dict(version=image_version))
    shown = dict(diff=diff) if module._diff else {}
    if module.check_mode:
        module.exit_json(changed=True, result='would upgrade', version_before=before, version_after=image_version,
                         image_version=image_version, msg='would upgrade from version %s to %s' % (before, image_version),
                         **shown)

    with cli.port69_turn():
        rc, data, err = cli.call(upgrade)
    row = cli.row(data, optional=True)
    said = outcome(row)
    if rc != 0 or said != 'done':
        cli.fail(upgrade, rc, err, row, changed=said in COMMANDED, version_before=before, image_version=image_version)
    after = None
    if p['verify_seconds'] != 0 and not image_version:
        module.warn('%s names no version: the card stays "done", unverified' % p['firmware'])
    elif p['verify_seconds'] != 0:
        said, after = watch(cli, image_version, p['verify_seconds'])
        if said != 'verified':
            cli.fail(['identify', cli.address, '--json'], 1, '', dict(address=cli.address, result=said), changed=True,
                     version_before=before, version_after=after, image_version=image_version)
    diff['after'] = dict(version=after if after is not None else image_version)
    module.exit_json(changed=True, result=said, version_before=before, version_after=after,
                     image_version=image_version, **shown)


if __name__ == '__main__':
    main()
