# -*- coding: utf-8 -*-
# SPDX-License-Identifier: GPL-3.0-or-later
# Copyright: 2026 The Corvane developers
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)
"""The controller's side of the corvane.cards modules: a file named on the
controller copied to the host for the module, the backups the module kept
fetched to the controller, and the play's cards checked against each other
before any card is touched."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os

from ansible.errors import AnsibleError
from ansible.executor.module_common import get_action_args_with_defaults
from ansible.module_utils.common.text.converters import to_bytes, to_text
from ansible.parsing.mod_args import ModuleArgsParser
from ansible.plugins.action import ActionBase

# The cards' own fields: one value on two cards would give both the same.
OWN_FIELDS = ('ipAddress', 'hostName', 'ipv6Address')


class CardAction(ActionBase):
    """Runs the module of the same name. UPLOADS maps an option naming a
    file on the controller to the module's option for the copy on the host."""

    UPLOADS = {}
    TRANSFERS_FILES = True

    def run(self, tmp=None, task_vars=None):
        self._supports_check_mode = True
        self._supports_async = False
        result = super(CardAction, self).run(tmp, task_vars)
        args = dict(self._task.args)
        refused = self.refuse(args, task_vars or {})
        if refused:
            result.update(failed=True, msg=refused)
            return result
        name = self._task.resolved_action or self._task.action
        try:
            for option, target in self.UPLOADS.items():
                src = args.pop(option, None)
                if src is None:
                    continue
                if args.get(target):
                    result.update(failed=True, msg='%s and %s exclude each other' % (option, target))
                    return result
                args[target] = self.upload(src)
            result.update(self._execute_module(module_name=name, module_args=args, task_vars=task_vars))
        except AnsibleError as e:
            result.update(failed=True, msg=to_text(e))
            return result
        finally:
            self._remove_tmp_path(self._connection._shell.tmpdir)
        self.fetch_backups(args, result)
        return result

    def upload(self, src):
        """The controller's file on the host, in the task's temporary
        directory (removed when the task ends), also in check mode: the
        module reads it there as the real run would."""
        local = self._find_needle('files', src)
        tmpdir = self._connection._shell.tmpdir or self._make_tmp_path()
        remote = self._connection._shell.join_path(tmpdir, os.path.basename(local))
        self._transfer_file(local, remote)
        self._fixup_perms2((tmpdir, remote), execute=False)
        return remote

    def fetch_backups(self, args, result):
        """Each backup the module handed over (its text) written into
        backup_options.dir_path on the controller: backup_path then names
        the controller's copy, backup_host_path the host's."""
        directory = (args.get('backup_options') or {}).get('dir_path')
        holders = [result] + [c for c in result.get('cards') or [] if isinstance(c, dict)]
        for holder in holders:
            content = holder.pop('backup_content', None)
            if content is None or not directory:
                continue
            name = (args.get('backup_options') or {}).get('filename') if holder is result else None
            host_path = holder.get('backup_path')
            # A relative directory is the playbook's, as for other files it names.
            path = os.path.join(self._loader.path_dwim(directory), name or os.path.basename(host_path))
            os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
            with open(to_bytes(path), 'wb') as f:
                f.write(to_bytes(content))
            holder['backup_host_path'] = host_path
            holder['backup_path'] = os.path.abspath(path)

    def refuse(self, args, task_vars):
        """Why the task must not run, or None."""
        return None

    def play_args(self, task_vars):
        """The task's arguments as each other host of the play would get
        them: (host, arguments), module_defaults included, templated with
        that host's variables. None where they cannot be worked out here."""
        vm = self._task.get_variable_manager()
        ds = getattr(self._task, '_ds', None)
        if vm is None or not isinstance(ds, dict):
            return None
        play = getattr(getattr(self._task, '_parent', None), '_play', None)
        action, raw, dummy = ModuleArgsParser(task_ds=ds, collection_list=self._task.collections).parse()
        defaults = self.raw_module_defaults(play)
        me = task_vars.get('inventory_hostname')
        found = []
        for name in task_vars.get('ansible_play_hosts_all') or []:
            if name == me:
                continue
            host = vm._inventory.get_host(name)
            if host is None:
                continue
            hostvars = vm.get_vars(play=play, host=host, task=self._task, include_hostvars=False)
            templar = self._templar.copy_with_new_env(available_variables=hostvars)
            args = get_action_args_with_defaults(self._task.resolved_action or action, raw, defaults, templar,
                                                 action_groups=getattr(play, '_action_groups', None))
            try:
                found.append((name, templar.template(args)))
            except AnsibleError:
                continue

        return found

    def raw_module_defaults(self, play):
        """The module_defaults of the play, its blocks and the task as
        written (the task's own were templated for this host already),
        outermost first as Ansible applies them."""
        chain, obj = [], self._task
        while obj is not None:
            chain.append(obj)
            obj = getattr(obj, '_parent', None)
        defaults = list(play.module_defaults or []) if play is not None else []
        for obj in reversed(chain):
            ds = getattr(obj, '_ds', None)
            own = ds.get('module_defaults') if isinstance(ds, dict) else None
            if isinstance(own, dict):
                own = [own]
            defaults.extend(own or [])
        return defaults
