# SPDX-License-Identifier: GPL-3.0-or-later
"""What the wine tests do with the program's windows on their Xvfb display."""

import subprocess

from harness import wait_for  # noqa: E402  (tests/program is on the path)


class WineWindows:
    """For a test case with self.display, self.env and self.processes."""

    def start_window(self, program, timeout):
        """vespra.exe as the Run value starts it at log-on: its process and its window."""
        process = subprocess.Popen(["wine", program], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.processes.append(process)
        # Wine under the C locale is an English Windows (en-US): the program speaks English there.
        found = wait_for(lambda: self.window("^Vespra$"), timeout)
        self.assertIsNotNone(found, "no window")
        return process, found

    def window(self, name):
        for window in self.display.xdotool("search", "--onlyvisible", "--name", name).split():
            try:
                x, y, width, _ = self.display.geometry(window)
            except (KeyError, ValueError):
                continue
            if width > 64:
                return window, x, y
        return None

    def click(self, at, dx, dy):
        _, x, y = at
        self.display.xdotool("mousemove", str(x + dx), str(y + dy), "click", "1")
