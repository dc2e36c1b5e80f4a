# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the tests of one class (module.Class, of tests/program) or of one file
(tests/package/test_package.py, say), as one CTest test or one step of
scripts/test.sh.

Exit 0 when it passed and 1 when anything failed. When every test of it
skipped itself, 77, which CTest reports as skipped; but where CI=true a
skip is a failure, so that nothing a CI run was meant to show is left out
unseen."""

import os
import sys
import time
import unittest
from pathlib import Path


class TimedResult(unittest.TextTestResult):
    """Says how long each test took, slowest first, so that a slow class shows
    which of its tests waits."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.took, self.started = [], 0.0

    def startTest(self, test):
        self.started = time.monotonic()
        super().startTest(test)

    def stopTest(self, test):
        super().stopTest(test)
        self.took.append((time.monotonic() - self.started, test.id()))

    def printErrors(self):
        super().printErrors()
        for seconds, test in sorted(self.took, reverse=True):
            self.stream.writeln(f"{seconds:7.1f} s  {test}")


name = sys.argv[1]
if name.endswith(".py"):
    path = Path(name).resolve()
    sys.path.insert(0, str(path.parent))
    name = path.stem
else:
    sys.path.insert(0, str(Path(__file__).resolve().parent / "program"))
suite = unittest.defaultTestLoader.loadTestsFromName(name)
result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout, resultclass=TimedResult).run(suite)
if not result.wasSuccessful():
    sys.exit(1)
if result.skipped and os.environ.get("CI") == "true":
    for test, reason in result.skipped:
        print(f"skipped in CI, which counts as a failure: {test.id()}: {reason}")
    sys.exit(1)
sys.exit(77 if result.testsRun and len(result.skipped) == result.testsRun else 0)
