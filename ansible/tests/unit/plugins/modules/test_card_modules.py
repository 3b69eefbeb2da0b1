# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)
"""The modules for one card against the stand-in corvane-cli: what they
run (passwords in the environment, never the arguments), what check mode
refuses before anything is sent, and how corvane-cli's answers become
results."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os

import pytest

from ansible_collections.corvane.cards.plugins.modules import (
    card_config, card_facts, card_firmware, card_reset, card_restore, card_snmpv3_context, card_snmpv3_user)

CARD = dict(device='10.0.0.5', account='admin', password='s3cret-pw')
CONFIG = {'hostName': 'ups-1', 'timeZone': 13, 'timeServer1': 'pool.ntp.org', 'hasUserLimits': True, 'hasIPv6': True}


def commands(calls):
    return [c['command'] + (' --dry-run' if '--dry-run' in c['argv'] else '') for c in calls]


def test_password_travels_in_the_environment(run):
    failed, result, calls = run(card_config, dict(CARD, fields={'timeZone': 5}), {
        'config get': {'stdout': CONFIG},
        'config set': {'stdout': [{'address': '10.0.0.5', 'result': 'unchanged', 'backup': None}]}})
    assert not failed and not result['changed']
    for c in calls:
        assert 's3cret-pw' not in ' '.join(c['argv'])
        assert c['env'].get('CORVANE_PASSWORD') == 's3cret-pw'
        assert 'admin@10.0.0.5' in c['argv']


def test_card_config_check_mode_validates_then_compares_and_writes_nothing(run):
    failed, result, calls = run(card_config, dict(CARD, fields={'timeZone': 5, 'telnetEnabled': False}), {
        'config get': {'stdout': CONFIG},
        'config check': {'rc': 1, 'stdout': [{'address': '10.0.0.5', 'status': 'differs',
                                              'differences': [{'field': 'timeZone', 'card': '13', 'wanted': '5'}]}]}},
        check_mode=True, diff=True)
    assert not failed and result['changed']
    assert commands(calls) == ['config set --dry-run', 'config get', 'config check']
    assert 'telnetEnabled=0' in calls[0]['argv']
    assert result['after']['timeZone'] == 5 and result['before']['timeZone'] == 13
    assert result['diff'] == {'before': {'timeZone': 13, 'telnetEnabled': None},
                              'after': {'timeZone': 5, 'telnetEnabled': None}}
    assert result['backup_path'] is None


def test_card_config_check_mode_refuses_what_the_real_run_refuses(run):
    failed, result, calls = run(card_config, dict(CARD, fields={'timeZone': 99}), {
        'config set --dry-run': {'rc': 2, 'stderr': 'corvane-cli config set: timeZone=99: timeZone is the index '
                                                    'of a time zone, 0 to 27\n'}}, check_mode=True)
    assert failed and result['msg'] == 'timeZone=99: timeZone is the index of a time zone, 0 to 27'
    assert commands(calls) == ['config set --dry-run']


@pytest.mark.parametrize('said, kept, option', [
    ('verified', True, True),
    ('unchanged', False, True),    # no write followed: no backup
    ('verified', False, False),    # backup: false
])
def test_card_config_keeps_a_backup_only_where_a_write_followed(run, tmp_path, said, kept, option):
    backup = str(tmp_path / 'b.json')
    failed, result, calls = run(card_config, dict(CARD, fields={'timeZone': 5}, backup=option), {
        'config get': {'stdout': CONFIG},
        'config set': {'stdout': [{'address': '10.0.0.5', 'result': said, 'backup': backup}], 'creates': [backup]}})
    assert not failed and result['changed'] == (said == 'verified')
    assert os.path.exists(backup) == kept
    assert result['backup_path'] == (backup if kept else None)


def test_card_config_hands_the_backup_to_the_controller(run, tmp_path):
    backup = str(tmp_path / 'b.json')
    failed, result, calls = run(card_config, dict(CARD, fields={'timeZone': 5},
                                                  backup_options={'dir_path': str(tmp_path / 'ctl')}), {
        'config get': {'stdout': CONFIG},
        'config set': {'stdout': [{'address': '10.0.0.5', 'outcome': 'verified', 'result': 'verified',
                                   'backup': backup}], 'creates': [backup]}})
    assert not failed and result['backup_content'] == '{"saved": true}'


@pytest.mark.parametrize('args, row, wanted', [
    (dict(CARD), {'address': '10.0.0.5', 'result': 'refused (Error 2)', 'error': 2},
     'the card refused account admin and its password'),
    (dict(CARD, account=None), {'address': '10.0.0.5', 'result': 'refused (Error 2)', 'error': 2},
     'no account was given (option account)'),
    (dict(CARD), {'address': '10.0.0.5', 'result': 'written, read back differs',
                  'differences': [{'field': 'timeZone', 'card': '13', 'wanted': '5'}]},
     '10.0.0.5 written, read back differs: timeZone=13 (wanted 5)'),
])
def test_card_config_failures_say_why(run, args, row, wanted):
    failed, result, calls = run(card_config, dict(args, fields={'timeZone': 5}), {
        'config get': {'stdout': CONFIG}, 'config set': {'rc': 1, 'stdout': [row]}})
    assert failed and wanted in result['msg']
    assert result['changed'] == row['result'].startswith('written')


def test_card_facts_in_snake_case(run):
    failed, result, calls = run(card_facts, dict(CARD, gather=['snmpv3']), {
        'identify': {'stdout': [{'address': '10.0.0.5', 'status': 'answered', 'version': '2.0', 'model': 'M',
                                 'mac': '00:19:C6:00:00:01', 'hostName': 'ups-1'}]},
        'snmpv3 get': {'stdout': {'engineId': 'C6', 'contextName': 'public', 'users': []}}})
    card = result['ansible_facts']['corvane_card']
    assert card['host_name'] == 'ups-1' and 'hostName' not in card
    assert card['snmpv3'] == {'engine_id': 'C6', 'context_name': 'public', 'users': []}


USER = dict(CARD, index=2, name='ops', level='auth', auth_password='authsecret9')


@pytest.mark.parametrize('args, wanted', [
    (dict(USER, index=9), 'index: the user is 1 to 8, not 9'),
    (dict(USER, name='abcdefghijklmn'), 'name: "abcdefghijklmn" is longer than 8 characters'),
    (dict(USER, level='priv'), 'priv_password'),
    (dict(USER, auth_password=None), 'auth_password'),
    (dict(USER, auth_password='short'), 'auth_password: 8 to 16 characters, not 5'),
    (dict(CARD, index=1, level='noauth'), 'name'),
])
@pytest.mark.parametrize('check_mode', [False, True])
def test_card_snmpv3_user_refuses_before_anything_is_sent(run, args, wanted, check_mode):
    failed, result, calls = run(card_snmpv3_user, args, {}, check_mode=check_mode)
    assert failed and wanted in result['msg'] and calls == []


def test_card_snmpv3_user_passwords_travel_in_the_environment(run):
    table = {'users': [{'index': 2, 'name': '', 'level': 'noauth'}]}
    written = {'users': [{'index': 2, 'name': 'ops', 'level': 'auth'}]}
    failed, result, calls = run(card_snmpv3_user, USER, {
        'snmpv3 get': [{'stdout': table}, {'stdout': written}],
        'snmpv3 set-user': {'stdout': [{'address': '10.0.0.5', 'result': 'written'}]}})
    assert not failed and result['changed'] and result['after'] == {'index': 2, 'name': 'ops', 'level': 'auth'}
    set_user = [c for c in calls if c['command'] == 'snmpv3 set-user'][0]
    assert set_user['env']['CORVANE_AUTH_PASSWORD'] == 'authsecret9' and 'authsecret9' not in set_user['argv']


@pytest.mark.parametrize('check_mode', [False, True])
def test_card_snmpv3_user_absent_removes_the_user_at_the_index(run, check_mode):
    table = {'users': [{'index': 3, 'name': 'old', 'level': 'auth'}]}
    empty = {'users': [{'index': 3, 'name': '', 'level': 'noauth'}]}
    script = {'snmpv3 get': [{'stdout': table}, {'stdout': empty}],
              'snmpv3 remove-user': {'stdout': [{'address': '10.0.0.5', 'outcome': 'verified', 'result': 'verified'}]}}
    failed, result, calls = run(card_snmpv3_user, dict(CARD, index=3, state='absent'), script, check_mode=check_mode)
    assert not failed and result['changed'] and result['after']['name'] == ''
    removals = [c['argv'] for c in calls if c['command'] == 'snmpv3 remove-user']
    # Check mode asks the dry run alone; the real run writes.
    assert all('--index' in a and a[a.index('--index') + 1] == '3' for a in removals)
    assert [('--dry-run' in a) for a in removals] == ([True] if check_mode else [True, False])
    # Another user at the index, or none: nothing to remove.
    failed, result, calls = run(card_snmpv3_user, dict(CARD, index=3, name='other', state='absent'),
                                {'snmpv3 get': {'stdout': table}}, check_mode=check_mode)
    assert not failed and not result['changed']


def test_card_snmpv3_context_refuses_a_long_name_in_check_mode(run):
    failed, result, calls = run(card_snmpv3_context, dict(CARD, context='abcdefghi'), {}, check_mode=True)
    assert failed and result['msg'] == 'context: "abcdefghi" is longer than 8 characters' and calls == []


IMAGE = {'stdout': [{'file': 'fw.bin', 'qualifies': True, 'product': 'QUIVA NMC', 'version': '2.1'}]}


def answered(version):
    return {'stdout': [{'address': '10.0.0.5', 'status': 'answered', 'version': version, 'model': 'QUIVA NMC'}]}


@pytest.mark.parametrize('version, args, script, word', [
    ('V2.1.0', {}, {}, 'skipped: already at version V2.1.0'),
    ('2.2', {}, {'upgrade --dry-run': {'stdout': [{'address': '10.0.0.5', 'result': 'skipped: newer version'}],
                                       'stderr': 'corvane-cli upgrade: 10.0.0.5: runs version 2.2, later than the '
                                                 'image\'s 2.1; left out (--allow-older sends it)\n'}},
     'skipped: newer version'),
])
@pytest.mark.parametrize('check_mode', [False, True])
def test_card_firmware_leaves_a_card_at_the_version_or_later(run, version, args, script, word, check_mode):
    script = dict(script, **{'firmware-info': IMAGE, 'identify': answered(version)})
    failed, result, calls = run(card_firmware, dict(CARD, firmware='/x/fw.bin', **args), script,
                                check_mode=check_mode, diff=True)
    assert not failed and not result['changed'] and result['result'] == word
    assert result['diff'] == {'before': {'version': version}, 'after': {'version': version}}
    assert 'upgrade' not in commands(calls)


@pytest.mark.parametrize('args, flags', [
    (dict(reinstall=True), ['--reinstall']),
    (dict(reinstall=True, downgrade=True), ['--reinstall', '--allow-older']),
    (dict(reinstall=True, force=True), ['--reinstall', '--allow-other-product', '--force']),
])
@pytest.mark.parametrize('check_mode', [True, False])
def test_card_firmware_reinstall_and_downgrade(run, args, flags, check_mode):
    # corvane-cli upgrade leaves out a card at the image's version itself
    # unless told --reinstall, in its dry run as in the real one.
    script = {'firmware-info': IMAGE, 'identify': answered('2.1'),
              'upgrade --dry-run': {'stdout': [{'address': '10.0.0.5', 'result': 'would fetch'}]},
              'upgrade': {'stdout': [{'address': '10.0.0.5', 'outcome': 'done', 'result': 'done'}]}}
    failed, result, calls = run(card_firmware, dict(CARD, firmware='/x/fw.bin', verify_seconds=0, **args), script,
                                check_mode=check_mode, diff=True)
    assert not failed and result['changed']
    assert result['result'] == ('would upgrade' if check_mode else 'done')
    upgrades = [c['argv'] for c in calls if c['command'] == 'upgrade']
    assert [('--dry-run' in a) for a in upgrades] == ([True] if check_mode else [True, False])
    for argv in upgrades:
        assert [f for f in ('--reinstall', '--allow-older', '--allow-other-product', '--force') if f in argv] == flags
    assert result['diff'] == {'before': {'version': '2.1'}, 'after': {'version': '2.1'}}


def test_card_restore_check_mode_compares_with_the_card(run, tmp_path):
    saved = tmp_path / 'b.json'
    saved.write_text('{"hostName": "ups-1", "timeZone": 5, "hasUserLimits": true, "hasIPv6": true}')
    failed, result, calls = run(card_restore, dict(CARD, backup_file=str(saved)),
                                {'config get': {'stdout': CONFIG}}, check_mode=True)
    assert not failed and result['changed'] and result['differences'] == [
        {'field': 'timeZone', 'card': 13, 'wanted': 5}]
    assert commands(calls) == ['config restore --dry-run', 'config get']
    saved.write_text('{"hostName": "ups-1", "hasUserLimits": false, "hasIPv6": true}')
    failed, result, calls = run(card_restore, dict(CARD, backup_file=str(saved)),
                                {'config get': {'stdout': CONFIG}}, check_mode=True)
    assert failed and 'saved from a card without user limits' in result['msg']


@pytest.mark.parametrize('version, model, refused', [
    ('1.12', 'QUIVA NMC', False), ('V1.7.0', 'QUIVA NMC', False), ('1.05', 'QUIVA NMC', True), ('1.0', 'Projector', False),
])
def test_card_reset_check_mode_refuses_a_card_without_reset(run, version, model, refused):
    script = {'identify': {'stdout': [{'address': '10.0.0.5', 'status': 'answered', 'version': version, 'model': model}]},
              'config get': {'stdout': CONFIG}}
    failed, result, calls = run(card_reset, dict(CARD, what='config'), script, check_mode=True)
    assert failed == refused and 'config reset' not in commands(calls)
    if refused:
        assert 'it needs 1.12 or later' in result['msg']


RESTORED = '{"hostName": "ups-1", "timeZone": 5, "hasUserLimits": true, "hasIPv6": true}'


@pytest.mark.parametrize('module, args, command, said, rc, changed', [
    (card_reset, dict(what='config'), 'config reset', 'done', 0, True),
    (card_reset, dict(what='config'), 'config reset', 'refused (Error 2)', 1, False),
    (card_restore, dict(), 'config restore', 'verified', 0, True),
    (card_restore, dict(), 'config restore', 'unchanged', 0, False),   # no write followed: no backup
    (card_restore, dict(), 'config restore', 'no response', 1, False),
])
def test_card_reset_and_restore_read_their_json_row(run, tmp_path, module, args, command, said, rc, changed):
    saved = tmp_path / 'saved.json'
    saved.write_text(RESTORED)
    backup = str(tmp_path / 'b.json')
    row = {'address': '10.0.0.5', 'outcome': said, 'result': said, 'backup': backup if said != 'no response' else None}
    script = {'identify': answered('2.0'), 'config get': {'stdout': CONFIG},
              command + ' --dry-run': {'rc': 0},
              command: {'rc': rc, 'stdout': [row], 'creates': [backup] if row['backup'] else []}}
    if module is card_restore:
        args = dict(args, backup_file=str(saved))
    failed, result, calls = run(module, dict(CARD, **args), script)
    (real,) = [c['argv'] for c in calls if c['command'] == command and '--dry-run' not in c['argv']]
    assert '--json' in real
    assert failed == (rc != 0) and result['changed'] == changed
    if failed:
        assert '10.0.0.5 ' + said in result['msg'] and result['backup_path'] == row['backup']
    else:
        assert result['backup_path'] == (backup if changed else None) and os.path.exists(backup) == changed
