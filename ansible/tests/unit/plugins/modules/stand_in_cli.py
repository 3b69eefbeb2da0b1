# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)
"""A stand-in for corvane-cli: it records each run (its arguments, the
CORVANE_ variables of its environment, the device file or plan it was given) and
answers from a script, by the run's command words ("config get",
"identify", ...): a reply, or a list of replies taken in turn, each with an
exit status, an output (JSON when not a text) and a message."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os
import sys


def main():
    script_path = os.environ['CORVANE_STAND_IN']
    with open(script_path) as f:
        script = json.load(f)
    argv = sys.argv[1:]
    words = [a for a in argv if not a.startswith('-')]
    command = ' '.join(words[:2]) if words and words[0] in ('config', 'snmpv3') else (words[0] if words else '')
    devices = plan = None
    if '--devices' in argv:
        with open(argv[argv.index('--devices') + 1]) as f:
            devices = f.read()
    if '--plan' in argv and os.path.exists(argv[argv.index('--plan') + 1]):
        with open(argv[argv.index('--plan') + 1]) as f:
            plan = f.read()
    record = dict(argv=argv, command=command, devices=devices, plan=plan,
                  env=dict((k, v) for k, v in os.environ.items() if k.startswith('CORVANE_') and k != 'CORVANE_STAND_IN'))
    with open(script_path + '.calls', 'a') as f:
        f.write(json.dumps(record) + '\n')
    key = command + (' --dry-run' if '--dry-run' in argv else '')
    replies = script.get(key, script.get(command, {'rc': 0, 'stdout': []}))
    if isinstance(replies, list):
        done = sum(1 for line in open(script_path + '.calls') if json.loads(line)['command'] == command
                   and ('--dry-run' in json.loads(line)['argv']) == ('--dry-run' in argv))
        reply = replies[min(done, len(replies)) - 1]
    else:
        reply = replies
    out = reply.get('stdout', '')
    sys.stdout.write(out if isinstance(out, str) else json.dumps(out))
    sys.stderr.write(reply.get('stderr', ''))
    for path in reply.get('creates', []):
        with open(path, 'w') as f:
            f.write('{"saved": true}')
    sys.exit(reply.get('rc', 0))


if __name__ == '__main__':
    main()
