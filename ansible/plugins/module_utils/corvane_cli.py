# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)
"""What the corvane.cards modules share: the options they take, running
corvane-cli on the site's host, and reading its --json output. corvane-cli
does all the talking to cards; the modules build its command lines, hand it
the secrets through its environment, and turn its words into task results
in their own terms."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import csv
import fcntl
import json
import os
import re
import string
import subprocess
import tempfile
from contextlib import contextmanager

CARD_OPTIONS = dict(
    device=dict(type='str', required=True),
    account=dict(type='str'),
    password=dict(type='str', no_log=True),
    cli=dict(type='str', default='corvane-cli'),
)

# What every site module takes, also the one that finds its cards by MAC.
FLEET_OPTIONS = dict(
    account=dict(type='str'),
    password=dict(type='str', no_log=True),
    cli=dict(type='str', default='corvane-cli'),
    parallel=dict(type='int', default=10),
    first=dict(type='int', default=0),
    max_failures=dict(type='int'),
    report=dict(type='path'),
)

SITE_OPTIONS = dict(FLEET_OPTIONS, devices=dict(type='list', elements='raw'), devices_file=dict(type='path'))

# card_firmware's and site_firmware's own options.
FIRMWARE_OPTIONS = dict(
    firmware=dict(type='path'),
    src=dict(type='path'),
    verify_seconds=dict(type='int', default=300),
    reinstall=dict(type='bool', default=False),
    downgrade=dict(type='bool', default=False),
    force=dict(type='bool', default=False),
)

BACKUP_OPTIONS = dict(
    backup=dict(type='bool', default=True),
    backup_options=dict(type='dict', options=dict(
        dir_path=dict(type='path'),
        filename=dict(type='str'),
    )),
)


def card_argument_spec(**options):
    spec = dict(CARD_OPTIONS)
    spec.update(options)
    return spec


def refuse_src(module, name, what, option):
    """A src the action plugin should have copied to the host: the module
    runs without it."""
    if module.params['src']:
        module.fail_json(msg='src: %s on the controller is copied by the action plugin corvane.cards.%s, which did '
                             'not run; give %s, a path on this host' % (what, name, option))


def check_context(module, context):
    """An SNMPv3 context name, refused as the real run refuses it."""
    if len(context.encode('latin-1', 'replace')) > 8:
        module.fail_json(msg='context: "%s" is longer than 8 characters' % context)


def site_argument_spec(**options):
    spec = dict(SITE_OPTIONS)
    spec.update(options)
    return spec


SITE_MODULE_ARGS = dict(required_one_of=[('devices', 'devices_file')])


# The words a card ends with, as corvane-cli prints them (its JSON key
# "outcome", else the key each command had before it), sorted by what they
# mean for a task. A word not listed is a failure.
OK_WORDS = ('unchanged', 'matches', 'read', 'answered', 'skipped: newer version')
CHANGED_WORDS = ('verified', 'written', 'done', 'provisioned')
# After these a card was sent a write, so it may have changed, yet failed.
COMMANDED_PREFIXES = ('written', 'interrupted', 'unconfirmed', 'back but version unchanged', 'not back', 'fetched')


def outcome(row):
    """A card's word: "outcome" where corvane-cli gives it, else the key
    its command has always had (discover's and identify's status, config
    get's and check's status, config set's result)."""
    if not isinstance(row, dict):
        return 'no result'
    for key in ('outcome', 'result', 'status'):
        if row.get(key):
            return row[key]
    return 'no result'


def judged(word):
    """(changed, failed) for a card's word."""
    if word in OK_WORDS or word.startswith('skipped: already'):
        return False, False
    if word in CHANGED_WORDS:
        return True, False
    if word == 'differs' or word.startswith('would'):
        return True, False
    return word.startswith(COMMANDED_PREFIXES), True


def words(row):
    """A card's result as corvane-cli's own line says it: ADDRESS, then its
    word, then the differences (FIELD=card value (wanted VALUE), ...)."""
    said = outcome(row)
    if said == 'refused' and row.get('error') is not None:
        said = 'refused (Error %s)' % row['error']
    differences = row.get('differences') or []
    if differences:
        said += ': ' + ', '.join('%s=%s (wanted %s)' % (d.get('field'), d.get('card'), d.get('wanted'))
                                 for d in differences)
    return '%s %s' % (row.get('address', ''), said)


# corvane-cli's names for what a module calls by its options.
CLI_TERMS = (
    (r'set \$?CORVANE_AUTH_PASSWORD or use --auth-password-file(?: FILE)?', 'give auth_password'),
    (r'set \$?CORVANE_PRIV_PASSWORD or use --priv-password-file(?: FILE)?', 'give priv_password'),
    (r'set \$?CORVANE_(?:BATCH_)?PASSWORD or use --(?:batch-)?password-file(?: FILE)?', 'give password'),
    (r'\$?CORVANE_AUTH_PASSWORD|--auth-password-file(?: FILE)?', 'auth_password'),
    (r'\$?CORVANE_PRIV_PASSWORD|--priv-password-file(?: FILE)?', 'priv_password'),
    (r'\$?CORVANE_(?:BATCH_)?PASSWORD|--(?:batch-)?password-file(?: FILE)?', 'password'),
    (r'--batch-account', 'account'),
    (r'--allow-older', 'downgrade'),
    (r'--allow-other-product', 'force'),
    (r'--max-failures', 'max_failures'),
    (r'--(index|name|level|parallel|first|report|force|devices|firmware|file)\b', r'\1'),
    (r' \(standard input is not a terminal, so it cannot be asked for\)', ''),
)


def module_terms(text, renames=()):
    """corvane-cli's message in the module's terms: its program and command
    name gone, its options and environment variables named as the module's
    options."""
    text = re.sub(r'^corvane-cli [a-z0-9 -]*?: ', '', text.strip())
    for pattern, name in tuple(renames) + CLI_TERMS:
        text = re.sub(pattern, name, text)
    return text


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


def snake(name):
    """hostName -> host_name, engineId -> engine_id."""
    return re.sub(r'(?<=[a-z0-9])([A-Z])', lambda m: '_' + m.group(1).lower(), name)


def snmpv3_table(table):
    """The SNMPv3 table with snake_case keys."""
    if not isinstance(table, dict):
        return table
    out = dict((snake(k), v) for k, v in table.items() if k != 'users')
    out['users'] = [dict((snake(k), v) for k, v in u.items()) for u in table.get('users') or []]
    return out


# The line that closes every fleet run: "corvane-cli config get: 1 card in 0.1 s: 1 read".
CLOSING_COUNT = re.compile(r': \d+ cards? in [0-9.]+ s: ')


class Cli(object):
    """corvane-cli on the host that runs the module: the secrets in its
    environment (never an argument), its JSON read, and runs that fail the
    task with its words put in the module's terms."""

    def __init__(self, module, renames=()):
        self.module = module
        self.renames = renames
        p = module.params
        self.path = self._find(p['cli'])
        self.env = {}
        self.tmpdir = None
        if 'device' in p:
            self.address = p['device']
            self.card = '%s@%s' % (p['account'], p['device']) if p['account'] else p['device']
            if p['password'] is not None:
                self.env['CORVANE_PASSWORD'] = p['password']
        elif p['password'] is not None:
            self.env['CORVANE_BATCH_PASSWORD'] = p['password']

    def _find(self, cli):
        if '/' in cli:
            if not os.access(cli, os.X_OK):
                self.module.fail_json(msg='cli: %s is not an executable file' % cli)
            return cli
        found = self.module.get_bin_path(cli)
        if not found:
            self.module.fail_json(msg='cli: %s was not found on the PATH of %s (package corvane)' % (cli, os.uname()[1]))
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

    def said(self, stderr):
        """What corvane-cli said on stderr, in the module's terms, without
        its progress lines about backups."""
        lines = [line for line in stderr.splitlines()
                 if line.strip() and 'configuration saved in' not in line and not CLOSING_COUNT.search(line)]
        return ' '.join(module_terms(line, self.renames) for line in lines)

    def fail(self, args, rc, stderr, row=None, **result):
        """Ends the task failed, with what corvane-cli said and the card's
        result line."""
        said = [line for line in [self.said(stderr)] if line]
        if row:
            said.append(self.explain(row))
        msg = ' '.join(said) or 'corvane-cli exited with status %s' % rc
        self.module.fail_json(msg=msg, rc=rc, cmd=[self.path] + args, **result)

    def explain(self, row):
        """The card's line, with the reason for a refused account."""
        line = words(row)
        if outcome(row).startswith('refused (Error 2') or row.get('error') == 2:
            account = self.module.params.get('account')
            line += (': the card refused account %s and its password' % account if account else
                     ': no account was given (option account) and the card refused an empty one')
        return line

    def read(self, args, env=None):
        """A run that must succeed: its JSON output, or the task fails."""
        rc, data, err = self.call(args, env)
        if rc != 0 or data is None:
            self.fail(args, rc, err, self.row(data, optional=True))
        return data

    def fleet(self, args, env=None, **result):
        """A run for many cards: its rows, one a card; the task fails when
        corvane-cli refused the arguments or gave no rows."""
        rc, data, err = self.call(args, env)
        if rc == 2 or not isinstance(data, list):
            self.fail(args, rc, err, **result)
        return data

    def validate(self, args, env=None):
        """corvane-cli's --dry-run of ARGS: nothing is sent, but every value
        is refused as the real run refuses it."""
        rc, data, err = self.call(args + ['--dry-run'], env)
        if rc != 0:
            self.fail(args + ['--dry-run'], rc, err, self.row(data, optional=True))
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

    def device_file(self, cards):
        """A device file for --devices with CARDS, (address, account, mac)
        triples, in a directory of this run's (removed by cleanup). The mac
        column is written when a card has a MAC: a card named by its MAC
        alone, or one of several at an address, keeps it."""
        for address, account, mac in cards:
            if any(c in account + address + mac for c in ',"\r\n'):
                self.module.fail_json(msg='devices: the account or address of %s holds a comma, quote or line break'
                                          % (address or mac))
        macs = any(mac for address, account, mac in cards)
        text = ''.join(('%s,%s,%s\n' if macs else '%s,%s\n') % (card if macs else card[:2]) for card in cards)
        return self.temp_file(('address,account,mac\n' if macs else 'address,account\n') + text)

    def temp_file(self, text):
        """A file holding TEXT for corvane-cli, in a directory of this
        run's (removed by cleanup)."""
        self.tmpdir = self.tmpdir or tempfile.mkdtemp(prefix='corvane-')
        fd, path = tempfile.mkstemp(suffix='.csv', dir=self.tmpdir)
        with os.fdopen(fd, 'w') as f:
            f.write(text)
        return path

    def fleet_options(self):
        """corvane-cli's fleet options from the site module's."""
        p = self.module.params
        args = ['--parallel', str(p['parallel'])]
        if p['first']:
            args += ['--first', str(p['first'])]
        if p['max_failures'] is not None:
            args += ['--max-failures', str(p['max_failures'])]
        if p['report']:
            args += ['--report', p['report']]
        return args

    def cleanup(self):
        if self.tmpdir:
            for name in os.listdir(self.tmpdir):
                os.remove(os.path.join(self.tmpdir, name))
            os.rmdir(self.tmpdir)
            self.tmpdir = None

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


def check_site_options(module):
    """The fleet options' ranges, refused in the module's terms before
    anything is sent."""
    p = module.params
    if not 1 <= p['parallel'] <= 10:
        module.fail_json(msg='parallel: 1 to 10 cards at once, not %s' % p['parallel'])
    if p['first'] < 0:
        module.fail_json(msg='first: a number of canary cards, 0 for none, not %s' % p['first'])
    if p['max_failures'] is not None and p['max_failures'] < 1:
        module.fail_json(msg='max_failures: at least 1, not %s' % p['max_failures'])


def settle_backup(module, path, wrote):
    """The backup corvane-cli saved before it wrote: removed when nothing
    was written or the task asked for none; else kept on this host, and
    its text handed to the action plugin when it goes to the controller.
    Returns the result keys."""
    if not path:
        return dict(backup_path=None)
    if not wrote or not module.params.get('backup', True):
        if os.path.isfile(path):
            os.remove(path)
        return dict(backup_path=None)
    result = dict(backup_path=path)
    if (module.params.get('backup_options') or {}).get('dir_path'):
        with open(path) as f:
            result['backup_content'] = f.read()
    return result


class Fleet(object):
    """One site task's cards: each card's word read, judged, and turned into
    its result; the task changed when a card changed, failed when one
    failed."""

    def __init__(self, cli):
        self.cli = cli
        self.cards = []

    def add(self, row, word=None, changed=None, failed=None, **extra):
        word = word or outcome(row)
        c, f = judged(word)
        card = dict(address=row.get('address') or row.get('ip'), outcome=word,
                    changed=c if changed is None else changed, failed=f if failed is None else failed)
        if row.get('differences'):
            card['differences'] = row['differences']
        if card['failed']:
            card['msg'] = self.cli.explain(dict(row, outcome=word))
        card.update(extra)
        self.cards.append(card)
        return card

    def result(self, **extra):
        changed = any(c['changed'] for c in self.cards)
        failed = [c for c in self.cards if c['failed']]
        counts = {}
        for c in self.cards:
            counts[c['outcome']] = counts.get(c['outcome'], 0) + 1
        result = dict(changed=changed, cards=self.cards, outcomes=counts)
        result.update(extra)
        if failed:
            result['failed'] = True
            shown = '; '.join(c['msg'] for c in failed[:10])
            result['msg'] = '%d of %d cards failed: %s' % (len(failed), len(self.cards), shown)
        return result

    def settle_write(self, module, card, row, differences):
        """A card a write was meant for: its backup kept where the write
        went wrong, else settled; what differed told when it changed."""
        if card['failed'] and card['changed']:
            card['backup_path'] = row.get('backup')  # kept: the write went wrong
        else:
            card.update(settle_backup(module, row.get('backup'), card['changed']))
        if card['changed'] and differences:
            card['differences'] = differences

    def diff(self, key):
        """Ansible's diff: each changed card's fields before and after,
        headed by the card's key (its address, or its MAC)."""
        return [dict(before_header=c[key], after_header=c[key],
                     before=dict((d['field'], d['card']) for d in c['differences']),
                     after=dict((d['field'], d['wanted']) for d in c['differences']))
                for c in self.cards if c.get('differences') and c['changed']]

    def exit(self, module, **extra):
        """Ends the task with the cards' results: failed when a card failed."""
        result = self.result(**extra)
        if result.pop('failed', False):
            module.fail_json(**result)
        module.exit_json(**result)


USM_USER_OPTIONS = dict(
    index=dict(type='int', required=True),
    name=dict(type='str'),
    level=dict(type='str', choices=['noauth', 'auth', 'priv']),
    auth_password=dict(type='str', no_log=True),
    priv_password=dict(type='str', no_log=True),
)
USM_REQUIRED_IF = [
    ('level', 'auth', ('auth_password',)),
    ('level', 'priv', ('auth_password', 'priv_password')),
]


def check_usm_user(module):
    """An SNMPv3 user's values, refused in the module's terms as the real run
    refuses them, before anything is sent."""
    p = module.params
    if not 1 <= p['index'] <= 8:
        module.fail_json(msg='index: the user is 1 to 8, not %s' % p['index'])
    if p.get('state', 'present') == 'present':
        if not p['name']:
            module.fail_json(msg='name: the user name is empty (state=absent removes a user)')
        if len(p['name'].encode('latin-1', 'replace')) > 8:
            module.fail_json(msg='name: "%s" is longer than 8 characters' % p['name'])
    needed = dict(auth=('auth_password',), priv=('auth_password', 'priv_password')).get(p.get('level'), ())
    for option in needed:
        if p.get(option) is None:
            module.fail_json(msg='%s: level %s needs it' % (option, p['level']))
    for option in ('auth_password', 'priv_password'):
        value = p.get(option)
        if value is not None and not 8 <= len(value.encode('latin-1', 'replace')) <= 16:
            module.fail_json(msg='%s: 8 to 16 characters, not %d' % (option, len(value)))


def user_as_wanted(params, name, level):
    """Whether a user read from a card needs no write: its name and level
    as wanted, and no password to send (noauth, or update_password
    on_create)."""
    return (name == params['name'] and level == params['level']
            and (params['level'] == 'noauth' or params['update_password'] == 'on_create'))


def usm_env(module):
    """The SNMPv3 user's passwords for corvane-cli's environment."""
    env = {}
    if module.params.get('auth_password') is not None:
        env['CORVANE_AUTH_PASSWORD'] = module.params['auth_password']
    if module.params.get('priv_password') is not None:
        env['CORVANE_PRIV_PASSWORD'] = module.params['priv_password']
    return env


def read_version(text):
    """A version as the Configuration dialog reads it, a decimal number
    ("2.0.24" is 2.0; a letter before it is skipped): what decides whether
    a card offers Reset to Default (1.12 or later)."""
    def leading(t):
        m = re.match(r'\s*([+-]?(?:\d+(?:\.\d*)?|\.\d+))', t)
        return float(m.group(1)) if m else 0.0
    text = text or ''
    v = leading(text)
    if v != 0 or len(text) < 2:
        return v
    return leading(text[1:])


# A device file's column names, as corvane-cli reads them.
DEVICE_COLUMNS = {'address': 0, 'ip address': 0, 'account': 1, 'mac': 2, 'mac address': 2}


def read_devices_file(module, path):
    """The cards of a device file as (address, account, mac): CSV with a
    header naming its columns (as discover --save writes it), or one
    address a line."""
    try:
        with open(path) as f:
            lines = [line.strip() for line in f]
    except (IOError, OSError) as e:
        module.fail_json(msg='devices_file: %s cannot be read: %s' % (path, e))
    rows = [[cell.strip() for cell in row] for row in csv.reader(line for line in lines if line)]
    if not rows or (len(rows[0]) == 1 and rows[0][0][:1].isdigit()):
        return [(row[0] if row else '', '', '') for row in rows]
    columns = [DEVICE_COLUMNS.get(name.lower()) for name in rows[0]]
    cards = []
    for row in rows[1:]:
        card = ['', '', '']
        for column, cell in zip(columns, row):
            if column is not None:
                card[column] = cell
        cards.append(tuple(card))
    return cards


def site_cards(module):
    """The site's cards as (address, account, mac), from the devices list
    or the device file; the mac is empty where none is given."""
    p = module.params
    cards = []
    if p.get('devices_file'):
        cards += read_devices_file(module, p['devices_file'])
    for i, d in enumerate(p.get('devices') or []):
        if isinstance(d, str):
            account, dummy, address = d.rpartition('@')
        elif isinstance(d, dict) and d.get('address'):
            address, account = str(d['address']), str(d.get('account') or '')
        else:
            module.fail_json(msg='devices[%d]: an address, ACCOUNT@ADDRESS, or a dict with address and account '
                                 'is wanted, not %r' % (i, d))
        cards.append((address.strip(), account, ''))
    if not cards:
        module.fail_json(msg='devices: no card given')
    default = p.get('account') or ''
    return [(address, account or default, mac) for address, account, mac in cards]


def in_order(items, rows, address):
    """Each item with its row of corvane-cli's --json output, which gives
    one row per card in the order the cards were given (cards named by
    MAC, or sharing an address, told apart so); by ADDRESS(item) when the
    counts differ, None for an item without a row."""
    rows = [r for r in rows if isinstance(r, dict)] if isinstance(rows, list) else []
    if len(rows) == len(items):
        return list(zip(items, rows))
    by_address = dict((r.get('address'), r) for r in rows)
    return [(item, by_address.get(address(item))) for item in items]


def upgrade_flags(params):
    """corvane-cli upgrade's options for the firmware modules' reinstall,
    downgrade and force: the cards it would leave out otherwise."""
    flags = []
    if params.get('reinstall'):
        flags.append('--reinstall')
    if params.get('downgrade'):
        flags.append('--allow-older')
    if params.get('force'):
        flags += ['--allow-other-product', '--force']
    return flags


def field_args(module, fields):
    """FIELD=VALUE arguments for corvane-cli config set/check."""
    if not fields:
        module.fail_json(msg='fields: name at least one field')
    args = []
    for field, value in fields.items():
        text = field_text(value)
        if text is None:
            module.fail_json(msg='fields.%s: a text, a number or a flag is wanted, not %r' % (field, value))
        args.append('%s=%s' % (field, text))
    return args


def field_text(value):
    """A field's value as corvane-cli takes it (a flag is 1 or 0); None
    for a value of another kind."""
    if isinstance(value, bool):
        return '1' if value else '0'
    if isinstance(value, (int, float)):
        return str(value)
    if isinstance(value, str):
        return value
    return None
