# SPDX-License-Identifier: GPL-3.0-or-later
"""A family's computer: the guard on a private bus with Debian's policy, and
python-dbusmock's logind with a parent P, children A and B and an account U
that is not listed. Each child counts its own time, the parent nothing, U the
machine's row; a count that ends while someone else still uses the machine
ends that account's sessions only; a child reads its own account and
changes nothing."""

import json
import os
import subprocess
import time
import unittest

import dbus

from guard_harness import GuardOnStoreTestCase, MockPolkit, faked_clock, wait_for
from harness import ARTEFACTS, seconds

# Accounts every Debian system has (base-passwd), so that each can reach the bus as itself: the
# bus looks up a connecting account's groups. The guard treats every account alike.
P, A, B, U = 34, 5, 7, 65534

# A call as some account: prints the answer as JSON, or the error's name and text.
CALL = """
import dbus, json, sys
bus = dbus.bus.BusConnection(sys.argv[1])
guard = dbus.Interface(bus.get_object("org.vespra.Guard", "/org/vespra/Guard"), "org.vespra.Guard")
def plain(value):
    if isinstance(value, (dbus.Array, list)): return [plain(v) for v in value]
    if isinstance(value, dbus.Dictionary): return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, dbus.Boolean): return bool(value)
    if isinstance(value, (dbus.UInt32, dbus.Int32)): return int(value)
    return str(value)
arguments = [dbus.UInt32(int(a[2:])) if a.startswith("u:") else dbus.Int32(int(a[2:])) if a.startswith("i:") else a
             for a in sys.argv[3:]]
try:
    print(json.dumps({"answer": plain(getattr(guard, sys.argv[2])(*arguments))}, ensure_ascii=False))
except dbus.exceptions.DBusException as error:
    print(json.dumps({"error": error.get_dbus_name(), "text": error.get_dbus_message()}, ensure_ascii=False))
"""

# A window's view of the guard, as some account: Mine, then each signal for this connection, one JSON line each.
FACE = """
import dbus, dbus.mainloop.glib, json, sys
from gi.repository import GLib
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(sys.argv[1])
guard = dbus.Interface(bus.get_object("org.vespra.Guard", "/org/vespra/Guard"), "org.vespra.Guard")
def say(*what):
    print(json.dumps([str(w) if not isinstance(w, dbus.Boolean) else bool(w) for w in what], ensure_ascii=False),
          flush=True)
bus.add_signal_receiver(lambda *a: say("AccountChanged", *a), "AccountChanged", "org.vespra.Guard")
bus.add_signal_receiver(lambda: say("AccountShowWindow"), "AccountShowWindow", "org.vespra.Guard")
bus.add_signal_receiver(lambda *a: say("ShowWindow"), "ShowWindow", "org.vespra.Guard")
say("Mine", *guard.Mine())
GLib.MainLoop().run()
"""


class Face:
    """A window's connection as the account uid: what it was told, line by line."""

    def __init__(self, test, uid):
        self.path = test.install.folder / f"face-{uid}.log"
        with open(self.path, "w") as out:
            self.process = subprocess.Popen(test.as_account_command(uid, "/usr/bin/python3", "-c", FACE,
                                                                    test.bus.address),
                                            stdout=out, stderr=subprocess.STDOUT,
                                            env=dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=test.bus.address))
        test.addCleanup(self.stop)

    def lines(self):
        told = []
        for line in self.path.read_text().splitlines():
            try:
                told.append(json.loads(line))
            except ValueError:
                told.append(["unreadable", line])
        return told

    def told(self, name):
        return [line for line in self.lines() if line[0] == name]

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


class FamilyTestCase(GuardOnStoreTestCase):
    def setUp(self):
        super().setUp()
        self.today = self.guard_today()
        self.install.set_row(date=self.today, remaining="30:00")
        self.terminated_before = len(self.logind.calls("TerminateSession"))
        self.power_offs_before = len(self.logind.power_offs())

    def start_guard(self, env=None, arguments=(), store=None, prefix=()):
        """A guard whose day is at noon unless a test gives it a clock of its own: a child's time left is
        cut short by the day's end, and a verdict must not depend on the hour the tests run at."""
        if env is None:
            env = faked_clock(time.strftime("%Y-%m-%d") + " 12:00:00")
        return super().start_guard(env, arguments, store, prefix)

    def as_account_command(self, uid, *command):
        return ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", *command]

    def call_as(self, uid, method, *args):
        out = subprocess.run(self.as_account_command(uid, "/usr/bin/python3", "-c", CALL, self.bus.address, method,
                                                     *map(str, args)),
                             capture_output=True, text=True, env=dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.bus.address))
        self.assertEqual(out.returncode, 0, out.stderr)
        return json.loads(out.stdout)

    def list_family(self, guard, a=("20:00", "00:00-24:00"), b=("40:00", "00:00-24:00")):
        """As root (the parent's own tool, run with sudo): P exempt, A and B limited."""
        m = guard.methods
        self.assertEqual(m.SetAccount("", dbus.UInt32(P), "exempt", "", ""), "")
        self.assertEqual(m.SetAccount("", dbus.UInt32(A), "limited", *a), "")
        self.assertEqual(m.SetAccount("", dbus.UInt32(B), "limited", *b), "")

    def accounts(self, guard):
        return {int(row["account"]): row for row in guard.methods.Accounts("")}

    def terminated(self):
        return [str(call[2][0]) for call in self.logind.calls("TerminateSession")[self.terminated_before:]]

    def power_offs(self):
        return len(self.logind.power_offs()) - self.power_offs_before


class FamilyCountTest(FamilyTestCase):
    def test_each_account_counts_on_its_own_row_and_two_sessions_count_once(self):
        guard = self.start_guard()
        self.list_family(guard)
        for session, uid in (("p1", P), ("a1", A), ("a2", A), ("b1", B), ("u1", U)):
            self.logind.log_on(session, uid)
        self.assertTrue(wait_for(lambda: (lambda rows: rows[A]["counting"] and rows[A]["left"] < 1200 and
                                          rows[B]["counting"] and rows[B]["left"] < 2400 and
                                          rows[A]["sessions"] == 2)(self.accounts(guard)), 15), guard.stderr())
        self.counting(guard, seconds("30:00"))
        rows = self.accounts(guard)
        self.assertEqual((rows[P]["kind"], rows[P]["counting"]), ("exempt", False))
        self.assertEqual((rows[U]["kind"], rows[U]["counting"]), ("machine", True))
        # Two sessions of A: one count, never faster than a second a second.
        start, started = self.accounts(guard)[A]["left"], time.monotonic()
        self.assertTrue(wait_for(lambda: self.accounts(guard)[A]["left"] <= start - 5, 15))
        self.assertLessEqual(start - self.accounts(guard)[A]["left"], time.monotonic() - started + 1)
        # U logs out: the machine's row stops, though the parent and both children are still on.
        self.logind.log_out("u1")
        self.assertTrue(wait_for(lambda: not guard.get("Counting"), 10))
        left = self.accounts(guard)[B]["left"]
        self.assertTrue(wait_for(lambda: self.accounts(guard)[B]["left"] < left, 10))
        # Each count, and each account's use today, is in the store.
        self.assertEqual(guard.stop(), 0, guard.stderr())
        self.guards.clear()
        counts = dict(line.split("|") for line in self.install.sql("select 账户, 剩余秒数 from 账户;"))
        self.assertEqual(counts[str(P)], "3600")
        self.assertLess(int(counts[str(A)]), 1200)
        self.assertAlmostEqual(int(counts[str(A)]) + 1200, int(counts[str(B)]), delta=2)
        used = dict(line.split("|") for line in self.install.sql("select 账户, 秒数 from 使用时间;"))
        # The parent's use is not kept: a parent is never counted. The machine's row keeps its own,
        # under its number: here U's, who alone counted on it.
        self.assertEqual(set(used), {str(A), str(B), str(U), str(0xFFFFFFFF)})
        self.assertGreaterEqual(int(used[str(A)]), 5)
        self.assertAlmostEqual(int(used[str(0xFFFFFFFF)]), int(used[str(U)]), delta=1)

    def test_out_of_time_with_a_parent_on_ends_that_childs_sessions_and_alone_powers_off(self):
        guard = self.start_guard()
        self.list_family(guard, a=("0:03", "00:00-24:00"))
        self.logind.log_on("p1", P)
        self.logind.log_on("a1", A)
        self.assertTrue(wait_for(lambda: "a1" in self.terminated(), 15), guard.stderr())
        self.assertEqual(self.terminated(), ["a1"])
        self.assertEqual(self.power_offs(), 0)
        # The parent logs out: A, out of time, is alone, and the machine powers off, once.
        self.logind.log_out("p1")
        self.assertTrue(wait_for(lambda: self.power_offs() == 1, 15), guard.stderr())
        self.logind.log_on("a2", A)
        self.assertTrue(wait_for(lambda: self.accounts(guard)[A]["sessions"] == 2, 10))
        self.assertEqual(self.power_offs(), 1)

    def test_a_locked_session_counts_only_where_the_lock_is_trusted(self):
        for trusted in (False, True):
            with self.subTest(pause_when_locked=trusted):
                (self.install.folder / "vespra.ini").write_text(f"PauseWhenLocked={'true' if trusted else 'false'}\n")
                guard = self.start_guard()
                self.list_family(guard)
                self.logind.log_on("p1", P)
                self.logind.log_on("u1", U)
                self.logind.log_on("a1", A)
                self.assertTrue(wait_for(lambda: self.accounts(guard)[A]["counting"], 10), guard.stderr())
                self.logind.update("a1", LockedHint=dbus.Boolean(True))
                # The unlisted account's use counts up each second: the guard's ticks, seen from outside.
                self.assertTrue(wait_for(lambda: self.accounts(guard)[A]["counting"] != trusted, 10))
                left, used = self.accounts(guard)[A]["left"], self.accounts(guard)[U]["used"]
                self.assertTrue(wait_for(lambda: self.accounts(guard)[U]["used"] >= used + 3, 10))
                if trusted:
                    self.assertEqual(self.accounts(guard)[A]["left"], left)
                else:
                    self.assertLess(self.accounts(guard)[A]["left"], left)
                self.logind.update("a1", LockedHint=dbus.Boolean(False))
                self.assertTrue(wait_for(lambda: self.accounts(guard)[A]["left"] < left - 1, 10))
                for session in ("p1", "u1", "a1"):
                    self.logind.log_out(session)
                guard.stop()
                self.guards.remove(guard)


class FamilyHoursTest(FamilyTestCase):
    def test_allowed_hours_ending_end_that_childs_sessions_and_only_its_windows_come_back(self):
        guard = self.start_guard(env=faked_clock(f"{self.wall_date()} 20:28:50"))
        self.list_family(guard, a=("60:00", "07:00-20:30"), b=("60:00", "00:00-24:00"))
        faces = {uid: Face(self, uid) for uid in (P, A, B)}
        self.assertTrue(wait_for(lambda: all(face.told("Mine") for face in faces.values()), 15))
        self.assertEqual(faces[P].told("Mine")[0][1:3], ["exempt", "不限时"])
        self.assertEqual(faces[A].told("Mine")[0][1], "limited")
        self.logind.log_on("a1", A)
        self.logind.log_on("b1", B)
        # A's count is cut to the end of its hours: its window comes back at one minute, B's not.
        self.assertTrue(wait_for(lambda: faces[A].told("AccountShowWindow"), 30), faces[A].lines())
        self.assertTrue(wait_for(lambda: "a1" in self.terminated(), 75), guard.stderr())
        self.assertEqual(self.terminated(), ["a1"])
        self.assertEqual(self.power_offs(), 0)
        self.assertFalse(faces[B].told("AccountShowWindow"))
        self.assertFalse(faces[P].told("AccountShowWindow"))
        self.assertTrue(all(line[1] == "limited" for line in faces[B].told("AccountChanged")))
        # What B's window was told is B's own count, never A's.
        self.assertTrue(all(seconds(line[2]) > 600 for line in faces[B].told("AccountChanged")), faces[B].lines())

    def wall_date(self):
        return time.strftime("%Y-%m-%d")


class FamilyWindowTest(FamilyTestCase):
    def test_each_window_shows_its_own_account_and_only_the_childs_comes_back(self):
        guard = self.start_guard(env=faked_clock(f"{time.strftime('%Y-%m-%d')} 20:28:40"))
        self.list_family(guard, a=("60:00", "07:00-20:30"), b=("60:00", "00:00-24:00"))
        for session, uid in (("p1", P), ("a1", A), ("b1", B)):
            self.logind.log_on(session, uid)
        windows = {uid: self.start_window(uid, ["--verbose"]) for uid in (P, A, B)}
        places = {}
        for left, (uid, kind) in zip((10, 340, 670), ((P, "exempt"), (A, "limited"), (B, "limited"))):
            shown = windows[uid].window()
            self.assertIsNotNone(shown, windows[uid].stderr())
            # Side by side, so that each can be seen.
            self.display.xdotool("windowmove", str(shown[0]), str(left), "40")
            self.assertTrue(wait_for(lambda: (windows[uid].window() or (0, 0, 0))[1] == left, 10))
            places[uid] = windows[uid].window()
            self.assertTrue(wait_for(lambda: f"shows the count of a {kind} account" in windows[uid].stderr(), 10),
                            windows[uid].stderr())
        # A parent's display holds no digits and stays as it is; a child's counts.
        shots = {uid: windows[uid].display_pixels(places[uid]) for uid in (P, A, B)}
        self.assertTrue(shots[P] != shots[A] and shots[P] != shots[B], "the parent's display shows a count")
        self.assertTrue(wait_for(lambda: windows[A].display_pixels(places[A]) != shots[A], 10), "A's does not count")
        self.assertTrue(windows[P].display_pixels(places[P]) == shots[P], "the parent's display changed")
        # Both children hide their windows; at one minute before A's hours end, A's alone comes back.
        for uid in (A, B):
            window, x, y = places[uid]
            self.display.xdotool("mousemove", str(x + 1 + 255 + 11), str(y + 1 + 5 + 11), "click", "1")
            self.assertTrue(wait_for(lambda: not windows[uid].window(timeout=0.2), 10))
        self.assertIsNotNone(windows[A].window(timeout=40), windows[A].stderr())
        self.assertIsNone(windows[B].window(timeout=0.5))
        ARTEFACTS.mkdir(parents=True, exist_ok=True)
        self.display.screenshot(ARTEFACTS / "family-windows.png")


class FamilyAuthorityTest(FamilyTestCase):
    def test_a_child_reads_its_own_account_and_changes_nothing_the_parent_can(self):
        polkit = MockPolkit(self.bus, self.bus_folder)
        self.addCleanup(polkit.stop)
        guard = self.start_guard()
        self.list_family(guard)
        self.logind.log_on("a1", A)
        before = self.accounts(guard)
        for method, args in (("Grant", ["", f"u:{B}", "u:600"]),
                             ("SetAccount", ["", f"u:{A}", "exempt", "", ""]),
                             ("SetAccount", ["", f"u:{B}", "machine", "", ""])):
            with self.subTest(method=method, args=args):
                self.assertIn("只有家长", self.call_as(A, method, *args)["answer"])
        self.assertEqual(self.call_as(A, "History", "", f"u:{B}", "i:14")["error"], "org.vespra.Guard.Error.NotAllowed")
        own = self.call_as(A, "History", "", f"u:{A}", "i:14")["answer"]
        self.assertEqual(len(own), 14)
        self.assertEqual([int(row["account"]) for row in self.call_as(A, "Accounts", "")["answer"]], [A])
        # polkit's stand-in says no; a wrong password is refused and counted.
        self.assertFalse(self.call_as(A, "Authorize")["answer"])
        self.assertIn("密码错了", self.call_as(A, "Grant", "111111", f"u:{B}", "u:600")["answer"])
        listed = (P, A, B)
        self.assertEqual({k: (self.accounts(guard)[k]["kind"], self.accounts(guard)[k]["allowances"],
                              self.accounts(guard)[k]["extra"]) for k in listed},
                         {k: (before[k]["kind"], before[k]["allowances"], before[k]["extra"]) for k in listed})
        # The parent at A's account, with the password: B gets ten minutes more, today only.
        self.assertEqual(self.call_as(A, "Grant", "480759", f"u:{B}", "u:600")["answer"], "")
        self.assertEqual(self.accounts(guard)[B]["extra"], 600)
        self.assertGreater(self.accounts(guard)[B]["left"], 2400)
        # And the machine's row too.
        self.assertEqual(self.call_as(A, "Grant", "480759", "u:4294967295", "u:300")["answer"], "")
        self.assertEqual(str(guard.get("Display"))[:2], "35")
        # Arguments outside the contract are refused before anything is checked.
        for method, args in (("SetAccount", ["", f"u:{A}", "boss", "", ""]),
                             ("SetAccount", ["", f"u:{A}", "limited", "25:00:00", ""]),
                             ("SetAccount", ["", f"u:{A}", "limited", "60:00", "20:30-07:00"]),
                             ("Grant", ["", f"u:{A}", "u:0"]),
                             ("History", ["", f"u:{A}", "i:401"])):
            with self.subTest(method=method, args=args):
                self.assertEqual(self.call_as(A, method, *args)["error"], "org.vespra.Guard.Error.InvalidArgument")
        # polkit says yes: the child's connection is then the parent's.
        polkit.allow("org.vespra.Guard.manage")
        script = CALL.replace('getattr(guard, sys.argv[2])(*arguments)',
                              'guard.Authorize() and guard.SetAccount("", dbus.UInt32(%d), "exempt", "", "")' % B)
        out = subprocess.run(self.as_account_command(A, "/usr/bin/python3", "-c", script, self.bus.address, "-"),
                             capture_output=True, text=True)
        self.assertEqual(json.loads(out.stdout), {"answer": ""}, out.stderr)
        self.assertEqual(self.accounts(guard)[B]["kind"], "exempt")


class FamilyStoreTest(FamilyTestCase):
    def test_the_week_and_the_extra_time_outlive_the_guard_and_a_new_day_drops_the_extra(self):
        guard = self.start_guard()
        week = "60:00,60:00,60:00,60:00,60:00,120:00,120:00"
        self.assertEqual(guard.methods.SetAccount("", dbus.UInt32(A), "limited", week, "07:00-20:30"), "")
        self.assertEqual(guard.methods.Grant("", dbus.UInt32(A), dbus.UInt32(600)), "")
        self.assertEqual(guard.stop(), 0, guard.stderr())
        self.guards.clear()
        again = self.start_guard()
        row = self.accounts(again)[A]
        self.assertEqual((row["allowances"], row["hours"].split(",")[0], row["extra"]), (week, "07:00-20:30", 600))
        self.assertEqual(again.stop(), 0)
        self.guards.clear()
        self.install.sql("update 账户 set 日期='2000-01-01';")
        third = self.start_guard()
        self.assertEqual(self.accounts(third)[A]["extra"], 0)


if __name__ == "__main__":
    unittest.main()
