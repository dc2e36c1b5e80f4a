# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the real program under Xvfb with a tray host, in a folder of its own
with its own store, a recorder in place of the shutdown command and a
private autostart folder. Only processes started here are ever ended."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

VESPRA = os.environ.get("VESPRA_BIN", "")
SETUP = os.environ.get("VESPRA_SETUP", "")
ARTEFACTS = Path(os.environ.get("VESPRA_ARTEFACTS", tempfile.gettempdir()))
KEY = "kestr_vy"
RECORDER = """#!/bin/sh
printf '%s %s\\n' "$(date +%s.%N)" "$*" >> "$(dirname "$0")/shutdown-requests.log"
"""


def seconds(text):
    """A "mm:ss" text as seconds."""
    minutes, secs = text.split(":")
    return int(minutes) * 60 + int(secs)


def wait_for(condition, timeout, interval=0.05):
    """The condition's first true value, or None when the time ran out."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() > end:
            return value or None
        time.sleep(interval)


def stays(read, duration, timeout):
    """True once read() has kept one value for duration seconds; False if that never came within timeout."""
    end = time.monotonic() + timeout
    value, since = read(), time.monotonic()
    while time.monotonic() < end:
        time.sleep(0.1)
        now = read()
        if now != value:
            value, since = now, time.monotonic()
        elif time.monotonic() - since >= duration:
            return True
    return False


def stop(process):
    """Ends a process this harness started: asked first, killed if it does not go."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class XDisplay:
    """An X server that clients reach with env: Xvfb, or a Wayland compositor's XWayland."""

    def __init__(self, env):
        self.env = env

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        return result.stdout.strip() if result.returncode == 0 else ""

    def geometry(self, window):
        """x, y, width, height of a window; KeyError or ValueError when it went while asked."""
        out = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=") for line in out.splitlines() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def program_window(self, pid, name, visible=True):
        """A window of the process by its title, as (window, x, y), or None; the tray icon (which
        may share the title) is left out by its size."""
        args = ["search", "--all", "--pid", str(pid)] + (["--onlyvisible"] if visible else [])
        for window in self.xdotool(*args, "--name", name).split():
            try:
                x, y, width, _ = self.geometry(window)
            except (KeyError, ValueError):
                continue  # gone while asked
            if width > 64:
                return window, x, y
        return None

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", str(path)], env=self.env, check=True)


class VirtualDisplay(XDisplay):
    """Xvfb, with an XEmbed tray host unless told there is none."""

    def __init__(self, tray=True):
        number = 120 + os.getpid() % 200
        while Path(f"/tmp/.X11-unix/X{number}").exists() or Path(f"/tmp/.X{number}-lock").exists():
            number += 1
        self.name = f":{number}"
        super().__init__(dict(os.environ, DISPLAY=self.name))
        # -noreset: without it the server resets when its last client leaves (with no tray host, each
        # time a program ends) and refuses the next client that connects during the reset.
        self.xvfb = subprocess.Popen(["Xvfb", self.name, "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                                      "-noreset"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: subprocess.run(["xdpyinfo"], env=self.env, capture_output=True).returncode == 0, 10):
            raise RuntimeError("Xvfb did not start")
        self.tray = None
        if not tray:
            return
        self.tray = subprocess.Popen(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                                      "--width", "120", "--height", "24", "--expand", "false"],
                                     env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: self.xdotool("search", "--class", "trayer"), 5)

    def stop(self):
        for process in (self.tray, self.xvfb):
            if process:
                stop(process)


class MountNamespace:
    """A private mount namespace, held open by a sleeping process, for mounts
    that only the program under test sees (a small disk, a read-only file)."""

    def __init__(self):
        self.holder = subprocess.Popen(["unshare", "-m", "--propagation", "private", "sleep", "3600"])
        own = os.readlink("/proc/self/ns/mnt")
        if not wait_for(lambda: os.readlink(f"/proc/{self.holder.pid}/ns/mnt") != own, 5):
            raise RuntimeError("unshare -m did not make a mount namespace")
        self.prefix = ["nsenter", "-t", str(self.holder.pid), "-m", "--"]

    def run(self, *command, check=True):
        return subprocess.run([*self.prefix, *command], check=check, capture_output=True, text=True)

    def stop(self):
        self.holder.kill()
        self.holder.wait()


class Install:
    """A folder holding the program, its store, its settings and the recorder.
    With a namespace, the store is read and written from inside it."""

    def __init__(self, ini=None, folder=None, namespace=None):
        self.prefix = namespace.prefix if namespace else []
        staging = Path(tempfile.mkdtemp(prefix="vespra-program-"))
        self.folder = Path(folder) if folder else staging
        self.log = self.folder / "shutdown-requests.log"
        self.xdg = self.folder / "xdg"
        self.store = self.folder / "set.db"
        self.held = False  # the store is a guard's, locked while it runs
        shutil.copy2(VESPRA, staging / "vespra")
        shutil.copy2(SETUP, staging / "vespra-setup")
        recorder = staging / "recorder"
        recorder.write_text(RECORDER)
        recorder.chmod(0o755)
        (staging / "vespra.ini").write_text(ini or f"ShutdownCommand='{self.folder / 'recorder'}' -s -t 0\n")
        if folder:
            # Made outside, then copied to where only the namespace sees it.
            namespace.run("cp", "-a", f"{staging}/.", str(folder))
            shutil.rmtree(staging)

    def make_store(self):
        subprocess.run([*self.prefix, str(self.folder / "vespra-setup"), str(self.folder)], check=True,
                       capture_output=True)

    def sql(self, statements, key=KEY, check=True):
        store = self.store
        if self.held and statements.lstrip().lower().startswith("select"):
            # A store its guard holds locked for its whole run is read from a copy, as a backup
            # would read it: the main file, then the journal's committed frames (a frame caught
            # half written fails its checksum, so the copy holds the commit before it).
            copy = Path(tempfile.mkdtemp(prefix="vespra-store-copy-"))
            for suffix in ("", "-wal"):
                if Path(f"{self.store}{suffix}").exists():
                    shutil.copyfile(f"{self.store}{suffix}", copy / f"set.db{suffix}")
            store = copy / "set.db"
        try:
            result = subprocess.run([*self.prefix, "sqlcipher", "-batch", str(store)],
                                    input=f".timeout 5000\nPRAGMA key='{key}';\n{statements}\n",
                                    capture_output=True, text=True, timeout=30)
        finally:
            if store != self.store:
                shutil.rmtree(store.parent, ignore_errors=True)
        if check and (result.returncode != 0 or result.stderr):
            raise RuntimeError(result.stderr)
        return [line for line in result.stdout.splitlines() if line != "ok" or "integrity" in statements]

    def row(self):
        lines = self.sql("select 日期, 设置时间, 剩余时间, 密码 from 设置;")
        return lines[0].split("|") if lines else None

    def remaining(self):
        return self.row()[2]

    def set_row(self, date=None, set_time=None, remaining=None):
        parts = [f"{column}='{value}'" for column, value in (("日期", date), ("设置时间", set_time), ("剩余时间", remaining))
                 if value is not None]
        self.sql(f"update 设置 set {', '.join(parts)};")

    def today_text(self, display, session_bus=None, locale="C.UTF-8"):
        """The date text the program writes (the locale's short date), learnt from a first run on a row of no day."""
        self.set_row(date="")
        program = Program(self, display, session_bus=session_bus, locale=locale)
        try:
            date = wait_for(lambda: self.row()[0], 30)
        finally:
            program.kill()
        if not date:
            raise RuntimeError(f"the program wrote no date: {program.stderr()}")
        return date

    def shutdown_requests(self):
        return self.log.read_text().splitlines() if self.log.exists() else []

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


class Program:
    def __init__(self, install, display, prefix=None, session_bus=None, locale="C.UTF-8"):
        self.install = install
        self.display = display
        self.stderr_path = install.folder / f"stderr-{time.monotonic_ns()}.log"
        # No system bus with a guard on it: the program counts by itself. A
        # session bus only when the test gives one: never the desktop's own.
        env = dict(display.env, XDG_CONFIG_DIRS=str(install.xdg), LC_ALL=locale, LANGUAGE="",
                   DBUS_SYSTEM_BUS_ADDRESS="unix:path=/nonexistent/vespra-test-bus",
                   DBUS_SESSION_BUS_ADDRESS=session_bus or "unix:path=/nonexistent/vespra-test-session-bus")
        if "WAYLAND_DISPLAY" in env:
            # A Wayland session, as its display manager describes it; the program picks its platform.
            env["XDG_SESSION_TYPE"] = "wayland"
            env.pop("QT_QPA_PLATFORM", None)
        self.started = time.monotonic()
        with open(self.stderr_path, "w") as stderr:
            # nsenter execs the program itself, so the process is the program.
            prefix = install.prefix if prefix is None else prefix
            self.process = subprocess.Popen([*prefix, str(install.folder / "vespra")], env=env,
                                            stdout=subprocess.DEVNULL,
                                            stderr=stderr, cwd="/")

    def window(self, name="^钟卫$", visible=True, timeout=10):
        """A window of the program by its title; the tray icon (which may share it) is left out."""
        found = wait_for(lambda: self.display.program_window(self.process.pid, name, visible), timeout)
        return found[0] if found else None

    def geometry(self, window):
        return self.display.geometry(window)

    def click(self, x, y):
        self.display.xdotool("mousemove", str(x), str(y), "click", "1")

    def stderr(self):
        return self.stderr_path.read_text()

    def reports(self):
        """The error reports shown so far (each is also written to standard error)."""
        return [line[len("vespra: "):] for line in self.stderr().splitlines()
                if line.startswith("vespra: ") and "system tray" not in line]

    def alive(self):
        return self.process.poll() is None

    def kill(self, sig=signal.SIGKILL):
        if self.process.poll() is None:
            self.process.send_signal(sig)
        self.process.wait(10)


class ProgramTestCase(unittest.TestCase):
    """A fresh display for each test class, a fresh install for each test."""

    @classmethod
    def setUpClass(cls):
        if not VESPRA or not SETUP:
            raise unittest.SkipTest("VESPRA_BIN and VESPRA_SETUP name the built program and store tool")
        cls.display = VirtualDisplay()

    @classmethod
    def tearDownClass(cls):
        cls.display.stop()

    def setUp(self):
        self.install = Install()
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            program.kill()
        self.install.remove()

    def start(self, install=None, prefix=None, session_bus=None, locale="C.UTF-8"):
        """The program; its words are the program's own Chinese unless the locale is another's."""
        program = Program(install or self.install, self.display, prefix, session_bus, locale)
        self.programs.append(program)
        return program

    def today_text(self, locale="C.UTF-8"):
        return self.install.today_text(self.display, locale=locale)
