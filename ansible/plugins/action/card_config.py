# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)
"""card_config on the controller: a card's own fields (ipAddress, hostName,
ipv6Address) refused when another card of the play would get the same
value, before any card is touched; the backup fetched to the controller."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

from ansible_collections.corvane.cards.plugins.plugin_utils.card_action import OWN_FIELDS, CardAction


def own(fields):
    return dict((f, str(fields[f]).strip().lower()) for f in OWN_FIELDS if isinstance(fields, dict) and f in fields)


class ActionModule(CardAction):

    def refuse(self, args, task_vars):
        mine = own(args.get('fields'))
        if not mine:
            return None
        others = self.play_args(task_vars)
        if others is None:
            return None
        clashes = []
        for host, theirs in others:
            if str(theirs.get('device')) == str(args.get('device')):
                continue  # the same card under another name
            for field, value in own(theirs.get('fields')).items():
                if mine.get(field) == value:
                    clashes.append('%s (%s=%s)' % (host, field, theirs['fields'][field]))
        if clashes:
            return ('fields: %s is a card\'s own, but this play gives the same to %s; no card was written. '
                    'Give each card its own value (a host variable), or set it for one card at a time'
                    % (', '.join(sorted(mine)), ', '.join(clashes)))
        return None
