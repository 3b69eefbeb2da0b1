# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)
"""The result mapping the modules share: a card's word read from "outcome"
where corvane-cli gives it and from the older key where not, each word
judged, and corvane-cli's messages put in the modules' terms."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import pytest

from ansible_collections.corvane.cards.plugins.module_utils.corvane_cli import (
    judged, module_terms, outcome, read_version, same_version, snake, snmpv3_table)


@pytest.mark.parametrize('row, word', [
    ({'address': '10.0.0.1', 'outcome': 'verified', 'result': 'done'}, 'verified'),  # outcome wins
    ({'address': '10.0.0.1', 'result': 'unchanged'}, 'unchanged'),                  # config set today
    ({'address': '10.0.0.1', 'status': 'differs'}, 'differs'),                      # config check today
    ({'ip': '10.0.0.1', 'status': 'answered'}, 'answered'),
    ({'address': '10.0.0.1', 'outcome': None, 'status': 'read'}, 'read'),
    ({'address': '10.0.0.1'}, 'no result'),
    (None, 'no result'),
])
def test_outcome_reads_outcome_then_the_older_key(row, word):
    assert outcome(row) == word


@pytest.mark.parametrize('word, changed, failed', [
    ('unchanged', False, False),
    ('matches', False, False),
    ('skipped: newer version', False, False),
    ('skipped: already at version 2.1.0', False, False),
    ('verified', True, False),
    ('written', True, False),
    ('done', True, False),
    ('differs', True, False),
    ('would fetch', True, False),
    ('written, read back differs: timeZone=5 (wanted 13)', True, True),
    ('back but version unchanged', True, True),
    ('not back', True, True),
    ('fetched, not verified', True, True),
    ('interrupted', True, True),
    ('no response', False, True),
    ('refused (Error 2)', False, True),
    ('not reached', False, True),
    ('never fetched', False, True),
    ('stalled', False, True),
    ('skipped: other product', False, True),
    ('skipped: version not comparable', False, True),
])
def test_words_are_judged(word, changed, failed):
    assert judged(word) == (changed, failed)


@pytest.mark.parametrize('said, meant', [
    ('corvane-cli snmpv3 set-user: no auth password: set CORVANE_AUTH_PASSWORD or use --auth-password-file FILE '
     '(standard input is not a terminal, so it cannot be asked for)', 'no auth password: give auth_password'),
    ('corvane-cli upgrade: 10.0.0.1: runs version 2.2, later than the image\'s 2.1; left out (--allow-older sends it)',
     '10.0.0.1: runs version 2.2, later than the image\'s 2.1; left out (downgrade sends it)'),
    ('corvane-cli snmpv3 set-user: --index 9 is not 1 to 8', 'index 9 is not 1 to 8'),
    ('corvane-cli config get: no password: set CORVANE_PASSWORD or use --password-file FILE',
     'no password: give password'),
    ('corvane-cli config set: timeZone=99: timeZone is the index of a time zone, 0 to 27',
     'timeZone=99: timeZone is the index of a time zone, 0 to 27'),
])
def test_messages_in_the_modules_terms(said, meant):
    assert module_terms(said) == meant
    assert 'CORVANE_' not in module_terms(said) and '--' not in module_terms(said)


def test_snake_case_keys():
    assert [snake(k) for k in ('hostName', 'engineId', 'contextName', 'mac')] == \
        ['host_name', 'engine_id', 'context_name', 'mac']
    table = snmpv3_table({'engineId': 'C6', 'contextName': 'x', 'users': [{'index': 1, 'name': 'a', 'level': 'auth'}]})
    assert table == {'engine_id': 'C6', 'context_name': 'x', 'users': [{'index': 1, 'name': 'a', 'level': 'auth'}]}


@pytest.mark.parametrize('a, b, same', [
    ('1.7', '1.7', True),
    ('V1.7.0', '1.7', True),       # a letter before the number; a missing part is 0
    ('v2.05', '2.5', True),        # parts are numbers
    (' 2.0 ', '2.0', True),
    ('2.10a', '2.10A', True),      # a revision letter in either case
    ('1.7', '1.70', False),
    ('1.7', '1.7.1', False),
    ('1.7a', '1.7', False),
    ('2.0rc1', '2.0', False),
    ('2.0rc1', '2.0RC1', False),   # longer texts byte by byte
    ('vv1.7', '1.7', False),
    ('1.7', None, False),          # an image that names no version
])
def test_same_version_as_the_upgrade_check(a, b, same):
    assert same_version(a, b) == same
    if b is not None:
        first, second = b, a
        assert same_version(first, second) == same


@pytest.mark.parametrize('text, number', [
    ('2.0.24', 2.0), ('1.12', 1.12), ('V1.7.0', 1.7), ('1.7', 1.7), ('', 0.0), (None, 0.0), ('x', 0.0),
])
def test_read_version_as_the_configuration_dialog(text, number):
    assert read_version(text) == number
