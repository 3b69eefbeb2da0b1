# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)
"""Runs a module's main() in the test's process against the stand-in
corvane-cli, and gives its result: what it exited with, and every run of
the stand-in it made."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import sys

import pytest

from ansible.module_utils import basic
from ansible.module_utils.common.text.converters import to_bytes

HERE = os.path.dirname(os.path.abspath(__file__))


class Exit(Exception):
    def __init__(self, failed, result):
        super(Exit, self).__init__(result.get('msg'))
        self.failed, self.result = failed, result


class Run(object):
    def __init__(self, tmp_path, monkeypatch):
        self.tmp = tmp_path
        self.monkeypatch = monkeypatch
        self.cli = str(tmp_path / 'corvane-cli')
        with open(self.cli, 'w') as f:
            f.write('#!/bin/sh\nexec %s %s "$@"\n' % (sys.executable, os.path.join(HERE, 'stand_in_cli.py')))
        os.chmod(self.cli, 0o755)
        self.script_path = str(tmp_path / 'script.json')
        monkeypatch.setenv('CORVANE_STAND_IN', self.script_path)

    def __call__(self, module, args, script=None, check_mode=False, diff=False):
        """(failed, result, calls) of MODULE's main() with ARGS, the
        stand-in answering from SCRIPT."""
        with open(self.script_path, 'w') as f:
            json.dump(script or {}, f)
        if os.path.exists(self.script_path + '.calls'):
            os.remove(self.script_path + '.calls')
        args = dict(dict(cli=self.cli), **args)
        args.update(_ansible_check_mode=check_mode, _ansible_diff=diff, _ansible_remote_tmp=str(self.tmp),
                    _ansible_keep_remote_files=False)
        self.monkeypatch.setattr(basic, '_ANSIBLE_ARGS', to_bytes(json.dumps({'ANSIBLE_MODULE_ARGS': args})))
        self.monkeypatch.setattr(basic, '_ANSIBLE_PROFILE', 'legacy', raising=False)

        def exit_json(self_, **result):
            raise Exit(False, result)

        def fail_json(self_, msg, **result):
            raise Exit(True, dict(result, msg=msg))

        self.monkeypatch.setattr(basic.AnsibleModule, 'exit_json', exit_json)
        self.monkeypatch.setattr(basic.AnsibleModule, 'fail_json', fail_json)
        with pytest.raises(Exit) as e:
            module.main()
        calls = []
        if os.path.exists(self.script_path + '.calls'):
            with open(self.script_path + '.calls') as f:
                calls = [json.loads(line) for line in f]
        return e.value.failed, e.value.result, calls


@pytest.fixture
def run(tmp_path, monkeypatch):
    return Run(tmp_path, monkeypatch)
