# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)
"""card_config's action plugin in a real play (ansible-playbook, every host
on this machine, the stand-in corvane-cli): a play that would give two cards
one ipAddress or hostName fails those cards before the module runs for any
of them, with module_defaults and group variables templated per host as
Ansible does; a card named twice is one card."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
STAND_IN = os.path.join(HERE, '..', 'modules', 'stand_in_cli.py')

PLAY = '''
- hosts: all
  gather_facts: false
  serial: [1, "100%"]
  module_defaults:
    group/corvane.cards.card: {device: "{{ card_address }}", account: admin, password: pw, cli: "{{ cli }}"}
  tasks:
    - corvane.cards.card_config:
        fields: "{{ wanted }}"
      register: r
      ignore_errors: true
    - ansible.builtin.copy:
        content: "{{ r | to_json }}"
        dest: "{{ out }}/{{ inventory_hostname }}.json"
        mode: "0600"
'''


def play(tmp_path, hosts, group_vars):
    cli = tmp_path / 'corvane-cli'
    cli.write_text('#!/bin/sh\nexec %s %s "$@"\n' % (sys.executable, STAND_IN))
    cli.chmod(0o755)
    script = tmp_path / 'script.json'
    script.write_text(json.dumps({
        'config get': {'stdout': {'ipAddress': '10.0.0.9', 'hostName': 'x', 'timeZone': 13}},
        'config set': {'stdout': [{'address': '10.0.0.9', 'result': 'unchanged', 'backup': None}]}}))
    inventory = {'all': {'vars': dict(group_vars, ansible_connection='local', ansible_python_interpreter=sys.executable,
                                      cli=str(cli), out=str(tmp_path)),
                         'hosts': hosts}}
    (tmp_path / 'inventory.json').write_text(json.dumps(inventory))
    (tmp_path / 'play.yml').write_text(PLAY)
    env = dict(os.environ, CORVANE_STAND_IN=str(script), ANSIBLE_NOCOLOR='1')
    r = subprocess.run(['ansible-playbook', '-i', str(tmp_path / 'inventory.json'), str(tmp_path / 'play.yml')],
                       capture_output=True, text=True, env=env, timeout=120, stdin=subprocess.DEVNULL, check=False)
    results = {}
    for host in hosts:
        path = tmp_path / ('%s.json' % host)
        assert path.exists(), r.stdout + r.stderr
        results[host] = json.loads(path.read_text())
    calls = []
    if os.path.exists(str(script) + '.calls'):
        calls = [json.loads(line) for line in open(str(script) + '.calls')]
    return results, calls


def test_two_cards_one_address_fail_before_any_card_is_touched(tmp_path):
    hosts = {'a': {'card_address': '10.0.0.1'}, 'b': {'card_address': '10.0.0.2'},
             'c': {'card_address': '10.0.0.3', 'wanted': {'ipAddress': '10.0.0.63'}}}
    results, calls = play(tmp_path, hosts, {'wanted': {'ipAddress': '10.0.0.60', 'timeZone': 5}})
    for host, other in (('a', 'b'), ('b', 'a')):
        assert results[host].get('failed'), results[host]
        assert '%s (ipAddress=10.0.0.60)' % other in results[host]['msg']
    assert not results['c'].get('failed'), results['c']
    touched = set(c['argv'][2] for c in calls if c['command'] in ('config get', 'config set'))
    assert touched == {'admin@10.0.0.3'}


def test_each_card_its_own_value_or_the_same_card_twice(tmp_path):
    hosts = {'a': {'card_address': '10.0.0.1', 'name': 'ups-a'}, 'b': {'card_address': '10.0.0.2', 'name': 'ups-b'},
             'a-again': {'card_address': '10.0.0.1', 'name': 'ups-a'}}
    results, calls = play(tmp_path, hosts, {'wanted': {'hostName': '{{ name }}'}})
    assert not any(r.get('failed') for r in results.values()), results


@pytest.mark.parametrize('wanted', [{'timeZone': 5}, {'hostName': 'same', 'timeZone': 5}])
def test_other_fields_may_be_shared(tmp_path, wanted):
    hosts = {'a': {'card_address': '10.0.0.1'}, 'b': {'card_address': '10.0.0.2'}}
    results, calls = play(tmp_path, hosts, {'wanted': wanted})
    failed = [h for h, r in results.items() if r.get('failed')]
    assert failed == ([] if 'hostName' not in wanted else ['a', 'b'])
