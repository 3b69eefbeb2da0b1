#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""ansible-test with Debian's Python packages in place of the ones it pins
and would fetch from the Python index, which this machine cannot reach.

ansible-test gives each sanity test a virtual environment of its own and
installs that test's requirements into it with pip. Here an environment
that would get requirements is made with the system's site packages instead
(python3-voluptuous, pylint, python3-pycodestyle, yamllint, ...), and pip
is not run for it; an environment without requirements (the import test's
for modules, which must see nothing but the standard library) is made as
ansible-test makes it. Everything else is ansible-test's own.

    ansible_test_debian.py sanity --local [ARGS...]   (in the collection)
"""
import sys

import ansible_test._internal.commands.sanity as sanity
from ansible_test._internal import main
from ansible_test._internal.python_requirements import PipInstall

wants = {}
real_collect, real_create, real_pip = sanity.collect_requirements, sanity.create_virtual_environment, sanity.run_pip


def collect(**kwargs):
    commands = real_collect(**kwargs)
    wants['site'] = any(isinstance(c, PipInstall) for c in commands)
    return commands


def create(args, python, path, system_site_packages=False, pip=False):
    return real_create(args, python, path, system_site_packages or wants.get('site', False), pip)


def run_pip(args, python, commands, connection):
    if not wants.get('site'):
        real_pip(args, python, commands, connection)


sanity.collect_requirements, sanity.create_virtual_environment, sanity.run_pip = collect, create, run_pip

if __name__ == '__main__':
    sys.argv[0] = 'ansible-test'
    main()
