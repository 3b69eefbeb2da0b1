# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)
"""site_config on the controller: each card's backup fetched to the controller."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible_collections.corvane.cards.plugins.plugin_utils.card_action import CardAction


class ActionModule(CardAction):
    pass
