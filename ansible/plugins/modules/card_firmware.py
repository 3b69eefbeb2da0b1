#!/usr/bin/python
# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
module: card_firmware
short_description: Upgrade a network card's firmware unless it runs the image's version already
version_added: 2.0.24
description:
  - Asks the card its version (a Discover) and reads the image's product and version
    (C(corvane-cli firmware-info)). A card that runs the image's version already is skipped, with no change and
    no Upgrade sent; versions are compared as C(corvane-cli) compares them (a letter before the number is no
    part of it, parts are numbers, C(2.0) is C(2.0.0)).
  - Otherwise tells the card to fetch the image from this host's TFTP server (C(corvane-cli upgrade)), then asks
    it its version every 3 seconds (C(corvane-cli identify)) until it answers with the image's version, as
    C(corvane-cli upgrade --verify) watches a card.
  - A card of another product, or one running a later version than the image's, is left out and fails the task
    with C(corvane-cli)'s reason, unless I(force) is set.
  - In check mode it reports what would happen and sends no Upgrade (it still asks the card its version).
  - The cards fetch the image from UDP port 69 of the host that runs the module, which needs root (or a
    C(corvane-cli) that has the port handed over). One C(corvane-cli) holds that port at a time, so the
    transfers of upgrades run by several forks on one host take turns; the cards' restarts, which take longer,
    are watched side by side.
extends_documentation_fragment:
  - corvane.cards.card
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
      - The firmware image, a path on the host that runs the module (copy it there first).
    type: path
    required: true
  verify_seconds:
    description:
      - How long to wait for the card to answer again with the image's version after it fetched the image. When
        the time is up, the task fails with C(corvane-cli)'s words for the card, C(back but version unchanged)
        or C(not back).
      - C(0) does not wait; the task then ends when the card has fetched the image, and I(version_after) is null.
    type: int
    default: 300
  force:
    description:
      - Also upgrade a card whose model is not the image's product, or which runs a later version than the
        image's, or whose version cannot be compared (C(corvane-cli) then only warns), and send an image whose
        product and version cannot be read (C(corvane-cli upgrade --allow-other-product --allow-older --force)).
    type: bool
    default: false
author:
  - Corvane maintainers <maintainers@corvane.example.org>
'''

EXAMPLES = r'''
- name: The image on the site's host, once per batch
  ansible.builtin.copy:
    src: nmc-2.1.0.bin
    dest: /var/tmp/corvane/nmc-2.1.0.bin
  run_once: true

- name: Upgrade the cards that are behind
  corvane.cards.card_firmware:
    device: "{{ card_address }}"
    account: admin
    password: "{{ card_password }}"
    firmware: /var/tmp/corvane/nmc-2.1.0.bin
    verify_seconds: 600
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
    - The version the card answered after the upgrade; the same as I(version_before) when it was skipped.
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
    - C(corvane-cli)'s word for the card, C(verified) (or C(done) without waiting); C(skipped) when it ran the
      image's version already; C(would upgrade) in check mode.
  returned: success
  type: str
  sample: verified
'''

import time

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.corvane.cards.plugins.module_utils.corvane_cli import Cli, card_argument_spec, same_version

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
        if row.get('status') == 'answered':
            answered = row.get('version')
            if same_version(answered, version):
                return 'verified', answered
        if time.monotonic() >= deadline:
            return 'back but version unchanged' if answered is not None else 'not back', answered
        time.sleep(max(0, min(asked + POLL_SECONDS, deadline) - time.monotonic()))


def main():
    module = AnsibleModule(
        argument_spec=card_argument_spec(
            firmware=dict(type='path', required=True),
            verify_seconds=dict(type='int', default=300),
            force=dict(type='bool', default=False),
        ),
        supports_check_mode=True,
    )
    cli = Cli(module)
    p = module.params
    if p['verify_seconds'] < 0:
        module.fail_json(msg='verify_seconds: a number of seconds, or 0 not to wait')
    upgrade = ['upgrade', '--firmware', p['firmware'], cli.card, '--json']
    if p['force']:
        upgrade += ['--allow-other-product', '--allow-older', '--force']

    # A dry run commands nothing: the file, the arguments and the password
    # are refused here in check mode as they would be in the real run, and
    # a card that does not fit the image is left out.
    rc, data, err = cli.call(upgrade + ['--dry-run'])
    row = cli.row(data, optional=True)
    if rc != 0 or not row or row.get('result') != 'would fetch':
        cli.fail(upgrade + ['--dry-run'], rc or 1, err, row)
    image = cli.row(cli.read(['firmware-info', p['firmware'], '--json']))
    image_version = image.get('version')
    before = cli.identify().get('version')

    if same_version(before, image_version):
        module.exit_json(changed=False, result='skipped', version_before=before, version_after=before,
                         image_version=image_version, msg='already runs version %s' % before)
    if module.check_mode:
        module.exit_json(changed=True, result='would upgrade', version_before=before, version_after=image_version,
                         image_version=image_version,
                         msg='would upgrade from version %s to %s' % (before, image_version))

    with cli.port69_turn():
        rc, data, err = cli.call(upgrade)
    row = cli.row(data, optional=True)
    said = row and row.get('result')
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
    module.exit_json(changed=True, result=said, version_before=before, version_after=after, image_version=image_version)


if __name__ == '__main__':
    main()
