# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)
"""The options the corvane.cards modules take: one card, a site's cards,
and the backup before a write."""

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
      - The card's administrator account.
    type: str
  password:
    description:
      - The account's password. The module hands it to C(corvane-cli) in that program's environment, never on
        its argument list, and the option is marked C(no_log), so it shows neither in the task's output nor in
        its log, also at C(-vvv).
      - Keep it in a variable encrypted with C(ansible-vault) (for example C(vault_card_password) in the site's
        group variables) and give it here, or once for a play through C(module_defaults).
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
    in the inventory with C(ansible_host) set to its site's jump host (the inventory plugin C(corvane.cards.cards)
    does so), or use the site modules, which take a site's cards in one task.
  - When a card does not answer, refuses, or reads back differently, the task fails and C(msg) says so.
'''

    SITE = r'''
options:
  devices:
    description:
      - The site's cards, each an address, C(ACCOUNT@ADDRESS), or a dictionary with C(address) and C(account).
      - A card that names no account gets I(account).
      - One of I(devices) and I(devices_file) is needed.
    type: list
    elements: raw
  devices_file:
    description:
      - A device file on the host that runs the module, as C(corvane-cli discover --save) writes it (CSV with
        the header C(address,account[,host name][,mac])), or a list of addresses, one per line.
    type: path
requirements:
  - C(corvane-cli) (package C(corvane)) on the host that runs the module, which must sit on the cards' LAN
    (the site's jump host).
notes:
  - A site module runs on the site's jump host once for all the site's cards, through C(corvane-cli)'s
    commands for many cards (C(--devices), C(--parallel), C(--first), C(--max-failures), C(--report)), so
    Ansible's cost is paid once per site instead of once per card.
  - The task fails when a card failed; I(cards) lists every card's outcome either way.
'''

    # What every site module takes, also the one that finds its cards by MAC.
    FLEET = r'''
options:
  account:
    description:
      - The administrator account of every card that names none.
    type: str
  password:
    description:
      - The one password of the cards' accounts. The module hands it to C(corvane-cli) in that program's
        environment, never on its argument list; the option is marked C(no_log).
      - Keep it in a variable encrypted with C(ansible-vault) and give it here.
    type: str
  cli:
    description:
      - The C(corvane-cli) to run on the host that runs the module, a path or a name looked up on its C(PATH).
    type: str
    default: corvane-cli
  parallel:
    description:
      - How many cards are worked on at once, 1 to 10.
    type: int
    default: 10
  first:
    description:
      - A canary, the first I(first) cards, goes through the whole task before any other card is touched; when
        one of them fails, no other card is. C(0) for none.
    type: int
    default: 0
  max_failures:
    description:
      - Touch no new card once this many cards have failed.
    type: int
  report:
    description:
      - Also write C(corvane-cli)'s report of the run to this file on the host (JSON, or CSV when the name ends
        in C(.csv)), per card its address, account, outcome, start and end.
    type: path
attributes:
  action_group:
    description: Use C(group/corvane.cards.site) in C(module_defaults) to give the options every site module
      takes once.
    support: full
    membership: [corvane.cards.site]
'''

    BACKUP = r'''
options:
  backup:
    description:
      - Keep the configuration that C(corvane-cli) reads and saves before it writes a card. A backup is kept only
        where a write followed; a card that is not written leaves none.
      - Without I(backup_options), the backup stays on the host that runs the module (under
        C($XDG_STATE_HOME/corvane/backups), else C(~/.local/state/corvane/backups)).
      - C(false) removes it once the write has succeeded; a failed write keeps it.
    type: bool
    default: true
  backup_options:
    description:
      - Where to put the backup on the controller. It is fetched there, and stays on the host too.
    type: dict
    suboptions:
      dir_path:
        description:
          - The directory on the controller, made when missing; a relative one is taken from the playbook's directory.
        type: path
      filename:
        description:
          - The file's name; by default the card's address, then the time of the backup, as C(corvane-cli) names it.
        type: str
'''
