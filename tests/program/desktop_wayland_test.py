"""The program in a Wayland session: Debian's weston, headless (its pixman
renderer, so that a screenshot shows what the compositor shows), with
XWayland. In a Wayland session the program runs on the desktop's XWayland,
even with Qt's Wayland plugin installed: a Wayland client may not place
itself, raise itself at one minute or stay on top. Only processes started
here are ever ended."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from harness import ARTEFACTS, Install, SETUP, VESPRA, stop, wait_for

WINDOW_COLOUR = (169, 203, 241)  # the window's background


class Weston:
    def __init__(self):
        self.runtime = Path(tempfile.mkdtemp(prefix="vespra-wayland-"))
        self.runtime.chmod(0o700)
        self.socket = f"vespra-test-{os.getpid()}"
        self.log = self.runtime / "weston.log"
        self.env = dict(os.environ, XDG_RUNTIME_DIR=str(self.runtime), WAYLAND_DISPLAY=self.socket)
        self.env.pop("DISPLAY", None)
        self.process = subprocess.Popen(["weston", "--backend=headless-backend.so", "--use-pixman", "--debug",
                                         "--xwayland", f"--socket={self.socket}", "--width=1024", "--height=768",
                                         f"--log={self.log}"], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        listening = wait_for(lambda: self.log.exists() and re.search(r"xserver listening on display (:\d+)",
                                                                     self.log.read_text()), 30)
        if not listening:
            self.stop()
            raise RuntimeError("weston did not start with XWayland")
        self.display = listening.group(1)

    def screenshot(self, path):
        """What the compositor shows, through weston's own screenshooter."""
        folder = Path(tempfile.mkdtemp(dir=self.runtime))
        subprocess.run(["weston-screenshooter"], env=self.env, cwd=folder, check=True, timeout=60)
        shutil.move(str(next(folder.glob("*.png"))), path)

    def stop(self):
        stop(self.process)
        shutil.rmtree(self.runtime, ignore_errors=True)


def colour_count(image, colour):
    out = subprocess.run(["convert", str(image), "-fill", "black", "+opaque", "rgb(%d,%d,%d)" % colour, "-fill",
                          "white", "-opaque", "rgb(%d,%d,%d)" % colour, "-format", "%[fx:mean*w*h]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return round(float(out))


@unittest.skipUnless(VESPRA and SETUP, "VESPRA_BIN and VESPRA_SETUP name the built program and store tool")
class WaylandSessionTest(unittest.TestCase):
    def setUp(self):
        self.weston = Weston()
        self.addCleanup(self.weston.stop)
        self.install = Install()
        self.addCleanup(self.install.remove)
        self.install.make_store()

    def test_the_window_runs_on_xwayland_counts_and_is_shown(self):
        env = dict(self.weston.env, XDG_SESSION_TYPE="wayland", DISPLAY=self.weston.display, LC_ALL="C.UTF-8",
                   XDG_CONFIG_DIRS=str(self.install.xdg), DBUS_SYSTEM_BUS_ADDRESS="unix:path=/nonexistent/vespra",
                   DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/vespra")
        env.pop("QT_QPA_PLATFORM", None)
        with open(self.install.folder / "stderr.log", "w") as stderr:
            program = subprocess.Popen([str(self.install.folder / "vespra")], env=env, stdout=subprocess.DEVNULL,
                                       stderr=stderr)
        self.addCleanup(stop, program)
        xdotool = dict(env)

        def window():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^钟卫$"], env=xdotool,
                                   capture_output=True, text=True).stdout.split()
            return found[0] if found else None

        # An X window of XWayland's: the program chose xcb.
        self.assertIsNotNone(wait_for(window, 30), (self.install.folder / "stderr.log").read_text())
        before = self.install.remaining()
        self.assertTrue(wait_for(lambda: self.install.remaining() != before, 10))
        # The compositor shows it: the window's own colour on the screen it composes.
        ARTEFACTS.mkdir(parents=True, exist_ok=True)
        shot = ARTEFACTS / "wayland-weston.png"
        self.assertTrue(wait_for(lambda: self.weston.screenshot(shot) or colour_count(shot, WINDOW_COLOUR) > 20000,
                                 30))
