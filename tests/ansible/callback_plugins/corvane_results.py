# SPDX-License-Identifier: GPL-3.0-or-later
"""For the tests and benchmarks: every task's start and its result per host,
with the time, and the recap, as JSON Lines in the file named by
CORVANE_ANSIBLE_RESULTS, when set (ansible-core ships no JSON output of its
own). The default output goes on as before."""
import json
import os
import time

from ansible.plugins.callback import CallbackBase


class CallbackModule(CallbackBase):
    CALLBACK_VERSION = 2.0
    CALLBACK_TYPE = 'aggregate'
    CALLBACK_NAME = 'corvane_results'
    CALLBACK_NEEDS_ENABLED = True

    def _write(self, line):
        if not os.environ.get('CORVANE_ANSIBLE_RESULTS'):
            return
        with open(os.environ['CORVANE_ANSIBLE_RESULTS'], 'a') as f:
            f.write(json.dumps(line, default=str) + '\n')

    def _result(self, result, status):
        self._write({'task': result._task.get_name(), 'host': result._host.get_name(), 'status': status,
                     't': time.time(), 'result': result._result})

    def v2_runner_on_ok(self, result):
        self._result(result, 'ok')

    def v2_runner_on_failed(self, result, ignore_errors=False):
        self._result(result, 'failed')

    def v2_runner_on_unreachable(self, result):
        self._result(result, 'unreachable')

    def v2_runner_on_skipped(self, result):
        self._result(result, 'skipped')

    def v2_playbook_on_task_start(self, task, is_conditional):
        self._write({'start': task.get_name(), 't': time.time()})

    def v2_playbook_on_stats(self, stats):
        for host in sorted(stats.processed):
            self._write({'recap': host, **stats.summarize(host)})
