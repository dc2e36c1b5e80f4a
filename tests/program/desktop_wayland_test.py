"""The program in a Wayland session: Debian's weston, headless (its pixman
renderer, so that a screenshot shows what the compositor shows), with
XWayland; and GNOME Shell itself, headless with a virtual monitor, on a
private session bus, with python-dbusmock's logind on a private bus in place
of the system's. In a Wayland session the program runs on the desktop's XWayland,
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

from guard_harness import PrivateBus, start_mock
from harness import ARTEFACTS, Install, Program, SETUP, VESPRA, XDisplay, stop, wait_for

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
        self.display = XDisplay(dict(self.env, DISPLAY=listening.group(1)))

    def screenshot(self, path):
        """What the compositor shows, through weston's own screenshooter."""
        folder = Path(tempfile.mkdtemp(dir=self.runtime))
        subprocess.run(["weston-screenshooter"], env=self.env, cwd=folder, check=True, timeout=60)
        shutil.move(str(next(folder.glob("*.png"))), path)

    def stop(self):
        stop(self.process)
        shutil.rmtree(self.runtime, ignore_errors=True)


class GnomeShell:
    """gnome-shell --headless: mutter as a Wayland display server with its XWayland (whose clients
    need the Xauthority file mutter writes)."""

    def __init__(self):
        self.runtime = Path(tempfile.mkdtemp(prefix="vespra-gnome-"))
        self.runtime.chmod(0o700)
        self.session = PrivateBus(self.runtime, session=True)
        system_folder = self.runtime / "system"
        system_folder.mkdir()
        self.system = PrivateBus(system_folder, session=True)
        self.logind, _ = start_mock(self.system, self.runtime, "logind", "org.freedesktop.login1",
                                    "/org/freedesktop/login1")
        self.log = self.runtime / "gnome-shell.log"
        self.env = dict(os.environ, XDG_RUNTIME_DIR=str(self.runtime), DBUS_SESSION_BUS_ADDRESS=self.session.address,
                        DBUS_SYSTEM_BUS_ADDRESS=self.system.address)
        self.env.pop("DISPLAY", None)
        with open(self.log, "w") as log:
            self.process = subprocess.Popen(["gnome-shell", "--headless", "--wayland", "--virtual-monitor", "1024x768",
                                             "--wayland-display", "vespra-gnome"], env=self.env,
                                            stdout=log, stderr=subprocess.STDOUT)
        listening = wait_for(lambda: re.search(r"Using public X11 display (:\d+)", self.log.read_text()), 60)
        authority = wait_for(lambda: next(self.runtime.glob(".mutter-Xwaylandauth.*"), None), 30)
        if not listening or not authority:
            self.stop()
            raise RuntimeError("gnome-shell did not start:\n" + self.log.read_text()[-3000:])
        self.env.update(WAYLAND_DISPLAY="vespra-gnome", DISPLAY=listening.group(1), XAUTHORITY=str(authority))
        self.display = XDisplay(self.env)

    def stop(self):
        stop(self.process)
        stop(self.logind)
        self.system.stop()
        self.session.stop()
        shutil.rmtree(self.runtime, ignore_errors=True)


def colour_count(image, colour):
    out = subprocess.run(["convert", str(image), "-fill", "black", "+opaque", "rgb(%d,%d,%d)" % colour, "-fill",
                          "white", "-opaque", "rgb(%d,%d,%d)" % colour, "-format", "%[fx:mean*w*h]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return round(float(out))


def start_program(test, install, display, session_bus=None):
    """The program in the Wayland session whose XWayland display is, as its autostart starts it;
    its window as (id, x, y) once it is shown and the count has moved."""
    program = Program(install, display, session_bus=session_bus)
    test.addCleanup(program.kill)
    # An X window of XWayland's: the program chose xcb.
    shown = wait_for(lambda: display.program_window(program.process.pid, "^钟卫$"), 30)
    test.assertIsNotNone(shown, program.stderr())
    before = install.remaining()
    test.assertTrue(wait_for(lambda: install.remaining() != before, 10))
    return shown


@unittest.skipUnless(VESPRA and SETUP, "VESPRA_BIN and VESPRA_SETUP name the built program and store tool")
class WaylandSessionTest(unittest.TestCase):
    def setUp(self):
        self.install = Install()
        self.addCleanup(self.install.remove)
        self.install.make_store()

    def test_under_weston_the_window_runs_on_xwayland_counts_and_is_shown(self):
        weston = Weston()
        self.addCleanup(weston.stop)
        start_program(self, self.install, weston.display)
        # The compositor shows it: the window's own colour on the screen it composes.
        ARTEFACTS.mkdir(parents=True, exist_ok=True)
        shot = ARTEFACTS / "wayland-weston.png"
        self.assertTrue(wait_for(lambda: weston.screenshot(shot) or colour_count(shot, WINDOW_COLOUR) > 20000, 30))

    def test_under_gnome_shell_the_window_counts_in_the_middle_of_the_work_area(self):
        shell = GnomeShell()
        self.addCleanup(shell.stop)
        _, x, y = start_program(self, self.install, shell.display, shell.session.address)
        # Centred by the program, below GNOME's top bar: the work area's middle, not the screen's.
        self.assertLessEqual(abs(x + 285 / 2 - 512), 1)
        self.assertGreater(y + 370 / 2, 384)
        self.assertLess(y + 370 / 2, 384 + 40)
