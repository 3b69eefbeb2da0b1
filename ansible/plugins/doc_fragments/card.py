# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
"""The options every corvane.cards module takes."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):
    DOCUMENTATION = r'''
options:
  device:
    description:
      - The card's IPv4 address, as the site's host reaches it.
    type: str
    required: true
  account:
    description:
      - The card's administrator account. The card is given to C(corvane-cli) as I(account)@I(device);
        without an account, as the address alone.
    type: str
  password:
    description:
      - The account's password. It reaches C(corvane-cli) through its environment (C(CORVANE_PASSWORD)),
        never its argument list, and never appears in the task's output.
      - When not given, C(CORVANE_PASSWORD) from the module's environment is used (the task's C(environment)
        keyword can set it); C(corvane-cli) never prompts under Ansible.
    type: str
  cli:
    description:
      - The C(corvane-cli) to run on the host that runs the module, a path or a name looked up on its C(PATH).
    type: str
    default: corvane-cli
attributes:
  action_group:
    description: Use C(group/corvane.cards.card) in C(module_defaults) to give the options every module takes once.
    support: full
    membership: [corvane.cards.card]
requirements:
  - C(corvane-cli) (package C(corvane)) on the host that runs the module, which must sit on the cards' LAN
    (the site's jump host); the modules run it and read its C(--json) output.
notes:
  - The protocol is UDP and broadcast on the cards' own LAN, so each site needs a host there. Put each card
    in the inventory with C(ansible_host) set to its site's jump host, or run the module on the jump host
    in a loop over the cards.
  - When a card does not answer, refuses, or reads back differently, the task fails with C(corvane-cli)'s
    own words in C(msg).
'''
