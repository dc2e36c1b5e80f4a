# SPDX-License-Identifier: GPL-3.0-or-later
"""The guard on Windows under wine: vespra-guard.exe installed by the
installer as a service into a fresh prefix, its store in ProgramData, the
window as its face on the named pipe, sessions fed through the guard's
sessions file, the power-off through a stand-in shutdown.exe, clients that
break the pipe's rules, a program that takes the pipe's name first, the
guard killed and started again, and the uninstall.

What wine cannot show (DACLs, failure actions, session-change controls, a
second user) is shown by the guard's own tests through its seams, or not at
all: see docs/windows.md.

    VESPRA_INSTALLER=... VESPRA_WINDOWS_TOOLS=<folder of shutdown_stand_in.exe, pipe_probe.exe,
    pipe_squatter.exe> python3 tests/run_case.py tests/windows/test_windows_guard.py
"""

import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "program"))
sys.path.insert(0, str(Path(__file__).resolve().parent))
from wine_windows import WineWindows  # noqa: E402
from harness import KEY, VirtualDisplay, seconds, stays, wait_for  # noqa: E402

INSTALLER = os.environ.get("VESPRA_INSTALLER", "")
TOOLS = os.environ.get("VESPRA_WINDOWS_TOOLS", "")
PROGRAM = "C:\\Program Files\\Vespra"
TEST = "C:\\vespra-test"
RUN_KEY = "HKLM\\SOFTWARE\\Microsoft\\windows\\CurrentVersion\\Run"
SERVICE_KEY = "HKLM\\System\\CurrentControlSet\\Services\\vespra-guard"
# Where a service is named to start in Safe Mode, and in Safe Mode with Networking.
SAFE_BOOT_KEYS = [f"HKLM\\System\\CurrentControlSet\\Control\\SafeBoot\\{mode}\\vespra-guard"
                  for mode in ("Minimal", "Network")]


@unittest.skipUnless(INSTALLER and TOOLS, "VESPRA_INSTALLER and VESPRA_WINDOWS_TOOLS name the built files")
class WindowsGuardTest(WineWindows, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = VirtualDisplay()
        cls.addClassCleanup(cls.display.stop)
        cls.prefix = Path(tempfile.mkdtemp(prefix="vespra-wine-guard-"))
        cls.addClassCleanup(shutil.rmtree, cls.prefix, ignore_errors=True)
        cls.env = dict(cls.display.env, WINEPREFIX=str(cls.prefix), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                       LC_ALL="C.UTF-8")
        cls.logs = cls.prefix.parent / (cls.prefix.name + "-logs")
        cls.logs.mkdir(exist_ok=True)
        cls.addClassCleanup(shutil.rmtree, cls.logs, ignore_errors=True)
        # The prefix made, and its first server gone; then one wineserver for the whole class, so
        # that the service lives between the tests' commands (and one services.exe runs).
        cls.wine("wineboot", "--init", timeout=300)
        subprocess.run(["wineserver", "-w"], env=cls.env, timeout=300)
        subprocess.run(["wineserver", "-p"], env=cls.env, check=True, timeout=60)
        cls.addClassCleanup(subprocess.run, ["wineserver", "-k"], env=cls.env, timeout=60)
        # The installer's command starts services.exe, and with it the guard: what they write
        # (the guard's log, with --verbose when the tests start it) goes to services.log.
        cls.services_log = cls.logs / "services.log"
        with open(cls.services_log, "ab") as log:
            subprocess.run(["wine", INSTALLER, "/S"], env=cls.env, stdout=log, stderr=log, timeout=600, check=True)
        cls.drive = cls.prefix / "drive_c"
        cls.data = cls.drive / "ProgramData" / "Vespra"
        cls.test = cls.drive / "vespra-test"
        cls.test.mkdir()
        for tool in ("shutdown_stand_in.exe", "pipe_probe.exe", "pipe_squatter.exe"):
            shutil.copy2(Path(TOOLS) / tool, cls.test / ("shutdown.exe" if tool.startswith("shutdown") else tool))

    @classmethod
    def wine(cls, *command, timeout=120, check=False):
        """A wine command, its output in files of its own: a process it starts may inherit them."""
        with tempfile.TemporaryFile(dir=cls.logs) as out, tempfile.TemporaryFile(dir=cls.logs) as err:
            result = subprocess.run(["wine", *command], env=cls.env, stdout=out, stderr=err, timeout=timeout)
            out.seek(0)
            text = out.read().decode("utf-8", "replace").replace("\r", "")
        if check and result.returncode != 0:
            raise AssertionError(f"{command}: exit {result.returncode}: {text}")
        return result.returncode, text

    def vespractl(self, *words, password):
        """vespractl.exe as the installer put it, the password on its standard input: (exit status, output)."""
        result = subprocess.run(["wine", f"{PROGRAM}\\vespractl.exe", *words], input=(password + "\n").encode(),
                                env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        return subprocess.CompletedProcess(result.args, result.returncode,
                                           result.stdout.decode("utf-8", "replace").replace("\r", ""))

    def log_tail(self):
        return self.services_log.read_bytes().decode("utf-8", "replace")[-3000:]

    def setUp(self):
        self.processes = []
        for name in ("shutdown-record.txt", "shutdown-fail", "shutdown-scheduled", "shutdown-release",
                     "squatter-received.txt", "squatter-ready.txt", "squatter-connections.txt"):
            (self.test / name).unlink(missing_ok=True)

    def tearDown(self):
        (self.test / "shutdown-release").write_text("")
        for process in self.processes:
            if process.poll() is None:
                process.kill()
            process.wait(30)

    # --- the guard through its pipe
    def probe(self, *arguments):
        # Now and then under wine a probe's output is lost altogether (seen on loaded runs: nothing
        # printed, not even "closed"). Each probe asks what it may ask twice, so it is run again, at
        # most twice, and what wine said of the lost run goes to the test's standard error for a look.
        for attempt in range(3):
            with tempfile.TemporaryFile(dir=self.logs) as out, tempfile.TemporaryFile(dir=self.logs) as err:
                try:
                    result = subprocess.run(["wine", f"{TEST}\\pipe_probe.exe", *arguments], env=self.env,
                                            stdout=out, stderr=err, timeout=60)
                except subprocess.TimeoutExpired:
                    return "no answer in a minute"
                out.seek(0)
                err.seek(0)
                text = out.read().decode("utf-8", "replace").replace("\r", "").strip()
                if text:
                    return text
                print(f"{self.id()} {arguments}: nothing printed, exit {result.returncode}, wine said:\n"
                      + err.read().decode("utf-8", "replace")[-2000:], file=sys.stderr, flush=True)
        return ""

    def call(self, name, *arguments):
        answer = self.probe("call", name, *arguments)
        self.assertTrue(answer.startswith("{"), answer + self.log_tail())
        return json.loads(answer)

    def properties(self):
        return self.call("Properties")["value"]

    def display_seconds(self):
        return seconds(self.properties()["Display"])

    def state(self):
        """The service's state, "RUNNING", "STOPPED", … or "NONE" (wine's sc writes to a console only)."""
        words = self.probe("service").split()
        return words[0] if words else ""

    def guard_pids(self):
        """The guard's processes in this prefix, as Linux sees them."""
        pids = []
        for entry in Path("/proc").iterdir():
            try:
                if b"vespra-guard.exe" not in (entry / "cmdline").read_bytes():
                    continue
                # Its program is mapped from this prefix (a service does not keep WINEPREFIX in its environment).
                if str(self.prefix).encode() in (entry / "maps").read_bytes():
                    pids.append(int(entry.name))
            except (OSError, ValueError):
                continue
        return pids

    def stop_guard(self):
        # A guard still starting (the installer's, when a test runs alone) accepts no stop yet.
        wait_for(lambda: self.state() != "START_PENDING", 120)
        self.wine("sc", "stop", "vespra-guard")
        self.assertTrue(wait_for(lambda: self.state() == "STOPPED" and not self.guard_pids(), 60),
                        self.state() + self.log_tail())

    def kill_guard(self):
        """Ended as a crash ends it: no last save. (Wine's service manager
        goes on calling it running until it is started again, which starts a new process.)"""
        pids = self.guard_pids()
        self.assertTrue(pids)
        for pid in pids:
            os.kill(pid, signal.SIGKILL)
        self.assertTrue(wait_for(lambda: not self.guard_pids(), 60))

    def start_guard(self, *arguments):
        self.wine("sc", "start", "vespra-guard", "--verbose", *arguments)
        self.assertTrue(wait_for(lambda: self.state() == "RUNNING", 120), self.state() + self.log_tail())
        self.assertTrue(wait_for(lambda: self.probe("call", "Properties").startswith("{"), 60), self.log_tail())

    def store_key(self):
        """The install's own key for the store, from vespra.ini (random for each install)."""
        text = (self.data / "vespra.ini").read_text(encoding="utf-8")
        found = re.search(r"^DbPassword=(\S+)", text, re.MULTILINE)
        return found.group(1) if found else KEY

    def set_settings(self, text):
        """The guard's settings for a test: these lines, after the install's own key and zone."""
        kept = [line for line in (self.data / "vespra.ini").read_text(encoding="utf-8").splitlines()
                if line.startswith(("DbPassword=", "TimeZone="))]
        (self.data / "vespra.ini").write_text("".join(line + "\n" for line in kept) + text)

    def sql(self, statements):
        result = subprocess.run(["sqlcipher", "-batch", str(self.data / "set.db")],
                                input=f".timeout 5000\nPRAGMA key='{self.store_key()}';\n{statements}\n",
                                capture_output=True,
                                text=True, timeout=30)
        self.assertEqual(result.stderr, "")
        return [line for line in result.stdout.splitlines() if line != "ok"]

    # --- the window
    def pause_through_window(self, at, password):
        self.click(at, 100, 320)
        self.display.xdotool("type", "--delay", "50", password)
        self.click(at, 206, 321)  # "取消关机"

    # --- the tests, in the order a family meets them
    def test_1_installed_as_an_automatic_service_with_its_store_in_program_data(self):
        _, config = self.wine("reg", "query", SERVICE_KEY)
        self.assertRegex(config, r"Start\s+REG_DWORD\s+0x2")  # automatic
        self.assertIn("vespra-guard.exe", config)
        self.assertTrue(wait_for(lambda: self.state() == "RUNNING", 120), self.state())
        self.assertTrue((self.data / "set.db").exists())
        # A key of its own, not the built-in one, and the zone the day follows from now on.
        settings = (self.data / "vespra.ini").read_text(encoding="utf-8")
        self.assertRegex(settings, r"(?m)^DbPassword=[0-9a-f]{32}\r?$")
        self.assertNotEqual(self.store_key(), KEY)
        self.assertRegex(settings, r"(?m)^TimeZone=\S.*$")
        self.assertFalse((self.drive / "Program Files" / "Vespra" / "set.db").exists())
        # Qt's folders are the program's own, not the folder above it that another account may make.
        self.assertIn("Prefix = .", (self.drive / "Program Files" / "Vespra" / "qt.conf").read_text())
        # vespractl.exe talks to the guard with Qt Core alone: no widget library is loaded for it.
        imports = subprocess.run(["x86_64-w64-mingw32-objdump", "-p",
                                  str(self.drive / "Program Files" / "Vespra" / "vespractl.exe")],
                                 capture_output=True, text=True, check=True, timeout=60).stdout
        libraries = re.findall(r"DLL Name: (\S+)", imports)
        self.assertIn("Qt6Core.dll", libraries)
        self.assertFalse({"Qt6Gui.dll", "Qt6Widgets.dll"} & set(libraries), libraries)
        _, run = self.wine("reg", "query", RUN_KEY, "/v", "Vespra")
        self.assertIn("vespra.exe", run)
        self.assertEqual(self.properties()["Allowance"], "60:00")
        # Any account may restart into Safe Mode: the guard starts there too.
        for key in SAFE_BOOT_KEYS:
            _, safe_boot = self.wine("reg", "query", key)
            self.assertRegex(safe_boot, r"REG_SZ\s+Service", key)

    def test_2_the_window_is_the_guards_face(self):
        process, at = self.start_window(f"{PROGRAM}\\vespra.exe", 90)
        self.assertTrue(wait_for(lambda: self.properties()["Counting"], 30))
        # The window ends; the guard counts on.
        process.kill()
        process.wait(30)
        before = self.display_seconds()
        self.assertTrue(wait_for(lambda: self.display_seconds() < before, 30))
        # The guard checks every password: a wrong one pauses nothing, a save with it is refused in the dialog's words.
        self.assertEqual(self.call("Pause", "1234")["value"], False)
        self.assertEqual(self.call("SaveSettings", "1111", "45:00", "", "")["value"], "密码错了，再试试！")
        self.assertEqual(self.properties()["Allowance"], "60:00")
        # The right one, typed into the window, pauses the guard's count.
        _, at = self.start_window(f"{PROGRAM}\\vespra.exe", 90)
        self.pause_through_window(at, "480759")
        self.assertTrue(wait_for(lambda: not self.properties()["Counting"], 30))
        self.assertTrue(stays(lambda: self.properties()["Display"], 3, 20))
        self.call("Start")
        self.assertTrue(wait_for(lambda: self.properties()["Counting"], 30))

    def test_3_clients_that_break_the_rules_end_only_their_own_connection(self):
        self.assertEqual(self.probe("oversize"), "closed")
        self.assertEqual(self.probe("malformed"), "closed")
        # Half a message, and the connection held: the guard answers others and keeps its pace.
        holder = subprocess.Popen(["wine", f"{TEST}\\pipe_probe.exe", "half", "30"], env=self.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(holder)
        before = self.display_seconds()
        self.assertTrue(wait_for(lambda: self.display_seconds() <= before - 3, 30))
        self.assertEqual(self.call("CheckPassword", "480759")["value"], True)

    def test_3_the_administrators_own_window_is_lent_nothing_and_asks_nothing(self):
        # The pipe's old way to a yes, a token the elevated helper redeemed for whichever connection
        # held it (a child's program could), is gone: a connection that asks for one ends.
        self.assertEqual(self.probe("call", "GrantToken"), "closed")
        # "管理员验证…" starts vespra.exe --administrator elevated: the family dialog over its own
        # connection, the parent's in every call (under wine every process is an elevated
        # administrator's; UAC's prompt and a standard account's refusal are not shown here).
        # A child's account may make folders beside the program's: a Qt prefix planted above it (an
        # empty lib\libQt6Core.a) and a style plugin there are never loaded into the elevated window.
        above = self.drive / "Program Files"
        planted = [above / "lib" / "libQt6Core.a", above / "plugins" / "styles" / "qstray.dll"]
        for path in planted:
            path.parent.mkdir(parents=True, exist_ok=True)
            self.addCleanup(path.unlink, missing_ok=True)
        planted[0].write_bytes(b"")
        shutil.copy2(Path(TOOLS) / "stray_style_plugin.dll", planted[1])
        loaded = self.test / "stray-plugin-loaded.txt"
        loaded.unlink(missing_ok=True)
        helper = subprocess.Popen(["wine", f"{PROGRAM}\\vespra.exe", "--administrator"], env=self.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(helper)
        self.assertIsNotNone(wait_for(lambda: self.window(r"^Family \(administrator\)$"), 90), "no window")
        self.assertIsNone(helper.poll())
        self.assertFalse(loaded.exists(), "the planted plugin was loaded")
        helper.kill()
        helper.wait(30)

    def test_4_sessions_from_the_seam_start_and_stop_the_count(self):
        sessions = self.test / "sessions.txt"
        sessions.write_text("")
        self.stop_guard()
        self.start_guard("--sessions-file", f"{TEST}\\sessions.txt")
        self.assertFalse(self.properties()["Counting"])
        self.assertTrue(stays(lambda: self.properties()["Display"], 3, 20))
        # A log-on (session 1 of a child), told by the session-change control.
        sessions.write_text("1 child\n2 child rdp\n")
        self.assertEqual(self.probe("control", "128"), "sent")
        self.assertTrue(wait_for(lambda: self.properties()["Counting"], 30))
        before = self.display_seconds()
        self.assertTrue(wait_for(lambda: self.display_seconds() < before, 30))
        # Through Remote Desktop alone the child is still on: the count goes on.
        sessions.write_text("2 child rdp\n")
        self.assertEqual(self.probe("control", "128"), "sent")
        before = self.display_seconds()
        self.assertTrue(wait_for(lambda: self.display_seconds() < before - 2, 30))
        self.assertTrue(self.properties()["Counting"])
        # The last log-off: the count stops, and stays stopped.
        sessions.write_text("")
        self.assertEqual(self.probe("control", "128"), "sent")
        self.assertTrue(wait_for(lambda: not self.properties()["Counting"], 30))
        self.assertTrue(stays(lambda: self.properties()["Display"], 3, 20))
        self.stop_guard()
        self.start_guard()

    def test_5_a_restart_charges_a_session_still_on_what_no_guard_counted(self):
        # A session on for ten minutes, its log-on time as WTS tells it.
        sessions = self.test / "sessions.txt"
        sessions.write_text(f"1 child since={int(time.time() * 1000) - 600_000}\n")
        self.stop_guard()
        self.start_guard("--sessions-file", f"{TEST}\\sessions.txt")
        self.assertTrue(wait_for(lambda: self.properties()["Counting"], 30), self.log_tail())
        first_asked = time.monotonic()
        first = self.display_seconds()
        first_answered = time.monotonic()
        # Killed as a crash ends it, its count saved up to half a minute before.
        self.kill_guard()
        # NTFS may stamp the store's files when the killed guard's handles close, later than the
        # count they hold: the restart goes by the guard's own record of its last write.
        later = time.time() + 120
        for name in ("set.db", "set.db-wal"):
            if (self.data / name).exists():
                os.utime(self.data / name, (later, later))
        time.sleep(3)  # down for a while, as a guard the service manager restarts after its delay
        self.start_guard("--sessions-file", f"{TEST}\\sessions.txt")

        def caught_up():
            asked = time.monotonic()
            return first - self.display_seconds() >= (asked - first_answered) - 2

        self.assertTrue(wait_for(caught_up, 30), self.log_tail())
        self.assertLessEqual(first - self.display_seconds(), (time.monotonic() - first_asked) + 2)
        sessions.write_text("")
        self.stop_guard()
        self.start_guard()

    def test_5_killed_and_started_again_gives_no_time_back(self):
        before = self.display_seconds()
        self.kill_guard()
        self.start_guard()
        self.assertLessEqual(self.display_seconds(), before)

    def test_6_a_program_holding_the_pipes_name_is_sent_no_password(self):
        self.stop_guard()
        squatter = subprocess.Popen(["wine", f"{TEST}\\pipe_squatter.exe"], env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        self.processes.append(squatter)
        self.assertTrue(wait_for((self.test / "squatter-ready.txt").exists, 60))
        _, at = self.start_window(f"{PROGRAM}\\vespra.exe", 90)
        self.pause_through_window(at, "480759")
        # The window connects, finds the pipe's server is not the service, and leaves; it looks
        # again every 2 s. Whatever it did, the pipe's holder was told nothing at all.
        connections = self.test / "squatter-connections.txt"
        self.assertTrue(wait_for(lambda: connections.exists() and connections.read_text().count("connected") >= 3, 60))
        self.assertFalse((self.test / "squatter-received.txt").exists())
        squatter.kill()
        squatter.wait(30)
        self.start_guard()

    def test_6_hundreds_of_connections_held_open_keep_no_one_out(self):
        """A program of the child's account holding the pipe's instances: those that send nothing are
        dropped after a few seconds, and an account's oldest go when it holds too many."""
        for mode, count in (("idle", 300), ("spoken", 60)):
            with self.subTest(mode=mode):
                before = self.display_seconds()
                holder = subprocess.Popen(["wine", f"{TEST}\\pipe_probe.exe", mode, str(count), "120"], env=self.env,
                                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
                self.processes.append(holder)
                self.assertTrue(holder.stdout.readline().startswith("holding"))
                # Another client of the same account (wine has one) connects and is answered.
                self.assertTrue(wait_for(lambda: self.probe("call", "Properties").startswith("{"), 60),
                                self.log_tail())
                self.assertLessEqual(self.display_seconds(), before)
                holder.kill()
                holder.wait(30)
        # Silent connections count against their account's share as soon as they connect (the account of
        # their process's token), not only once they speak: of 300 held by one program, the guard keeps 16
        # open before any has sent a byte. (Wine has one account, so that a child's share keeps another
        # account's window in is a real Windows' to show; the guard's decision is shown here.)
        kept = self.probe("share", "300")
        self.assertTrue(kept.startswith("open "), kept + self.log_tail())
        self.assertLessEqual(int(kept.split()[1]), 16, kept)

    def test_6_the_pipes_name_taken_first_stops_neither_the_count_nor_the_power_off(self):
        self.stop_guard()
        today = self.sql("select 日期 from 设置;")[0]
        self.sql(f"update 设置 set 日期='{today}', 剩余时间='00:03';")
        self.set_settings(f"ShutdownCommand='{TEST}\\shutdown.exe' -s -t 0\n")
        record = self.test / "shutdown-record.txt"
        squatter = subprocess.Popen(["wine", f"{TEST}\\pipe_squatter.exe"], env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        self.processes.append(squatter)
        self.assertTrue(wait_for((self.test / "squatter-ready.txt").exists, 60))
        self.wine("sc", "start", "vespra-guard", "--verbose")
        # The guard runs without its pipe and powers off at 00:00 all the same (what it logs of the
        # holder goes to the service's own log, which wine's service manager keeps nowhere).
        self.assertTrue(wait_for(record.exists, 60), self.state())
        # The name free again: the guard takes it, and answers there.
        squatter.kill()
        squatter.wait(30)
        self.assertTrue(wait_for(lambda: self.probe("call", "Properties").startswith("{"), 60), self.log_tail())
        self.assertEqual(self.properties()["Display"], "00:00")
        self.stop_guard()

    def test_7_used_up_starts_shutdown_exe_hidden_and_again_after_a_failure(self):
        self.stop_guard()
        today = self.sql("select 日期 from 设置;")[0]
        self.sql(f"update 设置 set 日期='{today}', 剩余时间='00:03';")
        self.set_settings(f"ShutdownCommand='{TEST}\\shutdown.exe' -s -t 0\n")
        (self.test / "shutdown-fail").write_text("")
        record = self.test / "shutdown-record.txt"
        self.start_guard()
        self.assertTrue(wait_for(record.exists, 60))
        text = record.read_bytes().decode("utf-16-le")
        self.assertIn(" -s -t 0", text)
        self.assertIn("hidden", text)
        self.assertEqual(self.properties()["Display"], "00:00")
        # It failed: tried again after ten seconds.
        record.rename(self.test / "shutdown-record-first.txt")
        self.assertTrue(wait_for(record.exists, 60))
        # A shutdown the child scheduled first (shutdown /s /t 315360000) is aborted, and the guard's goes through.
        (self.test / "shutdown-fail").unlink()
        (self.test / "shutdown-scheduled").write_text("")
        record.unlink()
        self.assertTrue(wait_for(record.exists, 60), self.log_tail())
        self.assertFalse((self.test / "shutdown-scheduled").exists())

    def test_8_a_family_counts_by_account_through_the_session_seam(self):
        """A parent P (RID 1000), children A (1001) and B (1002): A's time ends while P is on, and
        only A's session is logged off; B's locked session is not counted; A alone out of time
        powers off."""
        self.stop_guard()
        # Every call below checks the password anew (each probe is a connection of its own): a budget
        # this test does not spend.
        self.set_settings(f"ShutdownCommand='{TEST}\\shutdown.exe' -s -t 0\n"
                                              "CheckBurst=100000\nChecksPerDay=100000\n")
        record, logoffs = self.test / "shutdown-record.txt", self.test / "family.txt.logoff"
        for stale in (record, self.test / "shutdown-fail", logoffs):
            stale.unlink(missing_ok=True)
        sessions = self.test / "family.txt"
        sessions.write_text("")
        self.start_guard("--sessions-file", f"{TEST}\\family.txt")
        for account, kind, allowance in (("1000", "exempt", ""), ("1001", "limited", "0:05"),
                                         ("1002", "limited", "60:00")):
            self.assertEqual(self.call("SetAccount", "480759", "#" + account, kind, allowance, "")["value"], "")
        # The parent's list: the machine's row first, then each account.
        rows = self.call("Accounts", "480759")["value"]
        self.assertEqual(rows[0]["account"], 4294967295)
        accounts = {row["account"]: row for row in rows}
        self.assertEqual([accounts[a]["kind"] for a in (1000, 1001, 1002)], ["exempt", "limited", "limited"])

        def relist(text):
            sessions.write_text(text)
            self.assertEqual(self.probe("control", "128"), "sent")

        def row(account):
            answer = self.call("Accounts", "480759")
            self.assertIn("value", answer, answer)
            return {r["account"]: r for r in answer["value"]}[account]

        # vespractl.exe, installed beside the window, on the same pipe: extra time for B, today only.
        granted = self.vespractl("--ask-password", "grant", "1002", "0:05", password="480759")
        self.assertEqual(granted.returncode, 0, granted.stdout)
        self.assertEqual(row(1002)["extra"], 300)
        refused = self.vespractl("--ask-password", "grant", "1002", "0:05", password="111111")
        self.assertEqual(refused.returncode, 1, refused.stdout)
        self.assertIn("Wrong PIN, try again!", refused.stdout)  # the guard's refusal in the user's language
        status = self.vespractl("--ask-password", "status", password="480759")
        self.assertEqual(status.returncode, 0, status.stdout)
        self.assertIn("machine", status.stdout)
        self.assertIn("1002", status.stdout)
        relist("1 pat rid=1000\n2 ann rid=1001\n3 ben rid=1002 locked\n")
        self.assertTrue(wait_for(lambda: logoffs.exists() and "2" in logoffs.read_text().split(), 60),
                        self.log_tail())
        self.assertEqual(set(logoffs.read_text().split()), {"2"})
        self.assertFalse(record.exists())
        # B's session is locked: not counted (its use holds still for seconds on end; the parent's
        # use, which once showed the guard's ticks, is no longer kept: a parent is never counted).
        # B's time left is the lesser of its 65 minutes and the time to midnight: its use is compared.
        self.assertTrue(stays(lambda: (row(1002)["counting"], row(1002)["used"]), 3, 30))
        ben = row(1002)
        self.assertEqual((ben["counting"], ben["used"]), (False, 0))
        self.assertLessEqual(ben["left"], 3600 + 300)
        self.assertEqual(row(1000)["used"], 0)
        relist("1 pat rid=1000\n2 ann rid=1001\n3 ben rid=1002\n")
        self.assertTrue(wait_for(lambda: row(1002)["counting"] and row(1002)["used"] > 0, 30))
        # A alone, out of time: the power-off.
        relist("2 ann rid=1001\n")
        self.assertTrue(wait_for(record.exists, 60), self.log_tail())
        self.assertIn(" -s -t 0", record.read_bytes().decode("utf-16-le"))
        self.stop_guard()
        self.set_settings("")
        self.start_guard()

    def test_8_settings_gone_after_a_start_count_on_and_power_off_at_zero(self):
        # A start that knew its settings: their power-off command and the store's allowance are kept.
        self.stop_guard()
        self.set_settings(f"ShutdownCommand='{TEST}\\shutdown.exe' -s -t 0\n")
        self.start_guard()
        allowance = self.properties()["Allowance"]
        self.stop_guard()
        saved = self.test / "vespra.ini.saved"
        (self.data / "vespra.ini").rename(saved)
        try:
            # vespra.ini gone: no stop, no store on the default key, no count from nothing.
            self.start_guard()
            shown = self.properties()
            self.assertTrue(any("计时服务的设置或存储无法使用" in report for report in shown["Reports"]), shown)
            self.assertEqual(shown["Allowance"], allowance)
            self.assertTrue(shown["Counting"], shown)
            # Killed and started again: the repair store's count goes on, and at zero the machine goes off.
            self.stop_guard()
            key = (self.data / "repair.key").read_text().strip()
            result = subprocess.run(["sqlcipher", "-batch", str(self.data / "repair.db")],
                                    input=f".timeout 5000\nPRAGMA key='{key}';\nselect 日期 from 设置;\n",
                                    capture_output=True, text=True, timeout=30)
            today = [line for line in result.stdout.splitlines() if line != "ok"][0]
            subprocess.run(["sqlcipher", "-batch", str(self.data / "repair.db")],
                           input=f".timeout 5000\nPRAGMA key='{key}';\nupdate 设置 set 日期='{today}', "
                                 "剩余时间='00:03';\n", capture_output=True, text=True, timeout=30, check=True)
            record = self.test / "shutdown-record.txt"
            self.start_guard()
            self.assertTrue(wait_for(record.exists, 60), self.log_tail())
            self.assertIn(" -s -t 0", record.read_bytes().decode("utf-16-le"))
        finally:
            self.stop_guard()
            saved.rename(self.data / "vespra.ini")
        # Repaired: the usual store again, the repair one gone.
        self.start_guard()
        self.assertFalse((self.data / "repair.db").exists())
        self.assertEqual(self.properties()["Allowance"], allowance)

    def test_9_an_upgrade_keeps_the_store_and_its_key(self):
        key = self.store_key()
        self.assertEqual(self.call("SaveSettings", "480759", "50:00", "", "")["value"], "")
        # The same installer again, silently: the guard stops, its folder is checked, its store kept.
        with open(self.services_log, "ab") as log:
            subprocess.run(["wine", INSTALLER, "/S"], env=self.env, stdout=log, stderr=log, timeout=600, check=True)
        self.assertTrue(wait_for(lambda: self.state() == "RUNNING", 120), self.state() + self.log_tail())
        self.assertTrue(wait_for(lambda: self.probe("call", "Properties").startswith("{"), 60), self.log_tail())
        self.assertEqual(self.store_key(), key)
        self.assertEqual(self.properties()["Allowance"], "50:00")
        self.assertEqual(sorted(path.name for path in self.data.glob("*.refused-*")), [])

    def upgrade(self, options="", refused=False):
        """The same installer again, silently, its options as a parent types them after "/S" in a
        command prompt (quotes and all): done (or, refused, not done) once the guard answers again."""
        program = "Z:" + str(Path(INSTALLER).resolve()).replace("/", "\\")
        (self.test / "upgrade.bat").write_text(f'"{program}" /S {options}\r\nexit /b %ERRORLEVEL%\r\n')
        with open(self.services_log, "ab") as log:
            status = subprocess.run(["wine", "cmd", "/c", f"{TEST}\\upgrade.bat"], env=self.env, stdout=log,
                                    stderr=log, timeout=600).returncode
            # The installer ends with 0, 1 (cancelled) or 2 (refused, with its message): anything
            # else is wine failing to start it (127, once in a CI run), which a parent would meet
            # by running it again.
            if status not in (0, 1, 2):
                print(f"\nthe installer did not start (exit {status}): started again", file=sys.stderr)
                status = subprocess.run(["wine", "cmd", "/c", f"{TEST}\\upgrade.bat"], env=self.env, stdout=log,
                                        stderr=log, timeout=600).returncode
        self.assertTrue(wait_for(lambda: self.state() == "RUNNING", 120), self.state() + self.log_tail())
        self.assertTrue(wait_for(lambda: self.probe("call", "Properties").startswith("{"), 60), self.log_tail())
        self.assertEqual(status != 0, refused, f"{options}: exit {status}\n{self.log_tail()}")

    def zones(self):
        """vespra.ini's TimeZone lines, and the zone the parent's list shows on the machine's row."""
        lines = re.findall(r"(?m)^TimeZone=(.*?)\r?$", (self.data / "vespra.ini").read_text(encoding="utf-8"))
        return lines, self.call("Accounts", "480759")["value"][0].get("zone")

    def test_9_an_upgrade_keeps_the_zone_chosen_and_never_takes_the_systems(self):
        # An install from before the zone was kept: the upgrade adds none of the system's (which a
        # child's account may have set first), and every window says that none was chosen.
        self.stop_guard()
        # Each call below checks the password anew: a budget this test does not spend.
        self.set_settings("CheckBurst=100000\nChecksPerDay=100000\n")
        (self.data / "vespra.ini").write_text(re.sub(r"(?m)^TimeZone=.*\n", "",
                                                     (self.data / "vespra.ini").read_text(encoding="utf-8")))
        self.start_guard()
        self.upgrade()
        self.assertEqual(self.zones(), ([], None))
        self.assertTrue(any("没有选定计时所用的时区" in report for report in self.properties()["Reports"]))
        # A zone this computer does not know: refused, nothing changed, the guard running again.
        self.upgrade('/ZONE="Atlantis Standard Time"', refused=True)
        self.assertEqual(self.zones(), ([], None))
        # The parent's choice (the installer's page, or /ZONE=): kept once, shown, and followed.
        self.upgrade('/ZONE="Tokyo Standard Time"')
        self.assertEqual(self.zones(), (["Tokyo Standard Time"], "Tokyo Standard Time"))
        reports = self.properties()["Reports"]
        self.assertFalse(any("没有选定计时所用的时区" in report for report in reports), reports)
        # Upgraded again with no zone given: the one chosen stays.
        self.upgrade()
        self.assertEqual(self.zones(), (["Tokyo Standard Time"], "Tokyo Standard Time"))

    def test_9_uninstall_removes_the_service_and_keeps_the_store(self):
        self.wine(f"{PROGRAM}\\uninstall.exe", "/S", f"_?={PROGRAM}", timeout=300)
        self.assertTrue(wait_for(lambda: self.state() == "NONE", 60), self.state())
        self.assertTrue((self.data / "set.db").exists())
        for key in SAFE_BOOT_KEYS:
            self.assertNotEqual(self.wine("reg", "query", key, check=False)[0], 0, key)


if __name__ == "__main__":
    unittest.main()
