# SPDX-License-Identifier: GPL-3.0-or-later
"""Every program keeps the same command-line conventions: --help prints the
usage to standard output and exits 0, --version prints the version, and an
unknown option prints the usage to standard error and exits 2."""

import os
import subprocess
import unittest
from pathlib import Path

VERSION = next(line.split("VERSION")[1].split()[0] for line in
               (Path(__file__).resolve().parents[2] / "CMakeLists.txt").read_text().splitlines()
               if line.startswith("project(vespra"))


class CommandLineTest(unittest.TestCase):
    def programs(self):
        found = {name: os.environ.get(variable, "") for name, variable in
                 (("vespra", "VESPRA_BIN"), ("vespra-setup", "VESPRA_SETUP"), ("vespra-guard", "VESPRA_GUARD"))}
        if not all(found.values()):
            self.skipTest("VESPRA_BIN, VESPRA_SETUP and VESPRA_GUARD name the built programs")
        return found

    def test_help_version_and_an_unknown_option(self):
        # No display and no bus: none of this may need either.
        env = {"PATH": os.environ["PATH"], "LC_ALL": "C.UTF-8"}
        for name, program in self.programs().items():
            for arguments, status, out, err in [(["--help"], 0, "usage: " + name, ""),
                                                (["--version"], 0, f"{name} {VERSION}\n", ""),
                                                (["--no-such-option"], 2, "", "usage: " + name),
                                                (["--help", "--no-such-option"], 0, "usage: " + name, "")]:
                with self.subTest(program=name, arguments=arguments):
                    result = subprocess.run([program, *arguments], capture_output=True, text=True, env=env, timeout=30)
                    self.assertEqual(result.returncode, status, result.stderr)
                    self.assertTrue(result.stdout.startswith(out) if out else result.stdout == "", result.stdout)
                    self.assertTrue(result.stderr.startswith(err) if err else result.stderr == "", result.stderr)
