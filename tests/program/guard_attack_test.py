# SPDX-License-Identifier: GPL-3.0-or-later
"""What a child with an ordinary account and a terminal tries against the
guard, on a private bus that keeps Debian's own system bus policy: each
attack is bounded in time and size, runs as the unprivileged account
`nobody`, and the limit still holds after it."""

import datetime
import os
import subprocess
import time
from pathlib import Path

from guard_harness import NOBODY, GuardOnStoreTestCase, MockPolkit, faked_clock, wait_for
from harness import seconds, stays

# Rounds of a valid check followed by a 30 MB argument, sent without waiting
# for the answers, so that the guard has them all queued at once.
DEAFEN_SCRIPT = """
import dbus, dbus.lowlevel, sys
bus = dbus.bus.BusConnection(sys.argv[1])
big = "9" * (30 * 1024 * 1024)
def call(method, text):
    message = dbus.lowlevel.MethodCallMessage("org.vespra.Guard", "/org/vespra/Guard", "org.vespra.Guard", method)
    message.append(text, signature="s")
    bus.send_message(message)
for _ in range(int(sys.argv[2])):
    call("CheckPassword", "1")
    call("Pause", big)
bus.flush()
# The last answer: the guard has read everything sent before it. While the
# guard's queue at the bus is full of the attackers' calls, the bus itself
# refuses more (LimitsExceeded) until the guard has read them.
import time
guard = dbus.Interface(bus.get_object("org.vespra.Guard", "/org/vespra/Guard", introspect=False),
                       "org.freedesktop.DBus.Properties")
end = time.monotonic() + 120
while True:
    try:
        print(guard.Get("org.vespra.Guard", "Display", timeout=120))
        break
    except dbus.exceptions.DBusException as error:
        if error.get_dbus_name() != "org.freedesktop.DBus.Error.LimitsExceeded" or time.monotonic() > end:
            raise
        time.sleep(0.2)
"""

# logind's signals forged by an ordinary account, then the guard asked, on the
# same connection, whether it still counts: it has read the forgeries by then.
FORGE_SCRIPT = """
import dbus, dbus.lowlevel, sys
bus = dbus.bus.BusConnection(sys.argv[1])
removed = dbus.lowlevel.SignalMessage("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "SessionRemoved")
removed.append(sys.argv[2], dbus.ObjectPath(sys.argv[3]), signature="so")
bus.send_message(removed)
changed = dbus.lowlevel.SignalMessage(sys.argv[3], "org.freedesktop.DBus.Properties", "PropertiesChanged")
changed.append("org.freedesktop.login1.Session", {"Remote": dbus.Boolean(True)}, [], signature="sa{sv}as")
bus.send_message(changed)
guard = dbus.Interface(bus.get_object("org.vespra.Guard", "/org/vespra/Guard", introspect=False),
                       "org.freedesktop.DBus.Properties")
print(bool(guard.Get("org.vespra.Guard", "Counting")))
"""

# Distinct wrong passwords from many connections of one account: answered, refused.
CHECKS_SCRIPT = """
import dbus, sys
answered = refused = 0
connections, each = int(sys.argv[2]), int(sys.argv[3])
for c in range(connections):
    bus = dbus.bus.BusConnection(sys.argv[1])
    guard = dbus.Interface(bus.get_object("org.vespra.Guard", "/org/vespra/Guard", introspect=False),
                           "org.vespra.Guard")
    for i in range(each):
        try:
            guard.CheckPassword("%d%06d" % (int(sys.argv[4]), c * each + i))
            answered += 1
        except dbus.exceptions.DBusException as error:
            assert error.get_dbus_name() == "org.vespra.Guard.Error.TooManyChecks", error.get_dbus_name()
            refused += 1
    bus.close()
print(answered, refused)
"""

# The parent at the child's account: the budget is spent, polkit says yes to
# the administrator, and the right password then goes through on that connection.
PARENT_SCRIPT = """
import dbus, sys
bus = dbus.bus.BusConnection(sys.argv[1])
guard = dbus.Interface(bus.get_object("org.vespra.Guard", "/org/vespra/Guard"), "org.vespra.Guard")
def check(text):
    try:
        return str(bool(guard.CheckPassword(text)))
    except dbus.exceptions.DBusException as error:
        return error.get_dbus_name().rsplit(".", 1)[-1]
before = check("480759")
authorized = bool(guard.Authorize())
print(before, authorized, " ".join(check(t) for t in ("480759", "111111", "222222", "480759")))
"""


class GuardAttackTest(GuardOnStoreTestCase):
    def setUp(self):
        super().setUp()
        self.today = self.guard_today()

    def tearDown(self):
        self.logind.refuse_power_off(False)
        super().tearDown()

    def nobody_python(self, script, *args, timeout=300):
        result = subprocess.run(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                                 "/usr/bin/python3", "-c", script, self.bus.address, *map(str, args)],
                                capture_output=True, text=True, timeout=timeout)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        return result.stdout.split()

    @staticmethod
    def count_read(guard):
        """The guard's count in seconds, between the monotonic times it was asked and answered: two
        readings of a count that falls once a second differ from the time between them by less
        than a second, wherever in that time the guard read it."""
        asked = time.monotonic()
        left = seconds(str(guard.get("Display")))
        return asked, left, time.monotonic()

    def day_after(self, text):
        day = datetime.datetime.strptime(text, "%d %b %Y") + datetime.timedelta(days=1)
        return f"{day.day} {day:%b %Y}"

    def test_big_arguments_neither_deafen_the_guard_nor_stop_the_count(self):
        self.install.set_row(date=self.today, remaining="30:00")
        guard = self.start_guard()
        self.logind.log_on("c1", 1000)
        self.counting(guard, seconds("30:00"))
        first_asked, first, first_answered = self.count_read(guard)
        attackers = [subprocess.Popen(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                                       "/usr/bin/python3", "-c", DEAFEN_SCRIPT, self.bus.address, "3"],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                     for _ in range(10)]
        # A log-on while the guard is flooded is counted: it keeps counting once c1 has gone.
        self.logind.log_on("c2", 1001)
        for attacker in attackers:
            out, err = attacker.communicate(timeout=240)
            self.assertEqual(attacker.returncode, 0, err[-2000:])
        # No time was given back: once the guard is free again, its count has caught up with the
        # time that passed (a second its thread was kept busy is counted at its next tick), however
        # slowly a loaded machine or the sanitizers made it read the attack.
        def caught_up():
            asked, left, _ = self.count_read(guard)
            return first - left >= (asked - first_answered) - 1.5
        self.assertTrue(wait_for(caught_up, 15), guard.stderr())
        # Nor was any taken: it never counted faster than the clock.
        _, left, answered = self.count_read(guard)
        self.assertLessEqual(first - left, (answered - first_asked) + 1.5)
        print(f"guard memory after the attack: {guard.memory_kib()} KiB, at most {guard.memory_kib('VmHWM')} KiB")
        if os.environ.get("VESPRA_SANITIZED") != "1":  # a sanitizer keeps freed memory back on purpose
            self.assertTrue(wait_for(lambda: guard.memory_kib() < 100 * 1024, 30), guard.memory_kib())
        self.logind.log_out("c1")
        left = seconds(str(guard.get("Display")))
        self.assertTrue(wait_for(lambda: seconds(str(guard.get("Display"))) <= left - 2, 10), guard.stderr())
        # And a log-on after it is counted too.
        self.logind.log_out("c2")
        self.assertTrue(wait_for(lambda: not guard.get("Counting"), 5))
        self.logind.log_on("c3", 1002)
        self.assertTrue(wait_for(lambda: guard.get("Counting"), 10), guard.stderr())

    def test_forged_logind_signals_change_nothing(self):
        self.install.set_row(date=self.today, remaining="30:00")
        guard = self.start_guard()
        self.logind.log_on("c1", 1000)
        self.counting(guard, seconds("30:00"))
        self.assertEqual(self.nobody_python(FORGE_SCRIPT, "c1", self.logind.paths["c1"]), ["True"])
        self.assertTrue(guard.get("Counting"))
        # The real end of the session is heard.
        self.logind.log_out("c1")
        self.assertTrue(wait_for(lambda: not guard.get("Counting"), 5))

    def test_the_check_budget_holds_across_connections_processes_and_a_restart(self):
        self.install.set_row(date=self.today, remaining="30:00")
        guard = self.start_guard()
        self.logind.log_on("c1", 1000)  # a password is read at a start-up
        self.counting(guard, seconds("30:00"))
        started = time.monotonic()
        answered, refused = map(int, self.nobody_python(CHECKS_SCRIPT, 100, 10, 1))
        elapsed = time.monotonic() - started
        self.assertEqual(answered + refused, 1000)
        # A burst of 20, then one every 2 seconds, whatever the connection.
        self.assertLessEqual(answered, 20 + elapsed / 2 + 1, elapsed)
        ledger = f"select 次数 from 密码检查 where 账户={NOBODY};"
        self.assertEqual(self.install.sql(ledger), [str(answered)])
        # A restarted guard (or a rebooted machine) goes on from the day's count in its store.
        guard.kill()
        guard = self.start_guard()
        self.counting(guard, seconds("30:00"))
        more, _ = map(int, self.nobody_python(CHECKS_SCRIPT, 5, 10, 2))
        self.assertGreater(more, 0)
        self.assertEqual(self.install.sql(ledger), [str(answered + more)])
        # Another account's count is its own, and root is not counted.
        self.assertTrue(guard.methods.CheckPassword("480759"))
        self.assertEqual(self.install.sql("select count(*) from 密码检查 where 账户=0;"), ["0"])

    def test_a_person_typing_spends_no_budget_on_texts_already_checked(self):
        self.install.set_row(date=self.today, remaining="30:00")
        guard = self.start_guard()
        self.logind.log_on("c1", 1000)
        self.counting(guard, seconds("30:00"))
        # Typing 4807, a typo, deleted and typed again, many times over: each
        # text is checked once, not once per change of the box.
        script = CHECKS_SCRIPT.replace('"%d%06d" % (int(sys.argv[4]), c * each + i)',
                                       '["4807", "48079", "4807"][i % 3]')
        answered, refused = map(int, self.nobody_python(script, 1, 60, 0))
        self.assertEqual((answered, refused), (60, 0))

    def test_the_window_cannot_be_traced_or_read_by_its_own_account(self):
        self.install.set_row(date=self.today, remaining="30:00")
        self.start_guard()
        self.logind.log_on("c1", 1000)
        window = self.start_window()
        self.assertIsNotNone(window.window(), window.stderr())
        pid = window.process.pid  # setpriv execs the program: this is the window itself
        status = Path(f"/proc/{pid}/status").read_text()
        self.assertIn(f"Uid:\t{NOBODY}", status)
        for attempt in (["cat", f"/proc/{pid}/environ"], ["cat", f"/proc/{pid}/mem"],
                        ["strace", "-p", str(pid), "-e", "trace=none", "-o", "/dev/null"]):
            with self.subTest(attempt=attempt[0]):
                result = subprocess.run(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                                         *attempt], capture_output=True, text=True, timeout=30)
                self.assertNotEqual(result.returncode, 0, result.stdout[:200])

    def test_every_local_session_counts_and_no_remote_one(self):
        self.install.set_row(date=self.today, remaining="30:00")
        guard = self.start_guard()
        cases = [
            # kind, remote, class, counted
            ("tty", False, "user", True),  # a text console, or startx from it
            ("wayland", False, "user", True),
            ("mir", False, "user", True),
            ("tty", True, "user", False),  # ssh
            ("x11", False, "greeter", False),
            ("unspecified", False, "user", False),
            # su with no terminal, from a log-on that logind has no record of: where it goes on
            ("unspecified", False, "background", True),
            ("unspecified", True, "background", False),
        ]
        for number, (kind, remote, session_class, counted) in enumerate(cases):
            with self.subTest(kind=kind, remote=remote, session_class=session_class):
                session = f"s{number}"
                self.logind.log_on(session, 1000, kind=kind, remote=remote, session_class=session_class)
                if counted:
                    self.assertTrue(wait_for(lambda: guard.get("Counting"), 10), guard.stderr())
                else:
                    self.assert_not_counted(guard)
                self.logind.log_out(session)
                self.assertTrue(wait_for(lambda: not guard.get("Counting"), 5))
        # A session that becomes a counted one later (its type set after log-on) is counted then.
        self.logind.log_on("late", 1000, kind="unspecified")
        self.assert_not_counted(guard)
        self.logind.update("late", Type="x11")
        self.assertTrue(wait_for(lambda: guard.get("Counting"), 10), guard.stderr())

    def assert_not_counted(self, guard):
        """Whatever came before was judged not counted: a probe log-on asked after it
        counts, and its log-out alone ends the count."""
        self.logind.log_on("probe", 1000)
        self.assertTrue(wait_for(lambda: guard.get("Counting"), 10), guard.stderr())
        self.logind.log_out("probe")
        self.assertTrue(wait_for(lambda: not guard.get("Counting"), 5), "a session was counted that is not to be")

    def test_a_clock_stepped_back_across_midnight_gives_no_day_back(self):
        # The store was last reset "tomorrow": the clock has been stepped back by a day since.
        tomorrow = self.day_after(self.today)
        self.install.set_row(date=tomorrow, set_time="45:00", remaining="10:00")
        guard = self.start_guard()
        for round_ in range(3):
            self.logind.log_on(f"c{round_}", 1000)
            self.assertTrue(wait_for(lambda: guard.get("Counting"), 10), guard.stderr())
            self.assertLessEqual(seconds(str(guard.get("Display"))), seconds("10:00"))
            self.logind.log_out(f"c{round_}")
            self.assertTrue(wait_for(lambda: not guard.get("Counting"), 5))
        self.assertEqual(self.install.row()[0], tomorrow)
        self.assertLessEqual(seconds(self.install.remaining()), seconds("10:00"))

    def test_midnight_with_sessions_running_starts_the_new_day(self):
        # The guard's wall clock starts two seconds before midnight and runs on.
        day = datetime.datetime.strptime(self.today, "%d %b %Y")
        self.install.set_row(date=f"{day.day} {day:%b %Y}", set_time="45:00", remaining="10:00")
        guard = self.start_guard(faked_clock(f"{day:%Y-%m-%d} 23:59:58"))
        self.logind.log_on("c1", 1000)
        self.counting(guard, seconds("10:00"))
        guard.methods.Pause("480759")  # a pause ends with the day, as at any start-up
        self.assertTrue(wait_for(lambda: guard.get("Counting") and seconds(str(guard.get("Display"))) > seconds("40:00"),
                                 15), guard.stderr())
        self.assertEqual(self.install.row()[0], self.day_after(self.today))

    def test_a_refused_power_off_is_asked_again_and_the_sessions_ended(self):
        self.install.set_row(date=self.today, remaining="00:02")
        self.logind.refuse_power_off(True)
        # Its day at noon: a real midnight in its 40 seconds would give the day back.
        day = datetime.datetime.strptime(self.today, "%d %b %Y")
        guard = self.start_guard(faked_clock(f"{day:%Y-%m-%d} 12:00:00"))
        self.logind.log_on("c1", 1000)
        # Refused three times, ten seconds apart: then the counted sessions are ended.
        self.assertTrue(wait_for(lambda: len(self.logind.power_offs()) >= 3, 40), guard.stderr())
        self.assertTrue(wait_for(lambda: self.logind.calls("TerminateSession"), 5), guard.stderr())
        self.assertIn("c1", [str(argument) for call in self.logind.calls("TerminateSession") for argument in call[2]])
        self.assertIn("拒绝关机", guard.stderr())
        # logind gives way: one accepted PowerOff, and no other after it.
        self.logind.refuse_power_off(False)
        asked = len(self.logind.power_offs())
        self.assertTrue(wait_for(lambda: len(self.logind.power_offs()) > asked, 15), guard.stderr())
        self.assertTrue(stays(lambda: len(self.logind.power_offs()), 12, 30))
        self.assertEqual(len(self.logind.power_offs()), asked + 1)

    def test_the_parent_authorised_by_polkit_passes_while_the_childs_budget_is_spent(self):
        self.install.set_row(date=self.today, remaining="30:00")
        polkit = MockPolkit(self.bus, self.bus_folder)
        self.addCleanup(polkit.stop)
        # A budget that does not come back during the test: what it refuses stays refused.
        (self.install.folder / "vespra.ini").write_text("CheckEverySeconds=3600\n")
        guard = self.start_guard()
        self.logind.log_on("c1", 1000)
        self.counting(guard, seconds("30:00"))
        self.nobody_python(CHECKS_SCRIPT, 1, 40, 3)  # the child spends the account's budget
        # Without polkit's yes the parent is refused as well.
        self.assertEqual(self.nobody_python(PARENT_SCRIPT), ["TooManyChecks", "False"] + ["TooManyChecks"] * 4)
        polkit.allow("org.vespra.Guard.manage")
        # The yes is for one check: the right password; the wrong ones after it are held back again.
        self.assertEqual(self.nobody_python(PARENT_SCRIPT),
                         ["TooManyChecks", "True", "True", "TooManyChecks", "TooManyChecks", "True"])
        # The child's own connections are still held back.
        self.assertEqual(self.nobody_python(CHECKS_SCRIPT, 1, 5, 4), ["0", "5"])
