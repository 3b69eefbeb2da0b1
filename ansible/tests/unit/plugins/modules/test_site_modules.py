# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)
"""The site modules against the stand-in corvane-cli: the site's cards
handed over as a device file, the fleet options passed on, and each card's
word (its "outcome", else the older key) turned into the card's result and
the task's."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os

import pytest

from ansible_collections.corvane.cards.plugins.modules import (site_check, site_config, site_firmware, site_provision,
                                                               site_snmpv3_user)

SITE = dict(devices=['10.0.0.1', 'ops@10.0.0.2', {'address': '10.0.0.3', 'account': 'root'}], account='admin',
            password='s3cret-pw')


def test_site_config_hands_over_the_cards_and_the_fleet_options(run, tmp_path):
    backups = [str(tmp_path / ('b%d.json' % i)) for i in range(3)]
    failed, result, calls = run(site_config, dict(SITE, fields={'timeZone': 5}, parallel=4, first=1, max_failures=2,
                                                  report=str(tmp_path / 'r.json')), {
        'config set': {'rc': 1, 'creates': backups, 'stdout': [
            {'address': '10.0.0.1', 'result': 'verified', 'outcome': 'verified', 'backup': backups[0]},
            {'address': '10.0.0.2', 'result': 'unchanged', 'backup': backups[1]},
            {'address': '10.0.0.3', 'result': 'no response', 'backup': None}]}})
    (call,) = calls
    assert call['devices'] == 'address,account\n10.0.0.1,admin\n10.0.0.2,ops\n10.0.0.3,root\n'
    assert call['env']['CORVANE_BATCH_PASSWORD'] == 's3cret-pw' and 's3cret-pw' not in call['argv']
    argv = ' '.join(call['argv'])
    assert '--parallel 4' in argv and '--first 1' in argv and '--max-failures 2' in argv and '--report' in argv
    assert failed and result['changed']
    assert [(c['address'], c['outcome'], c['changed'], c['failed']) for c in result['cards']] == [
        ('10.0.0.1', 'verified', True, False), ('10.0.0.2', 'unchanged', False, False),
        ('10.0.0.3', 'no response', False, True)]
    assert result['outcomes'] == {'verified': 1, 'unchanged': 1, 'no response': 1}
    assert '1 of 3 cards failed: 10.0.0.3 no response' in result['msg']
    # The unchanged card's backup goes: no write followed.
    assert [os.path.exists(b) for b in backups[:2]] == [True, False]


def test_site_config_check_mode_refuses_a_cards_own_field_for_several(run):
    refusal = 'corvane-cli config set: ipAddress is a card\'s own: one value for several cards would give them all the same\n'
    failed, result, calls = run(site_config, dict(SITE, fields={'ipAddress': '10.0.0.60'}),
                                {'config set --dry-run': {'rc': 2, 'stderr': refusal}}, check_mode=True)
    assert failed and result['msg'].startswith('ipAddress is a card\'s own')
    assert [c['command'] for c in calls] == ['config set']


def test_site_check_never_changes_and_lists_the_drifted(run):
    failed, result, calls = run(site_check, dict(SITE, fields={'timeZone': 5}), {
        'config check': {'rc': 1, 'stdout': [
            {'address': '10.0.0.1', 'status': 'matches'},
            {'address': '10.0.0.2', 'status': 'differs', 'differences': [{'field': 'timeZone', 'card': '13',
                                                                         'wanted': '5'}]},
            {'address': '10.0.0.3', 'outcome': 'matches', 'status': 'matches'}]}})
    assert not failed and not result['changed'] and result['drifted'] == ['10.0.0.2']
    assert result['cards'][1]['differences'][0]['field'] == 'timeZone'


@pytest.mark.parametrize('reinstall, sent', [(False, '10.0.0.1,admin\n10.0.0.3,root\n'),
                                             (True, '10.0.0.1,admin\n10.0.0.2,ops\n10.0.0.3,root\n')])
def test_site_firmware_leaves_the_cards_at_the_images_version(run, reinstall, sent):
    failed, result, calls = run(site_firmware, dict(SITE, firmware='/x/fw.bin', reinstall=reinstall), {
        'firmware-info': {'stdout': [{'file': 'fw.bin', 'version': '2.1', 'product': 'QUIVA NMC'}]},
        'identify': {'stdout': [{'address': '10.0.0.1', 'status': 'answered', 'version': '2.0'},
                                {'address': '10.0.0.2', 'status': 'answered', 'version': 'V2.1.0'},
                                {'address': '10.0.0.3', 'status': 'no response'}]},
        'upgrade': {'rc': 1, 'stdout': [{'address': '10.0.0.1', 'result': 'verified'},
                                        {'address': '10.0.0.3', 'outcome': 'no response', 'result': 'not reached'}]}})
    upgrade = [c for c in calls if c['command'] == 'upgrade'][0]
    assert upgrade['devices'] == 'address,account\n' + sent and '--verify' in upgrade['argv']
    # corvane-cli leaves out a card at the image's version itself unless told.
    assert ('--reinstall' in upgrade['argv']) == reinstall
    words = dict((c['address'], c['outcome']) for c in result['cards'])
    assert words['10.0.0.1'] == 'verified' and words['10.0.0.3'] == 'no response'
    if not reinstall:
        assert words['10.0.0.2'] == 'skipped: already at version V2.1.0'
    assert failed and result['changed']


def test_site_snmpv3_user_writes_only_where_needed(run):
    table = {'users': [{'index': 1, 'name': 'mon', 'level': 'auth'}]}
    failed, result, calls = run(site_snmpv3_user, dict(SITE, index=1, name='mon', level='auth',
                                                       auth_password='authsecret9', update_password='on_create'), {
        'snmpv3 get': {'stdout': [{'address': '10.0.0.1', 'status': 'read', 'table': table},
                                  {'address': '10.0.0.2', 'status': 'read', 'table': {'users': []}},
                                  {'address': '10.0.0.3', 'status': 'refused (Error 2)', 'table': None}]},
        'snmpv3 set-user': {'stdout': [{'address': '10.0.0.2', 'result': 'written'}]}})
    set_user = [c for c in calls if c['command'] == 'snmpv3 set-user' and '--dry-run' not in c['argv']][0]
    assert set_user['devices'] == 'address,account\n10.0.0.2,ops\n'
    assert set_user['env']['CORVANE_AUTH_PASSWORD'] == 'authsecret9'
    assert sorted((c['address'], c['outcome']) for c in result['cards']) == [
        ('10.0.0.1', 'unchanged'), ('10.0.0.2', 'written'), ('10.0.0.3', 'refused (Error 2)')]
    assert failed and result['changed']


# As discover --save writes it: two new cards at one factory address, told
# apart by their MACs, and one named by its MAC alone.
SAVED = ('address,account,host name,mac\r\n198.18.0.10,,ups-1,00:19:C6:00:00:01\r\n'
         '198.18.0.10,ops,"ups, 2",00:19:C6:00:00:02\r\n,,ups-3,00:19:C6:00:00:03\r\n')
SAVED_CARDS = ['198.18.0.10,admin,00:19:C6:00:00:01\n', '198.18.0.10,ops,00:19:C6:00:00:02\n',
               ',admin,00:19:C6:00:00:03\n']


@pytest.mark.parametrize('text, sent', [
    (SAVED, 'address,account,mac\n' + ''.join(SAVED_CARDS)),
    ('Address , Account\n10.0.0.1,ops\n\n10.0.0.2,\n', 'address,account\n10.0.0.1,ops\n10.0.0.2,admin\n'),
    ('10.0.0.1\n10.0.0.2\n', 'address,account\n10.0.0.1,admin\n10.0.0.2,admin\n'),
])
def test_site_modules_hand_over_the_device_files_cards_with_their_macs(run, tmp_path, text, sent):
    path = tmp_path / 'site.csv'
    path.write_text(text)
    failed, result, calls = run(site_check, dict(devices_file=str(path), account='admin', fields={'timeZone': 5}), {})
    assert [c['devices'] for c in calls] == [sent, sent]


def test_site_modules_tell_the_cards_of_one_address_apart(run, tmp_path):
    path = tmp_path / 'site.csv'
    path.write_text(SAVED)
    site = dict(devices_file=str(path), account='admin')
    # The rows come in the cards' order; the first two share an address.
    table = {'users': [{'index': 1, 'name': 'mon', 'level': 'noauth'}]}
    failed, result, calls = run(site_snmpv3_user, dict(site, index=1, name='mon', level='noauth'), {
        'snmpv3 get': {'stdout': [{'address': '198.18.0.10', 'status': 'read', 'table': table},
                                  {'address': '198.18.0.10', 'status': 'read', 'table': {'users': []}},
                                  {'address': '198.18.0.7', 'mac': '00:19:C6:00:00:03', 'status': 'read',
                                   'table': table}]},
        'snmpv3 set-user': {'stdout': [{'address': '198.18.0.10', 'result': 'written'}]}})
    set_user = [c for c in calls if c['command'] == 'snmpv3 set-user' and '--dry-run' not in c['argv']][0]
    assert set_user['devices'] == 'address,account,mac\n' + SAVED_CARDS[1]
    assert not failed and [c['outcome'] for c in result['cards']] == ['unchanged', 'unchanged', 'written']

    failed, result, calls = run(site_firmware, dict(site, firmware='/x/fw.bin'), {
        'firmware-info': {'stdout': [{'file': 'fw.bin', 'version': '2.1', 'product': 'QUIVA NMC'}]},
        'identify': {'stdout': [{'address': '198.18.0.10', 'status': 'answered', 'version': '2.0'},
                                {'address': '198.18.0.10', 'status': 'answered', 'version': '2.1'},
                                {'address': '198.18.0.7', 'mac': '00:19:C6:00:00:03', 'status': 'answered',
                                 'version': '1.9'}]},
        'upgrade': {'stdout': [{'address': '198.18.0.10', 'outcome': 'verified'},
                               {'address': '198.18.0.7', 'mac': '00:19:C6:00:00:03', 'outcome': 'verified'}]}})
    upgrade = [c for c in calls if c['command'] == 'upgrade'][0]
    assert upgrade['devices'] == 'address,account,mac\n' + SAVED_CARDS[0] + SAVED_CARDS[2]
    assert [(c['outcome'], c['version_before']) for c in result['cards']] == [
        ('skipped: already at version 2.1', '2.1'), ('verified', '2.0'), ('verified', '1.9')]


@pytest.mark.parametrize('args, wanted', [
    (dict(parallel=11), 'parallel: 1 to 10 cards at once, not 11'),
    (dict(first=-1), 'first: a number of canary cards'),
    (dict(max_failures=0), 'max_failures: at least 1'),
    (dict(devices=[{'account': 'x'}]), 'devices[0]: an address'),
])
def test_site_options_refused_in_the_modules_terms(run, args, wanted):
    failed, result, calls = run(site_config, dict(SITE, fields={'timeZone': 5}, **args), {}, check_mode=True)
    assert failed and wanted in result['msg'] and calls == []


PROVISION = dict(account='admin', password='s3cret-pw', cards=[
    {'mac': '00:19:C6:00:00:51', 'fields': {'ipAddress': '10.1.20.51', 'hostName': 'ups-51'}},
    {'mac': '00-19-c6-00-00-52', 'account': 'ops', 'fields': {'hostName': 'ups-52', 'dhcpClient': False}},
    {'mac': '00:19:C6:00:00:53', 'fields': {'ipAddress': '10.1.20.53'}}])
PROVISIONED = [
    {'line': 2, 'mac': '00:19:C6:00:00:51', 'address': '198.19.1.50', 'target': '10.1.20.51', 'outcome': 'provisioned',
     'result': 'provisioned', 'backup': None},
    {'line': 3, 'mac': '00-19-c6-00-00-52', 'address': '198.19.1.50', 'target': None, 'outcome': 'unchanged',
     'result': 'unchanged', 'backup': None},
    {'line': 4, 'mac': '00:19:C6:00:00:53', 'address': None, 'target': '10.1.20.53', 'outcome': 'not found',
     'result': 'not found', 'backup': None}]


def test_site_provision_hands_over_the_cards_as_a_plan(run, tmp_path):
    backup = str(tmp_path / 'b51.json')
    rows = [dict(PROVISIONED[0], backup=backup)] + PROVISIONED[1:]
    failed, result, calls = run(site_provision, dict(PROVISION, range='10.1.20.60-10.1.20.99', wait=90, parallel=4,
                                                     report=str(tmp_path / 'r.json')),
                                {'provision': {'rc': 1, 'creates': [backup], 'stdout': rows}})
    (call,) = calls
    assert call['plan'] == ('mac,account,ipAddress,hostName,dhcpClient\n00:19:C6:00:00:51,,10.1.20.51,ups-51,\n'
                            '00-19-c6-00-00-52,ops,,ups-52,0\n00:19:C6:00:00:53,,10.1.20.53,,\n')
    argv = ' '.join(call['argv'])
    for wanted in ('--range 10.1.20.60-10.1.20.99', '--wait 90', '--batch-account admin', '--parallel 4', '--report'):
        assert wanted in argv
    assert call['env']['CORVANE_BATCH_PASSWORD'] == 's3cret-pw' and 's3cret-pw' not in call['argv']
    assert failed and result['changed']
    assert [(c['mac'], c['address'], c['target'], c['outcome'], c['changed'], c['failed']) for c in result['cards']] == [
        ('00:19:C6:00:00:51', '198.19.1.50', '10.1.20.51', 'provisioned', True, False),
        ('00-19-c6-00-00-52', '198.19.1.50', None, 'unchanged', False, False),
        ('00:19:C6:00:00:53', None, '10.1.20.53', 'not found', False, True)]
    assert result['cards'][0]['backup_path'] == backup and os.path.exists(backup)
    assert '1 of 3 cards failed: 00:19:C6:00:00:53 not found' in result['msg']


def test_site_provision_check_mode_compares_and_writes_nothing(run):
    drift = [{'field': 'ipAddress', 'card': '198.19.1.50', 'wanted': '10.1.20.51'}]
    failed, result, calls = run(site_provision, dict(PROVISION, cards=PROVISION['cards'][:2]), {'provision': {
        'rc': 1, 'stdout': [dict(PROVISIONED[0], outcome='differs', result='differs', differences=drift),
                            dict(PROVISIONED[1], outcome='matches', result='matches', differences=[])]}},
        check_mode=True, diff=True)
    (call,) = calls
    assert '--check' in call['argv']
    assert not failed and result['changed']
    assert [(c['outcome'], c['changed']) for c in result['cards']] == [('differs', True), ('matches', False)]
    assert result['diff'] == [dict(before_header='00:19:C6:00:00:51', after_header='00:19:C6:00:00:51',
                                   before={'ipAddress': '198.19.1.50'}, after={'ipAddress': '10.1.20.51'})]


@pytest.mark.parametrize('args, script, wanted', [
    (dict(cards=[{'mac': '00:19:C6:00:51', 'fields': {}}]), {}, "cards: '00:19:C6:00:51' is not a MAC"),
    (dict(wait=0), {}, 'wait: 1 to 3600 seconds, not 0'),
    (dict(plan='/x/plan.csv'), {}, 'parameters are mutually exclusive: plan|cards'),
    (dict(), {'provision': {'rc': 2, 'stderr': 'line 2: 10.9.9.9 lies outside every local network (198.18.0.0/24): '
                                               'the card would be out of reach there; --allow-unreachable gives it all '
                                               'the same\ncorvane-cli provision: the plan was refused; nothing was '
                                               'sent\n'}},
     'allow_unreachable gives it all the same'),
])
def test_site_provision_refuses_in_the_modules_terms(run, args, script, wanted):
    failed, result, calls = run(site_provision, dict(PROVISION, **args), script)
    assert failed and wanted in result['msg']
    assert calls == [] or script
