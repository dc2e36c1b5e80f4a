# SPDX-License-Identifier: GPL-3.0-or-later
"""The guard under test: a private dbus-daemon standing in for the system
bus (with the guard's own bus policy), python-dbusmock's logind template for
sessions and PowerOff, the guard as root on a store in a temporary folder,
and the window on Xvfb as an unprivileged account. Needs Debian's
/usr/bin/python3 (for dbus and dbusmock). Only processes started here are
ever ended."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

import dbus

from harness import KEY, ProgramTestCase, VirtualDisplay, seconds, stop, wait_for

GUARD = os.environ.get("VESPRA_GUARD", "")
POLICY = Path(__file__).resolve().parents[2] / "guard" / "linux" / "org.vespra.Guard.conf"
NOBODY = 65534
MANAGER = "org.freedesktop.login1.Manager"
MOCK = "org.freedesktop.DBus.Mock"
SYSTEM_CONF = Path("/usr/share/dbus-1/system.conf")
# What a private daemon run by a test cannot use of Debian's system bus
# configuration: its account, its socket and pid file, forking, syslog, service
# activation, and the machine's own policy folders (the guard's policy and the
# stand-ins' below are included instead). Everything else, the default policy
# above all, stays as Debian ships it.
UNUSABLE = re.compile(r"<!--.*?-->|<user>.*?</user>|<fork/>|<pidfile>.*?</pidfile>|<syslog/>|<listen>.*?</listen>"
                      r"|<standard_system_servicedirs/>|<servicehelper>.*?</servicehelper>|<includedir>.*?</includedir>"
                      r"|<include [^>]*>.*?</include>", re.S)
# The services python-dbusmock stands in for: their own packages' policies
# let root own their names; root (the guard, the test) may call them.
STAND_INS = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <policy user="root">
    <allow own="org.freedesktop.login1"/>
    <allow own="org.freedesktop.PolicyKit1"/>
    <allow send_destination="org.freedesktop.login1"/>
    <allow send_destination="org.freedesktop.PolicyKit1"/>
  </policy>
</busconfig>
"""


def private_bus_config(socket, *policies):
    """Debian's system bus configuration, listening on socket, with policies included."""
    text = UNUSABLE.sub("", SYSTEM_CONF.read_text())
    includes = "".join(f"  <include>{policy}</include>\n" for policy in policies)
    return text.replace("</busconfig>", f"  <listen>unix:path={socket}</listen>\n{includes}</busconfig>")


class StartedProcess:
    """A process started here, its standard error kept in a file."""

    process = None
    stderr_path = None

    def stderr(self):
        return self.stderr_path.read_text()

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(10)

    def stop(self):
        """Asks the process to end, as systemd stops a service, and returns its exit code."""
        self.process.send_signal(signal.SIGTERM)
        return self.process.wait(10)


class PrivateBus:
    """A dbus-daemon with Debian's system bus policy (and the guard's); with session, one as a desktop
    session's bus instead (Debian's session configuration, listening where the daemon chooses)."""

    def __init__(self, folder, session=False):
        self.folder = folder
        if session:
            command = ["dbus-daemon", "--session", "--address", f"unix:dir={folder}"]
        else:
            config = folder / "bus.conf"
            stand_ins = folder / "stand-ins.conf"
            stand_ins.write_text(STAND_INS)
            config.write_text(private_bus_config(folder / "system_bus_socket", POLICY, stand_ins))
            command = ["dbus-daemon", "--config-file", str(config)]
        self.daemon = subprocess.Popen([*command, "--nofork", "--print-address=1"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.daemon.stdout.readline().strip()
        self.daemon.stdout.close()
        if not self.address:
            raise RuntimeError("dbus-daemon did not start")
        self.connection = dbus.bus.BusConnection(self.address)

    def owner(self, name):
        try:
            return str(self.connection.get_name_owner(name))
        except dbus.exceptions.DBusException:
            return None

    def stop(self):
        self.connection.close()
        stop(self.daemon)


def start_mock(bus, folder, template, name, path, system=True):
    """python-dbusmock's template on the bus (a system bus unless told otherwise), once it owns its name:
    (process, its mock interface at path)."""
    kind, variable = ("--system", "DBUS_SYSTEM_BUS_ADDRESS") if system else ("--session", "DBUS_SESSION_BUS_ADDRESS")
    with open(folder / f"{template}.log", "w") as log:
        process = subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", kind, "--template", template],
                                   env=dict(os.environ, **{variable: bus.address}),
                                   stdout=subprocess.DEVNULL, stderr=log)
    if not wait_for(lambda: bus.owner(name), 20):
        raise RuntimeError(f"the mock {template} did not start")
    return process, dbus.Interface(bus.connection.get_object(name, path), MOCK)


class MockLogind:
    def __init__(self, bus, folder):
        self.bus = bus
        self.process, self.mock = start_mock(bus, folder, "logind", "org.freedesktop.login1", "/org/freedesktop/login1")
        self.paths = {}

    def log_on(self, session, uid, kind="x11", remote=False, session_class="user"):
        """A log-on (graphical unless kind says otherwise), as logind announces it."""
        path = self.mock.AddSession(session, "seat0", dbus.UInt32(uid), f"user{uid}", True)
        self.paths[session] = path
        # Timestamp: when the session was made, as logind keeps it (microseconds since the epoch).
        self.update(session, Type=kind, Remote=dbus.Boolean(remote), Class=session_class,
                    Timestamp=dbus.UInt64(int(time.time() * 1_000_000)))
        self.mock.EmitSignal(MANAGER, "SessionNew", "so", [session, dbus.ObjectPath(path)])

    def update(self, session, **properties):
        """Changes a session's properties; logind's PropertiesChanged goes with it."""
        obj = self.bus.connection.get_object("org.freedesktop.login1", self.paths[session])
        dbus.Interface(obj, MOCK).UpdateProperties("org.freedesktop.login1.Session", properties)

    def log_out(self, session):
        path = self.paths.pop(session)
        self.mock.EmitSignal(MANAGER, "SessionRemoved", "so", [session, dbus.ObjectPath(path)])
        self.mock.RemoveObject(path)

    def power_offs(self):
        return self.calls("PowerOff")

    def calls(self, method):
        return [call for call in self.mock.GetCalls() if str(call[1]) == method]

    def refuse_power_off(self, refusing):
        """PowerOff answers with logind's refusal, or (again) as the template does."""
        code = ("raise dbus.exceptions.DBusException('Operation not permitted', "
                "name='org.freedesktop.DBus.Error.AccessDenied')") if refusing else ""
        self.mock.AddMethod(MANAGER, "PowerOff", "b", "", code)

    def stop(self):
        stop(self.process)


class MockPolkit:
    """python-dbusmock's polkitd: says yes to the actions it is told to allow."""

    def __init__(self, bus, folder):
        self.process, self.mock = start_mock(bus, folder, "polkitd", "org.freedesktop.PolicyKit1",
                                             "/org/freedesktop/PolicyKit1/Authority")

    def allow(self, *actions):
        self.mock.SetAllowed(dbus.Array(actions, signature="s"))

    def stop(self):
        stop(self.process)


# libfaketime: the guard's wall clock (only) starts at a given time and runs on from there.
FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


def faked_clock(start):
    """The environment that starts the guard's wall clock at start ("2026-12-16 23:59:57")."""
    # A sanitizer build wants its runtime first; libfaketime only wraps the clock calls.
    sanitizer = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS", ""), "verify_asan_link_order=0"]))
    return {"LD_PRELOAD": FAKETIME_LIBRARY, "FAKETIME": "@" + start, "DONT_FAKE_MONOTONIC": "1",
            "FAKETIME_DONT_RESET": "1", "ASAN_OPTIONS": sanitizer}


class Guard(StartedProcess):
    """The guard on the install's store (or store), run through prefix (a mount namespace's nsenter) when given."""

    made = 0

    def __init__(self, bus, install, env=None, arguments=(), store=None, prefix=()):
        self.bus = bus
        self.install = install
        self.stderr_path = install.folder / "guard.log"
        # The guard's own socket, beside the bus's: a folder root alone writes in, every account may enter.
        Guard.made += 1
        self.socket = bus.folder / f"guard-{os.getpid()}-{Guard.made}.socket"
        with open(self.stderr_path, "a") as stderr:
            self.process = subprocess.Popen(
                [*prefix, GUARD, "--bus", bus.address, "--socket", str(self.socket),
                 "--store", str(store or install.store),
                 "--settings", str(install.folder / "vespra.ini"), "--window", "/usr/bin/vespra", *arguments],
                env=dict(os.environ, XDG_CONFIG_DIRS=str(install.xdg), LC_ALL="C.UTF-8", **(env or {})),
                stdout=subprocess.DEVNULL, stderr=stderr)
        if not wait_for(lambda: self.process.poll() is not None or bus.owner("org.vespra.Guard"), 20):
            raise RuntimeError("the guard did not take its name")
        if self.process.poll() is not None:
            raise RuntimeError(self.stderr())
        obj = bus.connection.get_object("org.vespra.Guard", "/org/vespra/Guard")
        self.properties = dbus.Interface(obj, "org.freedesktop.DBus.Properties")
        self.methods = dbus.Interface(obj, "org.vespra.Guard")

    def get(self, name):
        return self.properties.Get("org.vespra.Guard", name)

    def memory_kib(self, field="VmRSS"):
        """The guard's resident memory now (VmHWM: at its highest)."""
        for line in Path(f"/proc/{self.process.pid}/status").read_text().splitlines():
            if line.startswith(field + ":"):
                return int(line.split()[1])
        return 0


class GuardWindow(StartedProcess):
    """The window program run as an unprivileged account against the private bus."""

    def __init__(self, display, bus, folder, uid=NOBODY, arguments=()):
        self.display = display
        self.home = folder / ("home" if uid == NOBODY else f"home-{uid}")
        self.home.mkdir(mode=0o700, exist_ok=True)
        os.chown(self.home, uid, uid)
        self.stderr_path = folder / ("window.log" if uid == NOBODY else f"window-{uid}.log")
        env = dict(display.env, DBUS_SYSTEM_BUS_ADDRESS=bus.address, HOME=str(self.home),
                   XDG_RUNTIME_DIR=str(self.home), LC_ALL="C.UTF-8", XDG_CONFIG_DIRS=str(folder / "xdg"))
        with open(self.stderr_path, "w") as stderr:
            os.chown(self.stderr_path, uid, uid)
            self.process = subprocess.Popen(
                ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", str(folder / "vespra"), *arguments],
                env=env, stdout=subprocess.DEVNULL, stderr=stderr, cwd="/")

    def window(self, name="^钟卫$", timeout=15):
        """(window, x, y) of a shown window of the program by its title, or None."""
        return wait_for(lambda: self.display.program_window(self.process.pid, name), timeout)

    def display_pixels(self, at):
        """The countdown display's pixels as the screen shows them."""
        _, x, y = at
        shot = self.stderr_path.parent / "screen.png"
        self.display.screenshot(shot)
        return subprocess.run(["convert", str(shot), "-crop", f"204x54+{x + 41}+{y + 73}", "+repage", "rgb:-"],
                              capture_output=True, check=True).stdout


class GuardTestCase(ProgramTestCase):
    """A private bus, a mock logind and a display for each test class; a
    fresh store, guard and window folder for each test."""

    @classmethod
    def setUpClass(cls):
        if not GUARD:
            raise __import__("unittest").SkipTest("VESPRA_GUARD names the built guard")
        if os.geteuid() != 0:
            raise __import__("unittest").SkipTest("the guard runs as root")
        super().setUpClass()
        cls.bus_folder = Path(tempfile.mkdtemp(prefix="vespra-bus-"))
        cls.bus_folder.chmod(0o755)
        cls.bus = PrivateBus(cls.bus_folder)
        cls.logind = MockLogind(cls.bus, cls.bus_folder)

    @classmethod
    def tearDownClass(cls):
        cls.logind.stop()
        cls.bus.stop()
        shutil.rmtree(cls.bus_folder, ignore_errors=True)
        super().tearDownClass()

    def setUp(self):
        super().setUp()
        self.guards, self.windows = [], []
        # The window's own folder: the program and nothing else (no store of its own).
        self.window_folder = Path(tempfile.mkdtemp(prefix="vespra-window-"))
        self.window_folder.chmod(0o755)
        shutil.copy2(self.install.folder / "vespra", self.window_folder / "vespra")
        for session in list(self.logind.paths):
            self.logind.log_out(session)

    def tearDown(self):
        for process in self.windows + self.guards:
            process.kill()
        shutil.rmtree(self.window_folder, ignore_errors=True)
        super().tearDown()

    def start_guard(self, env=None, arguments=(), store=None, prefix=()):
        guard = Guard(self.bus, self.install, env, arguments, store, prefix)
        self.guards.append(guard)
        return guard

    def start_window(self, uid=NOBODY, arguments=()):
        window = GuardWindow(self.display, self.bus, self.window_folder, uid, arguments)
        self.windows.append(window)
        return window

    def as_nobody(self, *command):
        return subprocess.run(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", *command],
                              capture_output=True, text=True, env=dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.bus.address))


CALL_SCRIPT = """
import dbus, sys
bus = dbus.bus.BusConnection(sys.argv[1])
guard = dbus.Interface(bus.get_object("org.vespra.Guard", "/org/vespra/Guard"), "org.vespra.Guard")
try:
    print(repr(getattr(guard, sys.argv[2])(*sys.argv[3:])))
except dbus.exceptions.DBusException as error:
    print(error.get_dbus_name(), error.get_dbus_message())
"""


class GuardOnStoreTestCase(GuardTestCase):
    """The guard on a fresh store made as vespra-setup --guard makes it,
    powering off through (the mock) logind."""

    def setUp(self):
        super().setUp()
        # No ShutdownCommand: the guard powers off through (the mock) logind.
        (self.install.folder / "vespra.ini").write_text("# the guard's settings\n")
        (self.install.folder / "vespra.ini").chmod(0o600)  # as vespra-setup --guard makes it
        self.install.folder.chmod(0o755)  # only the files' own modes keep an ordinary account out
        self.install.make_store()
        self.install.held = True

    def call_as_nobody(self, method, *args):
        return self.as_nobody("/usr/bin/python3", "-c", CALL_SCRIPT, self.bus.address, method, *args).stdout.strip()

    def guard_today(self):
        """The date text the guard writes at a log-on."""
        self.install.set_row(date="")
        guard = self.start_guard()
        self.logind.log_on("probe", 1000)
        date = wait_for(lambda: self.install.row()[0], 10)
        self.logind.log_out("probe")
        guard.kill()
        self.guards.remove(guard)
        self.assertTrue(date)
        return date

    def counting(self, guard, below):
        self.assertTrue(wait_for(lambda: guard.get("Counting") and seconds(str(guard.get("Display"))) < below, 10),
                        guard.stderr())


__all__ = ["CALL_SCRIPT", "GuardOnStoreTestCase", "GuardTestCase", "KEY", "MockPolkit", "NOBODY", "faked_clock", "wait_for"]
