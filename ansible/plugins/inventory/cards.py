# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
---
name: cards
short_description: The network cards of power equipment, as they answer at each site
version_added: 1.0.0
description:
  - Builds the inventory from what the cards say. At each site, C(corvane-cli discover --json) runs on the site's
    jump host (over C(ssh)), or on the controller when the site names none; or C(corvane-cli identify --json)
    asks the cards of a device file there.
  - Each card is a host named by its host name (else, or when two cards share one, by its address), with the
    variables C(card_address), C(card_mac), C(card_model), C(card_version) and C(card_site), and C(ansible_host)
    set to its site's jump host (C(ansible_connection=local) when the site has none), so that the modules for one
    card run where the card is reached.
  - The hosts are grouped by site (the site's name), by model (C(model_) and the model) and by version
    (C(version_) and the version).
  - A file whose name ends in C(corvane.yml) or C(corvane.yaml) that sets nothing but C(plugin) (to
    C(corvane.cards.cards)) discovers the cards of every local network of the host it runs on (C(corvane-cli
    discover --all)), as the site C(local).
  - Discovery sends broadcasts on the site's LAN; run it only where those networks are yours.
extends_documentation_fragment:
  - constructed
  - inventory_cache
options:
  plugin:
    description: The name of this plugin.
    type: str
    required: true
    choices: [corvane.cards.cards]
  cli:
    description: The C(corvane-cli) to run, on the jump host or the controller.
    type: str
    default: corvane-cli
  sites:
    description:
      - The sites. Without any, the controller discovers the cards of all its local networks as the site C(local).
    type: list
    elements: dict
    default: []
    suboptions:
      name:
        description: The site's name, its group's name.
        type: str
        required: true
      jump_host:
        description:
          - The site's host on the cards' LAN, reached with I(ssh_command) and set as the cards' C(ansible_host).
            Without it, the controller itself.
        type: str
      local:
        description: The local address to discover from (C(corvane-cli discover --local)).
        type: str
      network:
        description: The network to sweep (C(--network)); by default the local address's.
        type: str
      mask:
        description: The network's mask (C(--mask)).
        type: str
      all:
        description: Discover on every local network of the host (C(--all)); the default without I(local).
        type: bool
      devices_file:
        description:
          - A device file on the site's host; its cards are asked (C(corvane-cli identify)) instead of discovered.
        type: str
      vars:
        description: More variables for every card of the site.
        type: dict
  ssh_command:
    description: The command that runs C(corvane-cli) on a jump host, followed by the host and the command line.
    type: list
    elements: str
    default: [ssh, -o, BatchMode=yes]
  timeout:
    description: Seconds each site's run may take.
    type: int
    default: 120
'''

EXAMPLES = r'''
# paris.corvane.yml: the cards of two sites, each discovered by its jump host.
plugin: corvane.cards.cards
sites:
  - name: paris
    jump_host: jump-paris.example.org
  - name: lyon
    jump_host: jump-lyon.example.org
    devices_file: /etc/corvane/lyon.csv
    vars: {card_account: ops}
cache: true
cache_plugin: ansible.builtin.jsonfile
cache_connection: ~/.cache/corvane-inventory
cache_timeout: 3600
keyed_groups:
  - key: card_model | lower
    prefix: kind

# local.corvane.yml: every card of the controller's own local networks.
# plugin: corvane.cards.cards
'''

import json
import subprocess

from ansible.errors import AnsibleParserError
from ansible.module_utils.common.text.converters import to_text
from ansible.module_utils.six.moves import shlex_quote
from ansible.plugins.inventory import BaseInventoryPlugin, Cacheable, Constructable


class InventoryModule(BaseInventoryPlugin, Constructable, Cacheable):
    NAME = 'corvane.cards.cards'

    def verify_file(self, path):
        return super(InventoryModule, self).verify_file(path) and path.endswith(('corvane.yml', 'corvane.yaml'))

    def command(self, site):
        """corvane-cli's command line for the site."""
        cmd = [self.get_option('cli')]
        if site.get('devices_file'):
            return cmd + ['identify', '--devices', site['devices_file'], '--json']
        cmd.append('discover')
        for option in ('local', 'network', 'mask'):
            if site.get(option):
                cmd += ['--' + option, site[option]]
        if site.get('all') or (site.get('all') is None and not site.get('local')):
            cmd.append('--all')
        return cmd + ['--json']

    def ask(self, site):
        """The site's cards as corvane-cli lists them."""
        cmd = self.command(site)
        if site.get('jump_host'):
            cmd = list(self.get_option('ssh_command')) + [site['jump_host'], ' '.join(shlex_quote(c) for c in cmd)]
        try:
            proc = subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  timeout=self.get_option('timeout'), check=False)
        except (OSError, subprocess.TimeoutExpired) as e:
            raise AnsibleParserError('site %s: %s: %s' % (site['name'], ' '.join(cmd), to_text(e)))
        try:
            rows = json.loads(to_text(proc.stdout))
        except ValueError:
            rows = None
        if not isinstance(rows, list):
            raise AnsibleParserError('site %s: %s gave no list of cards (exit %d): %s'
                                     % (site['name'], ' '.join(cmd), proc.returncode, to_text(proc.stderr).strip()))
        silent = [r.get('address') for r in rows if isinstance(r, dict) and r.get('status', 'answered') != 'answered']
        if silent:
            self.display.warning('site %s: no answer from %s' % (site['name'], ', '.join(silent)))
        return [r for r in rows if isinstance(r, dict) and r.get('status', 'answered') == 'answered']

    def parse(self, inventory, loader, path, cache=True):
        super(InventoryModule, self).parse(inventory, loader, path, cache)
        self._read_config_data(path)
        sites = self.get_option('sites') or [dict(name='local', all=True)]
        key = self.get_cache_key(path)
        use_cache = self.get_option('cache') and cache
        found = None
        if use_cache:
            try:
                found = self._cache[key]
            except KeyError:
                found = None
        if found is None:
            found = dict((site['name'], self.ask(site)) for site in sites)
        if self.get_option('cache'):
            self._cache[key] = found
        for site in sites:
            self.add_site(site, found.get(site['name']) or [])

    def add_site(self, site, rows):
        group = self.inventory.add_group(self._sanitize_group_name(site['name']))
        names = [r.get('hostName') or '' for r in rows]
        for row in rows:
            address = row.get('address') or row.get('ip')
            name = row.get('hostName') or ''
            if not name or names.count(name) > 1 or name in self.inventory.hosts:
                name = address
            self.inventory.add_host(name, group=group)
            hostvars = dict(card_address=address, card_mac=row.get('mac'), card_model=row.get('model'),
                            card_version=row.get('version'), card_site=site['name'])
            if site.get('jump_host'):
                hostvars['ansible_host'] = site['jump_host']
            else:
                hostvars['ansible_connection'] = 'local'
            hostvars.update(site.get('vars') or {})
            for var, value in hostvars.items():
                self.inventory.set_variable(name, var, value)
            for prefix, value in (('model', row.get('model')), ('version', row.get('version'))):
                if value:
                    child = self.inventory.add_group(self._sanitize_group_name('%s_%s' % (prefix, value)))
                    self.inventory.add_child(child, name)
            strict = self.get_option('strict')
            variables = self.inventory.get_host(name).get_vars()
            self._set_composite_vars(self.get_option('compose'), variables, name, strict=strict)
            self._add_host_to_composed_groups(self.get_option('groups'), variables, name, strict=strict)
            self._add_host_to_keyed_groups(self.get_option('keyed_groups'), variables, name, strict=strict)
