# SPDX-License-Identifier: GPL-3.0-or-later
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

import dbus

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


class ShellOverview:
    """GNOME Shell's overview, where no input reaches a window."""

    def __init__(self, bus):
        self.shell = dbus.Interface(bus.get_object("org.gnome.Shell", "/org/gnome/Shell"),
                                    "org.freedesktop.DBus.Properties")

    def state(self):
        """Whether it is open; None while the shell, still starting on a loaded machine, does not answer."""
        try:
            return bool(self.shell.Get("org.gnome.Shell", "OverviewActive", timeout=5))
        except dbus.exceptions.DBusException:
            return None

    def active(self):
        return self.state() is True

    def leave(self):
        """Closes it, as a user closes it, when it is open; true once it is closed."""
        if self.active():
            self.shell.Set("org.gnome.Shell", "OverviewActive", False, timeout=30)
        return bool(wait_for(lambda: self.state() is False, 60))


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
        bus = dbus.bus.BusConnection(self.session.address)
        # Up once its remote-desktop interface, which the tests' pointer uses, is on the bus, and
        # the overview it opens at start (with no window open yet) is closed again, as a user
        # closes it: in the overview no input reaches a window.
        ready = wait_for(lambda: bus.name_has_owner("org.gnome.Mutter.RemoteDesktop"), 60)
        if ready:
            shell = ShellOverview(bus)
            ready = wait_for(shell.active, 90) and shell.leave()
        bus.close()
        if not listening or not authority or not ready:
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


class CompositorPointer:
    """The compositor's own pointer, moved and pressed through mutter's remote-desktop interface:
    input that reaches GNOME Shell as a user's would. (Synthetic X input reaches the X client
    alone, so a move that the compositor carries out, as a drag of the window is, never starts.)"""

    LEFT_BUTTON = 0x110  # BTN_LEFT
    BOTTOM = 767  # the last row of the shell's 1024 x 768 monitor

    def __init__(self, session_bus, display):
        self.display = display
        self.bus = dbus.bus.BusConnection(session_bus)
        service = "org.gnome.Mutter.RemoteDesktop"
        manager = dbus.Interface(self.bus.get_object(service, "/org/gnome/Mutter/RemoteDesktop"), service)
        self.session = dbus.Interface(self.bus.get_object(service, manager.CreateSession()), service + ".Session")
        self.session.Start()
        self.at = None

    def place(self, x, y):
        """To (x, y) over an X window, seen there by the X server. Without a screen stream the
        motion is relative: from the bottom left corner, reached by a move far down and then far
        left. Never through the top left, the shell's hot corner, which opens the overview (where
        no input reaches a window): the shell's pointer may start there (at 0, 0 on a new machine,
        while the X server says 512, 384), so the first move is down. Sent again until seen, in
        case a new session's first motions are lost (its virtual devices are added with them)."""
        def seen():
            out = self.display.xdotool("getmouselocation", "--shell")
            values = dict(line.split("=") for line in out.splitlines() if "=" in line)
            return (int(values.get("X", -1)), int(values.get("Y", -1))) == (x, y)
        for _ in range(10):
            self.session.NotifyPointerMotionRelative(0.0, 10000.0)
            self.session.NotifyPointerMotionRelative(-10000.0, 0.0)
            self.session.NotifyPointerMotionRelative(float(x), float(y - self.BOTTOM))
            ShellOverview(self.bus).leave()  # should anything have opened it
            if wait_for(seen, 2):
                self.at = (x, y)
                return
        raise AssertionError(f"the pointer did not reach {x}, {y}")

    def move(self, x, y):
        """On from the last place, as a hand moves it (during a drag the compositor has it)."""
        self.session.NotifyPointerMotionRelative(float(x - self.at[0]), float(y - self.at[1]))
        self.at = (x, y)

    def button(self, pressed):
        self.session.NotifyPointerButton(self.LEFT_BUTTON, pressed)

    def click(self, x, y):
        self.place(x, y)
        self.button(True)
        self.button(False)

    def stop(self):
        self.session.Stop()
        self.bus.close()


def colour_count(image, colour):
    out = subprocess.run(["convert", str(image), "-fill", "black", "+opaque", "rgb(%d,%d,%d)" % colour, "-fill",
                          "white", "-opaque", "rgb(%d,%d,%d)" % colour, "-format", "%[fx:mean*w*h]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return round(float(out))


def start_program(test, install, display, session_bus=None):
    """The program in the Wayland session whose XWayland display is, as its autostart starts it;
    the program and its window as (id, x, y), once it is shown and the count has moved."""
    program = Program(install, display, session_bus=session_bus)
    test.addCleanup(program.kill)
    # An X window of XWayland's: the program chose xcb.
    shown = wait_for(lambda: display.program_window(program.process.pid, "^钟卫$"), 30)
    test.assertIsNotNone(shown, program.stderr())
    before = install.remaining()
    test.assertTrue(wait_for(lambda: install.remaining() != before, 10))
    return program, shown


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



@unittest.skipUnless(VESPRA and SETUP, "VESPRA_BIN and VESPRA_SETUP name the built program and store tool")
class GnomeShellSessionTest(unittest.TestCase):
    """One GNOME Shell for these tests; a fresh install and program for each."""

    @classmethod
    def setUpClass(cls):
        cls.shell = GnomeShell()

    @classmethod
    def tearDownClass(cls):
        cls.shell.stop()

    def setUp(self):
        self.install = Install()
        self.addCleanup(self.install.remove)
        self.install.make_store()

    def start(self, remaining=None):
        if remaining:
            date = self.install.today_text(self.shell.display, self.shell.session.address)
            self.install.set_row(date=date, remaining=remaining)
        started = start_program(self, self.install, self.shell.display, self.shell.session.address)
        self.pointer = CompositorPointer(self.shell.session.address, self.shell.display)
        self.addCleanup(self.pointer.stop)
        return started

    def test_the_window_counts_in_the_middle_of_the_work_area(self):
        _, (_, x, y) = self.start()
        # Centred by the program, below GNOME's top bar: the work area's middle, not the screen's.
        self.assertLessEqual(abs(x + 285 / 2 - 512), 1)
        self.assertGreater(y + 370 / 2, 384)
        self.assertLess(y + 370 / 2, 384 + 40)

    def test_the_background_drags_the_window_under_the_shells_own_pointer(self):
        _, (window, x, y) = self.start()
        self.pointer.place(x + 150, y + 250)
        self.pointer.button(True)
        # The shell moves the window once its move has begun (the program asks for it on the
        # press): moved on in steps until the window is seen to follow...
        at = (x + 150, y + 250)
        for _ in range(20):
            at = (at[0] - 10, at[1] + 5)
            self.pointer.move(*at)
            moved = wait_for(lambda: self.shell.display.geometry(window)[:2] != (x, y), 2)
            if moved:
                break
        self.assertTrue(moved, "the window did not follow the pointer")
        # ...and then it follows the pointer exactly, and stays where it is let go.
        start = self.shell.display.geometry(window)[:2]
        self.assertEqual(((start[0] - x) * -1) // 2, start[1] - y)  # along the pointer's path
        self.pointer.move(at[0] - 60, at[1] + 40)
        self.pointer.button(False)
        self.assertTrue(wait_for(lambda: self.shell.display.geometry(window)[:2] == (start[0] - 60, start[1] + 40), 5),
                        (start, self.shell.display.geometry(window)))

    def test_the_cross_hides_the_window_and_one_minute_left_brings_it_back(self):
        program, (window, x, y) = self.start("01:06")
        self.pointer.click(x + 1 + 255 + 11, y + 1 + 5 + 11)

        def shown():
            return self.shell.display.program_window(program.process.pid, "^钟卫$")
        self.assertTrue(wait_for(lambda: not shown(), 5))
        self.assertTrue(wait_for(lambda: self.install.remaining() == "01:01", 10))
        self.assertIsNone(shown())
        # Back where it was, shown again by the program itself. (Above a window in use only where
        # the shell lets it: mutter stacks a window that asks to be raised below the focused one,
        # so there the one-minute notice, critical, is what is seen first.)
        self.assertEqual(wait_for(shown, 5), (window, x, y))
        self.assertIn(self.install.remaining(), ("01:00", "00:59"))
