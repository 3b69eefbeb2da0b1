# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by what runs Ansible from the source tree (the package script, the
# tests, the benchmarks): ". scripts/ansible-env.sh DIR".
# Ansible then writes only into DIR (its home, temporary directories, an
# empty configuration; Python writes no bytecode into the source tree), and
# finds corvane.cards in the source tree through a link, not wherever else
# it may be installed. corvane-cli's backups go to DIR/state.
ansible_dir=$1
ansible_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mkdir -p "$ansible_dir"/home "$ansible_dir"/tmp "$ansible_dir"/remote "$ansible_dir"/collections/ansible_collections/corvane
ln -sfn "$ansible_top/ansible" "$ansible_dir/collections/ansible_collections/corvane/cards"
: >"$ansible_dir/ansible.cfg"
export HOME=$ansible_dir/home
export ANSIBLE_HOME=$ansible_dir/home/.ansible
export ANSIBLE_CONFIG=$ansible_dir/ansible.cfg
export ANSIBLE_LOCAL_TEMP=$ansible_dir/tmp
export ANSIBLE_REMOTE_TEMP=$ansible_dir/remote
export ANSIBLE_COLLECTIONS_PATH=$ansible_dir/collections
export ANSIBLE_COLLECTIONS_SCAN_SYS_PATH=false
export ANSIBLE_RETRY_FILES_ENABLED=false
export ANSIBLE_NOCOLOR=1
export PYTHONDONTWRITEBYTECODE=1
export XDG_STATE_HOME=$ansible_dir/state
