# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs one test class of this folder (module.Class), as one CTest test.

Exit 0 when it passed and 1 when anything failed. When every test of it
skipped itself, 77, which CTest reports as skipped; but where CI=true a
skip is a failure, so that nothing a CI run was meant to show is left out
unseen."""

import os
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
suite = unittest.defaultTestLoader.loadTestsFromName(sys.argv[1])
result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
if not result.wasSuccessful():
    sys.exit(1)
if result.skipped and os.environ.get("CI") == "true":
    for test, reason in result.skipped:
        print(f"skipped in CI, which counts as a failure: {test.id()}: {reason}")
    sys.exit(1)
sys.exit(77 if result.testsRun and len(result.skipped) == result.testsRun else 0)
