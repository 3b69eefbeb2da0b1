# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
"""What the corvane.cards modules share: the options every module takes, and
running corvane-cli on the site's host. corvane-cli does all the talking to
cards; the modules only build its command lines, hand it the secrets through
its environment and read its --json output."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import fcntl
import json
import os
import string
import subprocess
from contextlib import contextmanager

CARD_OPTIONS = dict(
    device=dict(type='str', required=True),
    account=dict(type='str'),
    password=dict(type='str', no_log=True),
    cli=dict(type='str', default='corvane-cli'),
)


def card_argument_spec(**options):
    spec = dict(CARD_OPTIONS)
    spec.update(options)
    return spec


def words(row):
    """A card's result as corvane-cli's own line says it: ADDRESS, then its
    word, then the differences (FIELD=card value (wanted VALUE), ...)."""
    said = row.get('result') or row.get('status') or 'no result'
    if said == 'refused' and row.get('error') is not None:
        said = 'refused (Error %s)' % row['error']
    differences = row.get('differences') or []
    if differences:
        said += ': ' + ', '.join('%s=%s (wanted %s)' % (d.get('field'), d.get('card'), d.get('wanted'))
                                 for d in differences)
    return '%s %s' % (row.get('address', ''), said)


def _parts(version):
    # As corvane-cli reads a version: spaces around it and a letter before
    # the number ("v2.05") are no part of it; each dot-separated part is a
    # number (leading zeros aside) and the text after it.
    v = version.strip(' ')
    if len(v) >= 2 and v[0] in string.ascii_letters and v[1] in '0123456789':
        v = v[1:]
    parts = []
    for part in v.split('.'):
        digits = len(part) - len(part.lstrip('0123456789'))
        parts.append((part[:digits].lstrip('0') or ('0' if digits else ''), part[digits:]))
    return parts


def same_version(a, b):
    """Whether corvane-cli's upgrade check would find versions a and b the
    same: part by part, numbers as numbers, a missing part as 0, a single
    revision letter in either case ("2.10a" is "2.10A")."""
    if a is None or b is None:
        return False
    pa, pb = _parts(a), _parts(b)
    for i in range(max(len(pa), len(pb))):
        (na, ta) = pa[i] if i < len(pa) else ('0', '')
        (nb, tb) = pb[i] if i < len(pb) else ('0', '')
        if na != nb:
            return False
        if ta != tb and not (len(ta) == 1 and len(tb) == 1 and ta in string.ascii_letters and ta.lower() == tb.lower()):
            return False
    return True


class Cli(object):
    """corvane-cli for one card: the card as ACCOUNT@ADDRESS, its password
    in the environment (never an argument), and runs that fail the task
    with the program's own words."""

    def __init__(self, module):
        self.module = module
        p = module.params
        self.path = self._find(p['cli'])
        self.address = p['device']
        self.card = '%s@%s' % (p['account'], p['device']) if p['account'] else p['device']
        self.env = {}
        if p['password'] is not None:
            self.env['CORVANE_PASSWORD'] = p['password']

    def _find(self, cli):
        if '/' in cli:
            if not os.access(cli, os.X_OK):
                self.module.fail_json(msg='%s: not an executable file' % cli)
            return cli
        found = self.module.get_bin_path(cli)
        if not found:
            self.module.fail_json(msg='%s was not found on the PATH of %s' % (cli, os.uname()[1]))
        return found

    def call(self, args, env=None):
        """Runs corvane-cli ARGS: (exit status, parsed JSON output or None, stderr).
        Standard input is not a terminal, so it never prompts."""
        environ = dict(os.environ)
        environ.update(self.env)
        environ.update(env or {})
        proc = subprocess.Popen([self.path] + args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=environ)
        out, err = proc.communicate()
        out, err = out.decode('utf-8', 'replace'), err.decode('utf-8', 'replace')
        try:
            data = json.loads(out) if out.strip() else None
        except ValueError:
            data = None
        return proc.returncode, data, err

    def fail(self, args, rc, stderr, row=None, **result):
        """Ends the task failed, with what corvane-cli said on stderr and
        the card's result line."""
        said = [line.strip() for line in stderr.splitlines() if line.strip()]
        if row:
            said.append(words(row))
        msg = ' '.join(said) or 'corvane-cli exited with status %s' % rc
        self.module.fail_json(msg=msg, rc=rc, stderr=stderr, cmd=[self.path] + args, **result)

    def read(self, args, env=None):
        """A run that must succeed: its JSON output, or the task fails."""
        rc, data, err = self.call(args, env)
        if rc != 0 or data is None:
            self.fail(args, rc, err, self.row(data, optional=True))
        return data

    def row(self, data, optional=False):
        """The one card's entry of a result array."""
        if isinstance(data, list) and len(data) == 1 and isinstance(data[0], dict):
            return data[0]
        if optional:
            return None
        self.module.fail_json(msg='corvane-cli gave no result for %s' % self.address, output=data)

    def identify(self):
        """The card's Discover answer (model, version, mac, hostName); the
        task fails when it does not answer."""
        return self.row(self.read(['identify', self.address, '--json']))

    @contextmanager
    def port69_turn(self):
        """Transfers on one host take turns: the cards fetch from UDP port
        69, which one corvane-cli holds at a time. The lock is the program
        file itself, which every user can open and nobody has to create."""
        fd = os.open(self.path, os.O_RDONLY)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX)
            yield
        finally:
            os.close(fd)
