#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""card_firmware skips a card that runs the image's version: the same
versions as corvane-cli's upgrade check (cli/Preflight.cpp) finds them."""
import sys
import unittest

sys.path.insert(0, sys.argv.pop(1))
from ansible_collections.corvane.cards.plugins.module_utils.corvane_cli import same_version  # noqa: E402

CASES = [
    ("1.7", "1.7", True),
    ("V1.7.0", "1.7", True),       # a letter before the number; a missing part is 0
    ("v2.05", "2.5", True),        # parts are numbers
    (" 2.0 ", "2.0", True),
    ("2.10a", "2.10A", True),      # a revision letter in either case
    ("1.7", "1.70", False),
    ("1.7", "1.7.1", False),
    ("1.7a", "1.7", False),
    ("2.0rc1", "2.0", False),
    ("2.0rc1", "2.0RC1", False),   # longer texts byte by byte
    ("vv1.7", "1.7", False),
    ("1.7", None, False),          # an image that names no version
]


class SameVersion(unittest.TestCase):
    def test_cases(self):
        for a, b, same in CASES:
            with self.subTest(a=a, b=b):
                self.assertEqual(same_version(a, b), same)
                if b is not None:
                    self.assertEqual(same_version(b, a), same)


if __name__ == "__main__":
    unittest.main()
