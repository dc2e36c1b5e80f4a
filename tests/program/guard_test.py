# SPDX-License-Identifier: GPL-3.0-or-later
"""The guard counts out of an ordinary account's reach: it follows logind's
log-ons, powers off through logind once, checks every password itself at a
limited pace, and every window only shows what it counts."""

import os
import re
import subprocess
import time
from pathlib import Path

from guard_harness import KEY, NOBODY, GuardOnStoreTestCase, wait_for
from harness import seconds
from test_command_line import VERSION

WRONG_CHECKS_SCRIPT = """
import dbus, sys
bus = dbus.bus.BusConnection(sys.argv[1])
guard = dbus.Interface(bus.get_object("org.vespra.Guard", "/org/vespra/Guard"), "org.vespra.Guard")
answered = refused = 0
for i in range(40):
    try:
        guard.CheckPassword("%06d" % i)
        answered += 1
    except dbus.exceptions.DBusException as error:
        assert error.get_dbus_name() == "org.vespra.Guard.Error.TooManyChecks", error.get_dbus_name()
        refused += 1
print(answered, refused)
"""



class GuardTest(GuardOnStoreTestCase):
    def test_a_log_on_counts_from_the_allowance_and_the_window_follows(self):
        self.install.set_row(date="1 Jan 2000", set_time="45:00", remaining="03:00")
        guard = self.start_guard()
        self.assertFalse(guard.get("Counting"))  # no one logged on: no count, the row untouched
        self.assertEqual(self.install.row()[0], "1 Jan 2000")
        self.logind.log_on("c1", 1000)
        self.counting(guard, seconds("45:00"))
        self.assertNotEqual(self.install.row()[0], "1 Jan 2000")
        self.assertTrue(wait_for(lambda: str(guard.get("TrayHint")) == "距离关机还有：" + str(guard.get("Display")), 5))

        window = self.start_window()
        at = window.window()
        self.assertIsNotNone(at, window.stderr())
        # The window's display changes with the guard's count, though the window counts nothing itself.
        first = wait_for(lambda: window.display_pixels(at), 5)
        self.assertTrue(wait_for(lambda: window.display_pixels(at) != first, 10))

        # The ordinary account can neither read nor write the store or the settings file.
        for path in (self.install.store, self.install.folder / "vespra.ini"):
            self.assertEqual(path.stat().st_mode & 0o077, 0, path)
            for test in ("-r", "-w"):
                self.assertNotEqual(self.as_nobody("test", test, str(path)).returncode, 0, (test, path))
        # Nor can it take the guard's name.
        taken = self.as_nobody("/usr/bin/python3", "-c",
                               "import dbus, sys; print(dbus.bus.BusConnection(sys.argv[1])"
                               ".request_name('org.vespra.Guard'))", self.bus.address)
        self.assertIn("AccessDenied", taken.stderr)

    def test_only_a_verbose_guard_logs_what_it_does(self):
        self.install.set_row(date=self.guard_today(), remaining="30:00")
        self.logind.log_on("c1", 1000)
        for arguments, logged in (((), False), (("--verbose",), True)):
            with self.subTest(arguments=arguments):
                before = len(self.install.folder.joinpath("guard.log").read_text())
                guard = self.start_guard(arguments=arguments)
                self.counting(guard, seconds("30:00"))
                self.assertFalse(guard.methods.CheckPassword("1"))
                lines = guard.stderr()[before:].splitlines()
                # Its start, always; then one line each, named by the program, as the journal shows them.
                self.assertIn(f"vespra-guard: version {VERSION} started on the store {self.install.store}", lines)
                for line in ("vespra-guard: session c1 is counted",
                             "vespra-guard: a password check of account 0 did not match"):
                    self.assertEqual(line in lines, logged, lines)
                guard.stop()
                self.guards.remove(guard)

    def test_the_window_killed_and_hidden_the_count_goes_on_and_logind_powers_off_once(self):
        today = self.guard_today()
        self.install.set_row(date=today, remaining="00:04")
        before = len(self.logind.power_offs())
        guard = self.start_guard()
        self.logind.log_on("c1", 1000)
        window = self.start_window()
        self.assertIsNotNone(window.window(), window.stderr())
        window.kill()
        # The child overrides the window's autostart entry in its home: nothing the guard does depends on it.
        autostart = window.home / ".config" / "autostart"
        autostart.mkdir(parents=True)
        (autostart / "vespra.desktop").write_text("[Desktop Entry]\nType=Application\nHidden=true\n")
        self.assertTrue(wait_for(lambda: len(self.logind.power_offs()) > before, 20), guard.stderr())
        # The tick stops with the shutdown: once it has, no second PowerOff can come.
        self.assertTrue(wait_for(lambda: not guard.get("Counting"), 5))
        self.assertEqual(len(self.logind.power_offs()) - before, 1)
        self.assertEqual(self.install.remaining(), "00:00")
        self.assertEqual(str(guard.get("Display")), "00:00")

    def test_pause_start_and_save_through_the_window(self):
        today = self.guard_today()
        self.install.set_row(date=today, remaining="30:00")
        guard = self.start_guard()
        self.logind.log_on("c1", 1000)
        self.counting(guard, seconds("30:00"))
        window = self.start_window()
        at = window.window()
        self.assertIsNotNone(at, window.stderr())
        _, x, y = at
        # A wrong password: refused with the message, the count goes on.
        self.display.xdotool("mousemove", str(x + 1 + 100), str(y + 1 + 321), "click", "1")
        self.display.xdotool("type", "--delay", "30", "1234")
        self.display.xdotool("key", "Return")
        refusal = window.window("^错误$", timeout=10)
        self.assertIsNotNone(refusal, window.stderr())
        self.display.xdotool("windowfocus", "--sync", refusal[0])
        self.display.xdotool("key", "Return")
        self.assertTrue(wait_for(lambda: not window.window("^错误$", timeout=0.2), 10))
        self.assertTrue(guard.get("Counting"))
        # The right one pauses the guard's count.
        self.display.xdotool("windowfocus", "--sync", at[0])
        self.display.xdotool("mousemove", str(x + 1 + 100), str(y + 1 + 321), "click", "1")
        self.display.xdotool("type", "--delay", "30", "480759")
        self.display.xdotool("key", "Return")
        self.assertTrue(wait_for(lambda: not guard.get("Counting"), 10), window.stderr())
        self.assertEqual(str(guard.get("TrayHint")), "钟卫已暂停")
        # "开始倒计时" resumes it, no password asked.
        self.display.xdotool("mousemove", str(x + 1 + 142), str(y + 1 + 156), "click", "1")
        self.assertTrue(wait_for(lambda: guard.get("Counting"), 10))
        # The settings dialog: unlocked by the guard's check, saved by the guard.
        self.display.xdotool("mousemove", str(x + 1 + 16), str(y + 1 + 16), "click", "1")
        dialog = window.window("^设置$", timeout=10)
        self.assertIsNotNone(dialog, window.stderr())
        self.display.xdotool("type", "--delay", "30", "480759")
        self.display.xdotool("key", "Tab")
        self.display.xdotool("type", "--delay", "30", "2500")
        _, dx, dy = dialog
        self.display.xdotool("mousemove", str(dx + 139), str(dy + 311), "click", "1")
        self.assertTrue(wait_for(lambda: self.install.row()[1] == "25:00", 10), window.stderr())
        self.assertTrue(wait_for(lambda: seconds(str(guard.get("Display"))) < seconds("25:00"), 5))
        self.assertEqual(str(guard.get("Allowance")), "25:00")

    def test_checks_are_validated_and_a_script_of_wrong_ones_is_slowed(self):
        today = self.guard_today()
        self.install.set_row(date=today, remaining="30:00")
        guard = self.start_guard()
        self.logind.log_on("c1", 1000)
        self.counting(guard, seconds("30:00"))
        row = self.install.row()
        for method, args, error in [("CheckPassword", ["12a"], "InvalidArgument"),
                                    ("Pause", ["9" * 65], "InvalidArgument"),
                                    ("SaveSettings", ["480759", "99:99x", "", ""], "InvalidArgument"),
                                    ("SaveSettings", ["480759", "ab:cd", "", ""], "InvalidArgument")]:
            with self.subTest(method=method, args=args):
                self.assertIn("org.vespra.Guard.Error." + error, self.call_as_nobody(method, *args))
        # The rules hold for a caller that never opened the dialog: wrong password, too small, differing.
        self.assertIn("密码错了", self.call_as_nobody("SaveSettings", "111111", "50:00", "", ""))
        self.assertIn("20:00", self.call_as_nobody("SaveSettings", "480759", "19:59", "", ""))
        self.assertIn("两次", self.call_as_nobody("SaveSettings", "480759", "50:00", "1", "2"))
        self.assertEqual(self.install.row()[1:4:2], row[1:4:2])

        out = self.as_nobody("/usr/bin/python3", "-c", WRONG_CHECKS_SCRIPT, self.bus.address)
        self.assertEqual(out.returncode, 0, out.stderr)
        answered, refused = map(int, out.stdout.split())
        self.assertLessEqual(answered, 20 + 2)
        self.assertGreaterEqual(refused, 40 - 22)
        # root is not held back, and the parent on the limited account gets in once the pace allows.
        self.assertTrue(guard.methods.CheckPassword("480759"))
        self.assertTrue(wait_for(lambda: self.call_as_nobody("CheckPassword", "480759") == "dbus.Boolean(True)", 15))

    def test_two_sessions_share_one_count_and_the_last_log_out_stops_it(self):
        today = self.guard_today()
        self.install.set_row(date=today, set_time="45:00", remaining="30:00")
        guard = self.start_guard()
        self.logind.log_on("c1", 1000)
        self.logind.log_on("c2", 1001)
        self.counting(guard, seconds("30:00"))
        start, started = seconds(str(guard.get("Display"))), time.monotonic()
        self.assertTrue(wait_for(lambda: seconds(str(guard.get("Display"))) <= start - 5, 15))
        # One count for both: never faster than one second a second.
        self.assertLessEqual(start - seconds(str(guard.get("Display"))), time.monotonic() - started + 1)
        self.logind.log_out("c1")
        left = seconds(str(guard.get("Display")))
        self.assertTrue(wait_for(lambda: seconds(str(guard.get("Display"))) < left, 5))
        self.logind.log_out("c2")
        self.assertTrue(wait_for(lambda: not guard.get("Counting"), 5))
        self.assertEqual(self.install.remaining(), str(guard.get("Display")))
        # The next log-on on a new day gives the allowance back. (The store, held by the running
        # guard, is made yesterday's while the guard is stopped.)
        self.assertEqual(guard.stop(), 0, guard.stderr())
        self.install.set_row(date="1 Jan 2000")
        guard = self.start_guard()
        self.logind.log_on("c3", 1000)
        self.assertTrue(wait_for(lambda: str(guard.get("Display")) in ("45:00", "44:59", "44:58"), 10))
        self.assertEqual(self.install.row()[0], today)

    def test_the_store_is_held_while_the_guard_runs_and_the_store_tool_says_so(self):
        today = self.guard_today()
        self.install.set_row(date=today, remaining="30:00")
        guard = self.start_guard()
        self.logind.log_on("c1", 1000)
        self.counting(guard, seconds("30:00") - 2)
        # Even root's own tools cannot write the store under the running guard, and the journal's
        # index is the guard's memory, not a file beside the store.
        held = subprocess.run(["sqlcipher", "-batch", str(self.install.store)], capture_output=True, text=True,
                              input=f"PRAGMA key='{KEY}';\nupdate 设置 set 剩余时间='99:00';\n", timeout=30)
        self.assertIn("locked", held.stdout + held.stderr)
        self.assertFalse(Path(f"{self.install.store}-shm").exists())
        made = subprocess.run([str(self.install.folder / "vespra-setup"), "--force", str(self.install.folder)],
                              capture_output=True, text=True, timeout=30)
        self.assertEqual(made.returncode, 1, made.stdout)
        self.assertIn("systemctl stop vespra-guard", made.stderr)
        self.assertEqual(guard.stop(), 0, guard.stderr())
        # Stopped, the guard let go: the row is its last count, and the tool may replace the store.
        self.assertLess(seconds(self.install.remaining()), seconds("30:00"))
        made = subprocess.run([str(self.install.folder / "vespra-setup"), "--force", str(self.install.folder)],
                              capture_output=True, text=True, timeout=30)
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertEqual(self.install.row()[1:3], ["60:00", "60:00"])

    def test_the_guard_killed_and_started_again_gives_no_time_back(self):
        today = self.guard_today()
        self.install.set_row(date=today, remaining="30:00")
        guard = self.start_guard()
        self.logind.log_on("c1", 1000)
        self.counting(guard, seconds("30:00") - 2)
        window = self.start_window()
        at = window.window()
        self.assertIsNotNone(at, window.stderr())
        # The guard writes its count once in 30 s: the store may be behind what it showed.
        shown = seconds(str(guard.get("Display")))
        guard.kill()
        stored = seconds(self.install.remaining())
        self.assertGreaterEqual(stored, shown)
        again = self.start_guard()  # systemd's Restart=always
        # The session is still there: a start-up on the same day, counting on from the stored
        # time less the seconds since the store's last write, which the killed guard counted.
        self.counting(again, stored)
        self.assertLessEqual(seconds(str(again.get("Display"))), shown + 1)
        # The window noticed the new guard by itself and follows it.
        first = window.display_pixels(at)
        self.assertTrue(wait_for(lambda: window.display_pixels(at) != first, 10), window.stderr())
        self.assertTrue(window.process.poll() is None)

    @staticmethod
    def traced(pid):
        """Whether every thread of the process has a tracer."""
        tasks = list(Path(f"/proc/{pid}/task").iterdir())
        return bool(tasks) and all(re.search(r"(?m)^TracerPid:\s*[1-9]", (task / "status").read_text())
                                   for task in tasks)

    def test_a_stop_saves_the_count_into_the_store_before_it_ends(self):
        """systemctl stop (SIGTERM): the count stops and its last save is written through to the file (a
        checkpoint, with its flush), as on Windows, not left for the next start to find in the journal."""
        self.install.set_row(date=self.guard_today(), remaining="30:00")
        # LeakSanitizer cannot look at a process that is traced (the sanitized pass runs this too).
        sanitizer = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))
        guard = self.start_guard(env={"ASAN_OPTIONS": sanitizer})
        self.logind.log_on("c1", 1000)
        self.counting(guard, seconds("30:00") - 2)
        trace = self.install.folder / "stop.trace"
        tracer = subprocess.Popen(["strace", "-f", "-qq", "-e", "trace=fsync,fdatasync,pwrite64", "-e", "signal=SIGTERM",
                                   "-o", str(trace), "-p", str(guard.process.pid)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(tracer.kill)
        # Attached once the guard's every thread is traced (the guard saves only twice a minute).
        self.assertTrue(wait_for(lambda: self.traced(guard.process.pid), 30), "not attached")
        self.assertEqual(guard.stop(), 0, guard.stderr()[-2000:])
        tracer.wait(30)
        lines = trace.read_text().splitlines()
        signalled = next(i for i, line in enumerate(lines) if "SIGTERM" in line)
        self.assertTrue(any("sync(" in line for line in lines[signalled + 1:]), "\n".join(lines[-20:]))
