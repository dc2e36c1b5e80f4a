# SPDX-License-Identifier: GPL-3.0-or-later
"""The package on a machine of its own: a container booted with its own
systemd as PID 1 (systemd-nspawn on an overlay of this machine's root over a
tmpfs, in a private mount namespace), with its own system bus and logind. The
package is installed with apt inside it, real logind sessions are opened with
systemd-run and PAM, and at the end of the allowance the guard powers the
container off: only the container, whose PID 1 is its own systemd. Needs root
and Debian's /usr/bin/python3.

    VESPRA_DEB=build/package/vespra_<version>_amd64.deb /usr/bin/python3 -m unittest tests/package/test_systemd.py
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "program"))
from floods import UNREAD  # noqa: E402
from harness import KEY, MountNamespace, stays, wait_for  # noqa: E402

DEB = os.environ.get("VESPRA_DEB", "")
GUARD = ["org.vespra.Guard", "/org/vespra/Guard", "org.vespra.Guard"]


# A child's program that takes control of its own session (any owner may),
# sets a display with lines of its own in it (logind writes it into the
# session's record as it is), then a type that is never counted, holding
# control from then on.
RETYPE = """
import dbus, os, time
bus = dbus.SystemBus()
manager = dbus.Interface(bus.get_object("org.freedesktop.login1", "/org/freedesktop/login1"),
                         "org.freedesktop.login1.Manager")
for session_id, uid, _, _, path in manager.ListSessions():
    if uid == os.getuid():
        session = dbus.Interface(bus.get_object("org.freedesktop.login1", path), "org.freedesktop.login1.Session")
        session.TakeControl(False)
        session.SetType("x11")
        session.SetDisplay(":0\\nCLASS=background\\nUID=0\\nREMOTE=1\\nTYPE=unspecified\\nORIGINAL_TYPE=unspecified")
        session.SetType("unspecified")
while True:
    time.sleep(60)
"""


class BootedContainer:
    def __init__(self):
        self.namespace = MountNamespace()
        self.outside = Path(tempfile.mkdtemp(prefix="vespra-machine-"))
        self.layer, self.root = self.outside / "layer", self.outside / "root"
        self.layer.mkdir()
        self.root.mkdir()
        run = self.namespace.run
        run("mount", "-t", "tmpfs", "tmpfs", str(self.layer))
        run("mkdir", str(self.layer / "upper"), str(self.layer / "work"))
        run("mount", "-t", "overlay", "overlay", "-o",
            f"lowerdir=/,upperdir={self.layer / 'upper'},workdir={self.layer / 'work'}", str(self.root))
        # This machine's docker-style policy-rc.d stops every package's units from starting.
        run("rm", "-f", str(self.root / "usr/sbin/policy-rc.d"), str(self.root / "etc/machine-id"))
        run("systemd-machine-id-setup", f"--root={self.root}")
        self.log = open(self.outside / "boot.log", "w")
        self.nspawn = subprocess.Popen([*self.namespace.prefix, "systemd-nspawn", "-q", "-D", str(self.root), "--boot",
                                        "--register=no", "--keep-unit", "--private-network", "-M", "vespra-test"],
                                       stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        self.leader = wait_for(self.find_leader, 30)
        if not self.leader:
            raise RuntimeError("the container's systemd did not start")
        if not wait_for(lambda: self.run("systemctl", "is-system-running", check=False).stdout.strip()
                        in ("running", "degraded"), 60):
            raise RuntimeError(self.run("systemctl", "--failed", check=False).stdout)

    def find_leader(self):
        """The container's PID 1 as this machine sees it: the systemd below nspawn."""
        pending = [self.nspawn.pid]
        while pending:
            pid = pending.pop()
            try:
                children = Path(f"/proc/{pid}/task/{pid}/children").read_text().split()
            except OSError:
                continue
            for child in children:
                if Path(f"/proc/{child}/comm").read_text().strip() == "systemd":
                    return child
                pending.append(child)
        return None

    def run(self, *command, check=True, user=None, input=None):
        prefix = ["nsenter", "-t", self.leader, "-m", "-u", "-i", "-n", "-p", "-C"]
        if user:
            prefix += ["setpriv", f"--reuid={user}", f"--regid={user}", "--init-groups"]
        result = subprocess.run([*prefix, "env", "DEBIAN_FRONTEND=noninteractive", "LC_ALL=C.UTF-8", *command],
                                capture_output=True, text=True, check=False, input=input, timeout=120)
        if check and result.returncode != 0:
            raise AssertionError(f"{command} failed:\n{result.stdout}\n{result.stderr}")
        return result

    def guard(self, name):
        out = self.run("busctl", "get-property", *GUARD, name, check=False).stdout.split(maxsplit=1)
        return out[1].strip().strip('"') if len(out) == 2 else None

    def sql(self, statements):
        return self.run("sqlcipher", "-batch", "/var/lib/vespra/set.db", input=f"PRAGMA key='{KEY}';\n{statements}\n"
                        ).stdout.replace("ok\n", "", 1).splitlines()

    def main_pid(self):
        return self.run("systemctl", "show", "-p", "MainPID", "--value", "vespra-guard").stdout.strip()

    def log_on(self, unit, user, kind):
        """A real logind session: PAM's login stack run by systemd for the user."""
        self.run("systemd-run", "--unit", unit, "-p", "PAMName=login", "-p", f"User={user}",
                 "-E", f"XDG_SESSION_TYPE={kind}", "-E", "XDG_SESSION_CLASS=user", "sleep", "infinity")

    def vespractl(self, *arguments):
        """As root on the guard's own socket, which nothing on the bus delays."""
        return self.run("vespractl", "--socket", "/run/vespra/guard.socket", *arguments)

    def logind_answers(self):
        return self.run("timeout", "5", "busctl", "call", "org.freedesktop.login1", "/org/freedesktop/login1",
                        "org.freedesktop.DBus.Peer", "Ping", check=False).returncode == 0

    def sessions(self):
        return self.run("loginctl", "list-sessions", "--no-legend", check=False).stdout.splitlines()

    def running(self):
        return self.nspawn.poll() is None

    def stop(self):
        if self.nspawn.poll() is None:
            self.nspawn.terminate()
            try:
                self.nspawn.wait(30)
            except subprocess.TimeoutExpired:
                self.nspawn.kill()
                self.nspawn.wait()
        self.log.close()
        self.namespace.stop()
        shutil.rmtree(self.outside, ignore_errors=True)


@unittest.skipUnless(DEB and os.geteuid() == 0 and shutil.which("systemd-nspawn"),
                     "VESPRA_DEB names the package; booting a container needs root and systemd-nspawn")
class RealSystemdTest(unittest.TestCase):
    def setUp(self):
        self.machine = BootedContainer()
        self.addCleanup(self.machine.stop)

    def seconds(self):
        minutes, secs = self.machine.guard("Display").split(":")
        return int(minutes) * 60 + int(secs)

    def install(self):
        m = self.machine
        m.namespace.run("cp", str(Path(DEB).resolve()), str(m.root / "root" / Path(DEB).name))
        m.run("apt-get", "install", "-y", f"/root/{Path(DEB).name}")
        # Started hardened at install, and answering on the container's system bus.
        self.assertTrue(wait_for(lambda: m.run("systemctl", "is-active", "vespra-guard", check=False).stdout.strip()
                                 == "active", 30), m.run("journalctl", "-u", "vespra-guard", check=False).stdout)

    def test_a_child_out_of_time_is_ended_whatever_its_shell_does_and_lingers_no_more(self):
        m = self.machine
        self.install()
        m.run("useradd", "-m", "mum")
        m.run("useradd", "-m", "child")
        uid = {name: m.run("id", "-u", name).stdout.strip() for name in ("mum", "child")}
        # The child cannot switch lingering on for itself; an administrator had, before.
        self.assertNotEqual(m.run("loginctl", "enable-linger", user="child", check=False).returncode, 0)
        m.run("loginctl", "enable-linger", "child")
        for name, kind, allowance in (("mum", "exempt", ""), ("child", "limited", "00:08")):
            m.run("busctl", "call", *GUARD, "SetAccount", "susss", "", uid[name], kind, allowance, "")
        m.log_on("session-mum", "mum", "x11")
        # A shell that ignores the end's SIGTERM and SIGHUP.
        m.run("systemd-run", "--unit", "session-child", "-p", "PAMName=login", "-p", "User=child",
              "-E", "XDG_SESSION_TYPE=tty", "-E", "XDG_SESSION_CLASS=user",
              "sh", "-c", "trap '' TERM HUP; while :; do sleep 1; done")
        self.assertTrue(wait_for(lambda: m.run("pgrep", "-u", "child", "-x", "sh", check=False).returncode == 0, 20))
        # Well before systemd's own stop timeout (90 s): nothing of the child is left, and no lingering.
        self.assertTrue(wait_for(lambda: m.run("pgrep", "-u", "child", check=False).returncode == 1, 60),
                        m.run("journalctl", "-u", "vespra-guard", check=False).stdout[-3000:])
        self.assertNotEqual(m.run("test", "-e", "/var/lib/systemd/linger/child", check=False).returncode, 0,
                            m.run("journalctl", "-u", "vespra-guard", "-u", "systemd-logind", "-u", "polkit",
                                  check=False).stdout[-4000:])
        self.assertTrue(any(" mum " in f" {line} " for line in m.sessions()), m.sessions())

    def test_the_guard_under_its_own_systemd(self):
        m = self.machine
        self.install()
        self.assertEqual(m.run("systemctl", "show", "-p", "Type", "--value", "vespra-guard").stdout.strip(), "notify")
        self.assertEqual(m.guard("Counting"), "false")  # no one is logged on
        m.run("useradd", "-m", "child")

        # A graphical log-on: counted; its end stops the count.
        m.log_on("session-x11", "child", "x11")
        self.assertTrue(wait_for(lambda: m.guard("Counting") == "true", 20), m.sessions())
        first = self.seconds()
        self.assertTrue(wait_for(lambda: self.seconds() < first - 1, 10))
        m.run("systemctl", "stop", "session-x11")
        self.assertTrue(wait_for(lambda: m.guard("Counting") == "false", 20))
        # A text console log-on (startx stays one) counts too.
        m.log_on("session-tty", "child", "tty")
        self.assertTrue(wait_for(lambda: m.guard("Counting") == "true", 20), m.sessions())

        # Killed five times in a row: systemd starts it again each time (two seconds
        # later, RestartSec), and every second the child was on is counted all the same.
        kills = 5
        first_asked, first = time.monotonic(), self.seconds()
        first_answered = time.monotonic()
        for _ in range(kills):
            pid = m.main_pid()
            m.run("systemctl", "kill", "-s", "KILL", "vespra-guard")
            self.assertTrue(wait_for(lambda: m.main_pid() not in ("0", pid) and m.guard("Counting") == "true", 30))
        def caught_up():  # what a restart owes may come with its first tick
            asked = time.monotonic()
            return first - self.seconds() >= (asked - first_answered) - 1.5 - 0.5 * kills
        self.assertTrue(wait_for(caught_up, 15), m.run("journalctl", "-u", "vespra-guard", check=False).stdout[-3000:])
        left = self.seconds()
        self.assertLessEqual(first - left, (time.monotonic() - first_asked) + 1.5 + 0.5 * kills)

        # The child's account: cannot stop it, kill it, read its store or take its name.
        guard_pid = m.main_pid()
        refused = {
            "stop": ["systemctl", "stop", "vespra-guard"],
            "kill": ["kill", "-9", guard_pid],
            "read the store": ["cat", "/var/lib/vespra/set.db"],
            "own the name": ["/usr/bin/python3", "-c", "import dbus; dbus.SystemBus().request_name('org.vespra.Guard')"],
            "replace its socket": ["rm", "-f", "/run/vespra/guard.socket"],
        }
        for what, command in refused.items():
            with self.subTest(refused=what):
                self.assertNotEqual(m.run(*command, user="child", check=False).returncode, 0)
        self.assertEqual(m.main_pid(), guard_pid)
        # Its own socket, in the folder systemd made for it: root's alone, open to every account, where
        # vespractl goes first; the child is answered there about its own account.
        self.assertEqual(m.run("stat", "-c", "%U %a", "/run/vespra").stdout.strip(), "root 755")
        self.assertEqual(m.run("stat", "-c", "%F %U %a", "/run/vespra/guard.socket").stdout.strip(),
                         "socket root 666")
        for user in (None, "child"):
            with self.subTest(vespractl=user or "root"):
                shown = m.run("vespractl", "--socket", "/run/vespra/guard.socket", "status", "--json", user=user)
                self.assertIn('"account"', shown.stdout)

        # The autostart entry, removed, is put back by the next log-on (the unit lets it write there).
        m.run("rm", "/etc/xdg/autostart/vespra.desktop")
        m.log_on("session-wayland", "child", "wayland")
        self.assertTrue(wait_for(lambda: m.run("test", "-f", "/etc/xdg/autostart/vespra.desktop", check=False)
                                 .returncode == 0, 20), m.run("journalctl", "-u", "vespra-guard", check=False).stdout)

        # At 00:00: one PowerOff through logind, and the container is off.
        m.run("systemctl", "stop", "vespra-guard")
        today = m.sql("select 日期 from 设置;")[0]
        m.sql(f"update 设置 set 日期='{today}', 剩余时间='00:03';")
        m.run("systemd-run", "--unit", "poweroff-calls", "sh", "-c",
              "exec dbus-monitor --system \"type='method_call',member='PowerOff'\" > /root/poweroff-calls.log")
        self.assertTrue(wait_for(lambda: m.run("systemctl", "is-active", "poweroff-calls", check=False)
                                 .stdout.strip() == "active", 10))
        m.run("systemctl", "start", "vespra-guard")
        self.assertTrue(wait_for(lambda: not m.running(), 60), "the container did not power off")
        calls = m.namespace.run("cat", str(m.layer / "upper" / "root" / "poweroff-calls.log"), check=False).stdout
        self.assertEqual(calls.count("member=PowerOff"), 1, calls)

    def test_a_log_on_that_logind_has_no_record_of_is_counted_and_ended(self):
        m = self.machine
        self.install()
        for name in ("child", "guest"):
            m.run("useradd", "-m", name)
        m.vespractl("set", "child", "0:10")
        m.log_on("session-guest", "guest", "x11")
        # What a log-on is when pam_systemd (optional in every stack) gets no session from logind, which
        # was not answering or had no room left in /run: logged on as the child, without a session.
        m.run("sh", "-c", "printf 'account required pam_permit.so\nsession required pam_loginuid.so\n"
              "session required pam_permit.so\n' > /etc/pam.d/without-logind")
        m.run("systemd-run", "--unit", "log-on-child", "-p", "PAMName=without-logind", "-p", "User=child",
              "sh", "-c", "trap '' TERM HUP; while :; do sleep 1; done")
        # A service run as the child was never logged on: not counted.
        m.run("systemd-run", "--unit", "service-child", "-p", "User=child", "sleep", "infinity")
        child = int(m.run("id", "-u", "child").stdout)
        counting = lambda: {row["account"] for row in json.loads(m.vespractl("status", "--json").stdout)
                            if row["counting"]}
        self.assertTrue(wait_for(lambda: child in counting(), 20),
                        m.run("journalctl", "-u", "vespra-guard", check=False).stdout[-3000:])
        self.assertEqual(m.sessions(), [line for line in m.sessions() if " guest " in f" {line} "])
        # Out of time: its processes are ended, though its shell ignores SIGTERM and SIGHUP.
        m.vespractl("grant", "child", "=0:00:02")
        self.assertTrue(wait_for(lambda: m.run("systemctl", "is-active", "log-on-child", check=False).stdout.strip()
                                 != "active", 60), m.run("journalctl", "-u", "vespra-guard", check=False).stdout[-3000:])
        self.assertTrue(wait_for(lambda: child not in counting(), 20), counting())
        self.assertEqual(m.run("systemctl", "is-active", "service-child", check=False).stdout.strip(), "active")
        self.assertIn("logged on without logind's record of it", m.run("journalctl", "-u", "vespra-guard").stdout)

    def test_a_child_who_stalls_logind_on_the_bus_is_counted_ended_and_powered_off(self):
        m = self.machine
        self.install()
        self.assertIn("the count follows logind's records", m.run("journalctl", "-u", "vespra-guard").stdout)
        # Its watchdog is fed (by the bus's answer, not logind's): with a short one, no restart comes.
        m.run("mkdir", "-p", "/etc/systemd/system/vespra-guard.service.d")
        m.run("sh", "-c", "printf '[Service]\\nWatchdogSec=5s\\n' > /etc/systemd/system/vespra-guard.service.d/short.conf")
        m.run("systemctl", "daemon-reload")
        m.run("systemctl", "restart", "vespra-guard")
        restarts = lambda: m.run("systemctl", "show", "-p", "NRestarts", "--value", "vespra-guard").stdout.strip()
        self.assertTrue(stays(restarts, 12, 40) and restarts() == "0",
                        m.run("journalctl", "-u", "vespra-guard", check=False).stdout[-2000:])
        for name in ("child", "guest"):
            m.run("useradd", "-m", name)
        m.vespractl("set", "child", "0:10")
        # The child's shell ignores the end's SIGTERM and SIGHUP; the guest is not listed: the machine's count.
        m.run("systemd-run", "--unit", "session-child", "-p", "PAMName=login", "-p", "User=child",
              "-E", "XDG_SESSION_TYPE=tty", "-E", "XDG_SESSION_CLASS=user",
              "sh", "-c", "trap '' TERM HUP; while :; do sleep 1; done")
        m.log_on("session-guest", "guest", "x11")
        counting = lambda: {row["account"] for row in json.loads(m.vespractl("status", "--json").stdout)
                            if row["counting"]}
        child = int(m.run("id", "-u", "child").stdout)
        self.assertTrue(wait_for(lambda: {child, "machine"} <= counting(), 20), counting())
        # The child takes control of its own session, writes lines of its own into its record and gives
        # it a type never counted, then the guard starts again: logind's own lines still count it.
        m.run("systemd-run", "--unit", "retype", "-p", "User=child", "/usr/bin/python3", "-c", RETYPE)
        self.assertTrue(wait_for(lambda: "\nUID=0\n" in m.run("sh", "-c", "cat /run/systemd/sessions/*[0-9]")
                                 .stdout, 20), m.run("journalctl", "-u", "retype", check=False).stdout)
        m.run("systemctl", "kill", "-s", "KILL", "vespra-guard")
        self.assertTrue(wait_for(lambda: m.run("systemctl", "is-active", "vespra-guard", check=False).stdout.strip()
                                 == "active" and child in counting(), 30), counting())
        # The child's program asks logind and never reads the answers, until the bus reads nothing more from logind.
        m.namespace.run("cp", str(Path(__file__).resolve().parents[1] / "program" / "floods.py"),
                        str(m.root / "opt" / "floods.py"))
        m.run("systemd-run", "--unit", "unread", "-p", "User=child", "/usr/bin/python3", "-c",
              "import sys; sys.path.insert(0, '/opt'); from floods import UNREAD; exec(UNREAD)",
              "unix:path=/run/dbus/system_bus_socket", "3", "40000", "org.freedesktop.login1", "/org/freedesktop/login1")
        self.assertTrue(wait_for(lambda: not m.logind_answers(), 60), "logind still answers")
        # Out of time, the child is ended all the same, by systemd itself.
        m.vespractl("grant", "child", "=0:00:02")
        self.assertTrue(wait_for(lambda: m.run("systemctl", "is-active", "session-child", check=False).stdout.strip()
                                 != "active", 60), m.run("journalctl", "-u", "vespra-guard", check=False).stdout[-3000:])
        self.assertFalse(m.logind_answers(), "logind answered again: the flood ended too soon to show anything")
        # And at zero the machine goes off.
        m.vespractl("grant", "machine", "=0:00:03")
        self.assertTrue(wait_for(lambda: not m.running(), 90), "the container did not power off")


if __name__ == "__main__":
    unittest.main()
