# SPDX-License-Identifier: GPL-3.0-or-later
"""vespractl against a running guard on the private bus: each command as
root (the parent with sudo), and as a child, with and without the time
limit's password; usage and refusals with their exit codes."""

import json
import os
import socket
import subprocess
import time
from pathlib import Path
import unittest

from guard_family_test import A, B, P, FamilyTestCase
from guard_harness import MockPolkit, faked_clock, wait_for

VESPRACTL = os.environ.get("VESPRA_CTL", "")
WEEK = "60:00,60:00,60:00,60:00,60:00,120:00,120:00"  # as the guard keeps it
TYPED_WEEK = "1:00,1:00,1:00,1:00,1:00,2:00,2:00"  # as a parent types and reads it
MACHINE = 0xFFFFFFFF  # the machine's row in Accounts
SIX_STRETCHES = "00:00-01:00 02:00-03:00 04:00-05:00 06:00-07:00 08:00-09:00 10:00-11:00"  # the most a day


class VespractlTest(FamilyTestCase):
    polkit_asked = True

    def setUp(self):
        if not VESPRACTL:
            raise unittest.SkipTest("VESPRA_CTL names the built vespractl")
        super().setUp()
        self.guard = self.start_guard()

    def channel(self):
        return ["--bus", self.bus.address]

    def ctl(self, *words, uid=0, password=None, locale="C.UTF-8"):
        """vespractl in the program's own words unless the locale is another language's."""
        command = [VESPRACTL, *self.channel(), *words]
        if uid:
            command = self.as_account_command(uid, *command)
        return subprocess.run(command, capture_output=True, text=True, timeout=60,
                              env=dict(os.environ, LC_ALL=locale, LANGUAGE=""),
                              input="" if password is None else password + "\n")

    def shown(self, account, locale="C.UTF-8"):
        """show's lines as {label: value}, and its week's table as [day, time, hours] rows."""
        lines = self.ctl("show", account, locale=locale).stdout.splitlines()
        header = next((i for i, line in enumerate(lines) if line.startswith(" ")), len(lines))
        week = [line.split() for line in lines[header + 1:header + 8]]
        rest = lines[:header] + lines[header + 8:]
        return dict(line.split(None, 1) for line in rest), week

    def test_usage(self):
        # The program's own words under C and under a Chinese locale alike.
        for locale in ("C.UTF-8", "zh_CN.UTF-8"):
            shown = self.ctl("--help", locale=locale)
            self.assertEqual((shown.returncode, shown.stderr), (0, ""))
            self.assertTrue(shown.stdout.startswith("用法：vespractl"), shown.stdout)
        # Each mistake in one line that names it and points to --help.
        for words, named in (((), "没有给出命令"), (("grant", "games"), "grant 要"), (("set", "games"), "set 要"),
                             (("history", "games", "--days", "0"), "--days"), (("show", "games", "--csv"), "--csv"),
                             (("status", "--days", "3"), "--days"),
                             (("frobnicate",), "frobnicate"), (("status", "--bogus"), "--bogus"),
                             (("status", "--hours", "07:00-20:00"), "--hours"),
                             (("grant", "games", "0:10", "--json"), "--json")):
            with self.subTest(words=words):
                out = self.ctl(*words)
                self.assertEqual(out.returncode, 2, out.stdout + out.stderr)
                self.assertEqual(len(out.stderr.splitlines()), 1, out.stderr)
                self.assertIn(named, out.stderr)
                self.assertIn("vespractl --help", out.stderr)

    def test_every_command_as_the_parent(self):
        for words in (("set", "games", TYPED_WEEK, "07:00-20:30"), ("exempt", "backup"), ("set", "lp", "0:40"),
                      ("grant", "games", "0:10"), ("grant", "machine", "0:05")):
            with self.subTest(words=words):
                out = self.ctl(*words)
                self.assertEqual((out.returncode, out.stderr), (0, ""))
        rows = self.accounts(self.guard)
        self.assertEqual((rows[A]["kind"], rows[A]["allowances"], rows[A]["extra"]), ("limited", WEEK, 600))
        self.assertEqual(rows[A]["hours"].split(",")[0], "07:00-20:30")
        self.assertEqual(rows[P]["kind"], "exempt")
        self.assertEqual(rows[B]["allowances"].split(",")[6], "40:00")
        status = self.ctl("status")
        self.assertEqual(status.returncode, 0, status.stderr)
        self.assertEqual(status.stdout.splitlines()[0].split(), ["账户", "名称", "类别", "还剩", "已用", "加时", "计时中"])
        lines = {line.split()[1]: line.split() for line in status.stdout.splitlines()[1:]}
        self.assertEqual(lines["games"][2], "限时")
        self.assertEqual(lines["games"][5], "0:10")
        self.assertEqual(lines["backup"][2:4], ["家长", "-"])
        self.assertIn("machine", status.stdout.splitlines()[1])
        # One account's whole set-up: a line each; a parent's has nothing counted to show.
        shown, week = self.shown("games")
        self.assertEqual((shown["类别"], shown["加时"]), ("限时 (limited)", "0:10"))
        # The week as a table of seven days from Monday: each day's time and hours.
        self.assertEqual([day[0] for day in week], ["周一", "周二", "周三", "周四", "周五", "周六", "周日"])
        self.assertEqual([day[1] for day in week], TYPED_WEEK.split(","))
        self.assertEqual({day[2] for day in week}, {"07:00-20:30"})
        self.assertEqual(set(dict(line.split(None, 1) for line in self.ctl("show", "backup").stdout.splitlines())),
                         {"账户", "名称", "类别"})
        self.assertIn("还剩", self.ctl("show", "machine").stdout)
        # The same for a program: JSON, what does not apply left out rather than made up.
        parsed = {row["account"]: row for row in json.loads(self.ctl("status", "--json").stdout)}
        self.assertEqual(parsed["machine"]["kind"], "machine")
        self.assertNotIn("used", parsed["machine"])
        self.assertEqual((parsed[A]["kind"], parsed[A]["extra"], parsed[A]["hours"].split(",")[0]),
                         ("limited", 600, "07:00-20:30"))
        # Every figure in seconds, the week's allowances too, Monday first.
        self.assertEqual(parsed[A]["allowances"], [3600] * 5 + [7200] * 2)
        self.assertEqual(len(parsed["machine"]["allowances"]), 7)
        self.assertNotIn("allowances", parsed[P])
        self.assertNotIn("left", parsed[P])
        table = self.ctl("status", "--csv").stdout.splitlines()
        self.assertEqual(table[0], "account,name,kind,left,used,extra,counting")
        csv_rows = {line.split(",")[1]: line.split(",") for line in table[1:]}
        # (What is left is a number of seconds; near midnight it shrinks with the day between two reads.)
        self.assertEqual(csv_rows["games"][2], "limited")
        self.assertTrue(csv_rows["games"][3].isdigit(), csv_rows["games"])
        self.assertEqual(csv_rows["backup"][3:6], ["", "", ""])
        # The machine's row has its use too.
        machine = self.ctl("history", "machine", "--days", "2", "--json")
        self.assertEqual(machine.returncode, 0, machine.stderr)
        self.assertEqual(len(json.loads(machine.stdout)), 2)
        days = json.loads(self.ctl("history", "games", "--days", "3", "--json").stdout)
        self.assertEqual(len(days), 3)
        self.assertEqual({"date", "weekday", "seconds", "allowance"}, set(days[-1]))
        self.assertIn(days[-1]["weekday"], ("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"))
        text = self.ctl("history", "games", "--days", "2").stdout.splitlines()
        self.assertEqual(text[0].split(), ["日期", "星期", "已用", "当天的时间"])
        weekdays = dict(zip(("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"), ("周一", "周二", "周三", "周四", "周五", "周六", "周日")))
        self.assertEqual(len(text), 4)
        self.assertEqual(text[-2].split()[:2], [days[-1]["date"], weekdays[days[-1]["weekday"]]])
        # Below the days: this week's total and last week's, of two weeks whatever --days shows.
        self.assertRegex(text[-1], r"^本周 \d+:\d\d(:\d\d)?，上周 \d+:\d\d(:\d\d)?$")
        history = self.ctl("history", "games", "--days", "3", "--csv")
        self.assertEqual(history.returncode, 0, history.stderr)
        csv = history.stdout.splitlines()
        self.assertEqual(csv[0], "date,seconds,allowance")
        self.assertEqual(len(csv), 4)
        self.assertTrue(csv[3].endswith(",0") or csv[3].split(",")[2].isdigit())
        # limit keeps the week it had; unlist makes it the machine's again.
        for words, kind in ((("limit", "backup"), "limited"), (("unlist", "backup"), "machine"),
                            (("limit", "games"), "limited")):
            with self.subTest(words=words):
                self.assertEqual(self.ctl(*words).returncode, 0)
                # An account not listed, not logged on and not a person's (uid below 1000) is not shown.
                row = self.accounts(self.guard).get(self.uid_of(words[1]), {"kind": "machine"})
                self.assertEqual(row["kind"], kind)
        self.assertEqual(self.accounts(self.guard)[A]["allowances"], WEEK)

    def test_in_english(self):
        """Under an English locale every word is English; what a program reads stays as it is."""
        english = "en_US.UTF-8"
        self.assertEqual(self.ctl("set", "games", "0:30", locale=english).returncode, 0)
        self.assertEqual(self.ctl("grant", "games", "0:10", locale=english).returncode, 0)
        for words, stream, expected in ((("--help",), "stdout", "usage: vespractl"),
                                        ((), "stderr", "vespractl: no command given; see 'vespractl --help'."),
                                        (("grant", "games"), "stderr", "grant takes an ACCOUNT"),
                                        (("show", "nobody-here"), "stderr", "No account is named “nobody-here”."),
                                        (("set", "games", "1:00", "25:00-26:00"), "stderr",
                                         "“25:00-26:00” is not a stretch")):
            with self.subTest(words=words):
                out = self.ctl(*words, locale=english)
                self.assertIn(expected, getattr(out, stream))
                self.assertFalse(any("\u4e00" <= c <= "\u9fff" for c in out.stdout + out.stderr), out.stdout + out.stderr)
        status = self.ctl("status", locale=english).stdout.splitlines()
        self.assertEqual(status[0].split(), ["account", "name", "kind", "left", "used", "extra", "counting"])
        self.assertEqual({line.split()[1]: line.split()[2] for line in status[1:]}["games"], "limited")
        shown, week = self.shown("games", locale=english)
        self.assertEqual((shown["kind"], shown["extra"], shown["counting"]), ("limited", "0:10", "no"))
        self.assertEqual([day[0] for day in week], ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"])
        history = self.ctl("history", "games", "--days", "1", locale=english).stdout.splitlines()
        self.assertEqual(history[0].split(), ["date", "day", "used", "allowance"])
        self.assertIn(history[1].split()[1], ("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"))
        # A refusal of the guard's own, in English too.
        wrong = self.ctl("--ask-password", "grant", "games", "0:05", uid=A, password="111111", locale=english)
        self.assertEqual(wrong.returncode, 1)
        self.assertIn("Wrong PIN, try again!", wrong.stderr)
        # The machine-readable forms are the same in every language.
        self.assertEqual(self.ctl("status", "--csv", locale=english).stdout.splitlines()[0],
                         "account,name,kind,left,used,extra,counting")

    def test_grant_adds_takes_back_and_sets_what_is_left(self):
        # At noon: what is left is not cut short by the day's end, whenever the test runs.
        self.assertEqual(self.guard.stop(), 0)
        self.guards.remove(self.guard)
        self.guard = self.start_guard(env=faked_clock(time.strftime("%Y-%m-%d") + " 12:00:00"))
        self.assertEqual(self.ctl("set", "games", "0:30").returncode, 0)
        # (what is left, the extra) after each, the child not logged on: nothing counts meanwhile.
        for given, left, extra in (("+0:10", 40 * 60, 600), ("-0:15", 25 * 60, 0), ("=0:50", 50 * 60, 1500),
                                  ("-1:39", 0, 0), ("0:05", 5 * 60, 300), ("+0:00:30", 5 * 60 + 30, 330)):
            with self.subTest(given=given):
                out = self.ctl("grant", "games", given)
                self.assertEqual((out.returncode, out.stderr), (0, ""))
                row = self.accounts(self.guard)[A]
                self.assertEqual((row["left"], row["extra"]), (left, extra))
        self.assertEqual(self.ctl("grant", "machine", "=0:07").returncode, 0)
        self.assertEqual(self.accounts(self.guard)[MACHINE]["left"], 7 * 60)
        # Never above a whole day, never a sign without a time, never a bare number.
        for given in ("=24:01", "-0:00", "+x", "+10", "+1:5"):
            with self.subTest(given=given):
                out = self.ctl("grant", "games", given)
                self.assertEqual(out.returncode, 1, out.stderr)
                self.assertEqual(len(out.stderr.splitlines()), 1, out.stderr)
        # What reads only as minutes and seconds (as vespractl read it before) is refused with both readings.
        for given, typed in (("+45:00", "45:00"), ("=90:30", "90:30")):
            with self.subTest(given=given):
                out = self.ctl("grant", "games", given, locale="en_US.UTF-8")
                self.assertEqual(out.returncode, 1, out.stderr)
                self.assertIn(typed, out.stderr)
        self.assertIn("0:45", self.ctl("grant", "games", "+45:00", locale="en_US.UTF-8").stderr)
        self.assertIn("1:30:30", self.ctl("set", "games", "1:00,90:30,1:00,1:00,1:00,1:00,1:00").stderr)
        self.assertEqual(self.accounts(self.guard)[A]["left"], 5 * 60 + 30)
        self.assertEqual(self.accounts(self.guard)[A]["allowances"].split(",")[0], "30:00")

    def test_a_child_sees_its_own_account_and_is_refused_the_rest(self):
        self.assertEqual(self.ctl("set", "games", "0:30").returncode, 0)
        self.logind.log_on("a1", A)
        self.assertTrue(wait_for(lambda: self.accounts(self.guard)[A]["counting"], 10))
        status = self.ctl("status", uid=A)
        self.assertEqual(status.returncode, 0, status.stderr)
        self.assertEqual([line.split()[1] for line in status.stdout.splitlines()[1:]], ["games"])
        self.assertEqual(self.ctl("history", "games", uid=A).returncode, 0)
        # A sibling exists: the child is told that only a parent sees it, not that it is nobody.
        sibling = self.ctl("show", "lp", uid=A)
        self.assertEqual(sibling.returncode, 1, sibling.stdout)
        self.assertIn("只有家长", sibling.stderr)
        for words in (("history", "lp"), ("grant", "games", "0:10"), ("exempt", "games")):
            with self.subTest(words=words):
                out = self.ctl(*words, uid=A)
                self.assertEqual(out.returncode, 1, out.stdout)
                self.assertTrue(out.stderr.startswith("vespractl: "), out.stderr)
        wrong = self.ctl("--ask-password", "grant", "games", "0:10", uid=A, password="111111")
        self.assertEqual(wrong.returncode, 1)
        self.assertIn("密码错了", wrong.stderr)
        self.assertEqual(self.accounts(self.guard)[A]["extra"], 0)
        right = self.ctl("--ask-password", "grant", "games", "0:10", uid=A, password="480759")
        # From a pipe: read as it comes, with no prompt glued to the next line.
        self.assertEqual((right.returncode, right.stderr.strip()), (0, ""), right.stderr)
        self.assertEqual(self.accounts(self.guard)[A]["extra"], 600)
        # A guard that is not there: one sentence, none of the bus's own words.
        down = subprocess.run([VESPRACTL, "--bus", "unix:path=/nonexistent", "status"], capture_output=True, text=True,
                              timeout=60)
        self.assertEqual(down.returncode, 1)
        self.assertEqual(len(down.stderr.splitlines()), 1, down.stderr)
        self.assertIn("没有运行", down.stderr)
        self.assertNotIn("org.freedesktop", down.stderr)
        unknown = self.ctl("grant", "no-such-account-here", "0:10")
        self.assertEqual(unknown.returncode, 1)
        self.assertIn("没有名为", unknown.stderr)

    def test_set_changes_only_what_it_is_given(self):
        # A parent's account is not limited by a set that names it: limit says so first.
        self.assertEqual(self.ctl("exempt", "backup").returncode, 0)
        for words in (("set", "backup", "0:40"), ("set", "backup", "0:40", "07:00-20:30")):
            with self.subTest(words=words):
                out = self.ctl(*words)
                self.assertEqual(out.returncode, 1, out.stdout + out.stderr)
                self.assertIn("vespractl limit backup", out.stderr)
                self.assertEqual(self.accounts(self.guard)[P]["kind"], "exempt")
        self.assertEqual(self.ctl("limit", "backup").returncode, 0)
        self.assertEqual(self.ctl("set", "backup", "0:40").returncode, 0)
        self.assertEqual(self.accounts(self.guard)[P]["allowances"].split(",")[0], "40:00")
        self.assertEqual(self.ctl("set", "games", "1:00", "07:00-20:30").returncode, 0)
        # The time alone: the bedtime stays.
        self.assertEqual(self.ctl("set", "games", "0:45").returncode, 0)
        row = self.accounts(self.guard)[A]
        self.assertEqual((row["allowances"].split(",")[0], row["hours"].split(",")[0]), ("45:00", "07:00-20:30"))
        self.assertEqual(self.ctl("set", "games", "0:45", "--hours", "08:00-19:00").returncode, 0)
        self.assertEqual(self.accounts(self.guard)[A]["hours"].split(",")[0], "08:00-19:00")
        # With an administrator's yes (polkit) instead of root: each of its two calls asks, and both pass;
        # polkit is asked on the bus alone (on the socket it could only be told a process's number).
        polkit = MockPolkit(self.bus, self.bus_folder)
        self.addCleanup(polkit.stop)
        polkit.allow("org.vespra.Guard.manage")
        out = self.ctl("set", "games", "0:30", uid=A)
        row = self.accounts(self.guard)[A]
        if self.polkit_asked:
            self.assertEqual((out.returncode, out.stderr), (0, ""))
            self.assertEqual((row["allowances"].split(",")[0], row["hours"].split(",")[0]), ("30:00", "08:00-19:00"))
        else:
            self.assertEqual(out.returncode, 1, out.stderr)
            self.assertIn("polkit", out.stderr)
            self.assertEqual(row["allowances"].split(",")[0], "45:00")
            self.assertNotIn("CheckAuthorization", [str(call[1]) for call in polkit.mock.GetCalls()],
                             "polkit was asked of a process on the socket")

    def test_a_day_may_have_several_stretches(self):
        # Quoted or not, the words after the time are one day's stretches; a refusal names the fault.
        for words, kept, refused in (
                (("1:00", "15:00-20:30 07:00-08:00"), "07:00-08:00 15:00-20:30", None),
                (("1:00", "07:00-08:00", "15:00-20:30"), "07:00-08:00 15:00-20:30", None),
                (("1:00", "--hours", "09:00-12:00 12:00-18:00"), "09:00-18:00", None),
                # Six stretches a day, the days by ", ": sent as the guard reads it, within its bound.
                (("1:00", ", ".join([SIX_STRETCHES] * 7)), SIX_STRETCHES, None),
                (("1:00", "07:00-08:00,15:00-20:30"), None, "是 2 天的时段"),
                (("1:00", "07:00-09:00 08:00-10:00"), None, "时段 07:00-09:00 和 08:00-10:00 重叠了"),
                (("1:00", ",".join(["07:00-20:30"] * 2 + ["07:00-08:00 15:00"] + ["07:00-20:30"] * 4)), None,
                 "的时段：“15:00”不是“时:分-时:分”的时段"),
                (("1:00", " ".join(f"{h:02}:00-{h:02}:30" for h in range(7))), None, "一天最多 6 个时段")):
            with self.subTest(words=words):
                before = self.accounts(self.guard).get(A, {}).get("hours")
                out = self.ctl("set", "games", *words)
                if refused:
                    self.assertEqual(out.returncode, 1, out.stdout + out.stderr)
                    self.assertIn(refused, out.stderr)
                    self.assertEqual(len(out.stderr.splitlines()), 1, out.stderr)
                    self.assertEqual(self.accounts(self.guard).get(A, {}).get("hours"), before)
                else:
                    self.assertEqual((out.returncode, out.stderr), (0, ""))
                    self.assertEqual(self.accounts(self.guard)[A]["hours"], ",".join([kept] * 7))
        self.assertEqual(self.ctl("set", "games", "1:00", "07:00-08:00 15:00-20:30").returncode, 0)
        # Shown as set reads it, a day's stretches by spaces: a line can be typed back.
        lines = self.ctl("show", "games").stdout.splitlines()
        self.assertIn("07:00-08:00 15:00-20:30", lines[-5], "\n".join(lines))

    def test_it_cannot_be_traced_or_read_by_the_account_that_runs_it(self):
        waiting = subprocess.Popen(self.as_account_command(A, VESPRACTL, "--bus", self.bus.address, "--ask-password",
                                                           "grant", "games", "0:10"),
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(waiting.kill)
        # Asking for the password (its prompt goes to a terminal only): vespractl itself, as the
        # child, made non-dumpable as it starts, whereupon the kernel gives its /proc files to root.
        def asking():
            status = Path(f"/proc/{waiting.pid}/status").read_text()
            return (Path(f"/proc/{waiting.pid}/wchan").read_text().endswith(("pipe_read", "pipe_wait"))
                    and "Name:\tvespractl" in status and f"Uid:\t{A}\t" in status)
        self.assertTrue(wait_for(asking, 10), Path(f"/proc/{waiting.pid}/status").read_text())
        self.assertEqual(os.stat(f"/proc/{waiting.pid}/mem").st_uid, 0, "vespractl's memory is its account's to read")
        for attempt in (["cat", f"/proc/{waiting.pid}/mem"], ["cat", f"/proc/{waiting.pid}/environ"]):
            with self.subTest(attempt=attempt[0]):
                result = subprocess.run(self.as_account_command(A, *attempt), capture_output=True, text=True,
                                        timeout=30)
                self.assertNotEqual(result.returncode, 0, result.stdout[:200])

    def uid_of(self, name):
        return {"games": A, "lp": B, "backup": P}[name]


class VespractlOnTheSocketTest(VespractlTest):
    """The same commands on the guard's own socket, where the caller is the kernel's word: the parent as
    root, a child's own account and its password, polkit's yes for a process that is not root."""

    polkit_asked = False

    def channel(self):
        return ["--socket", str(self.guard.socket)]

    # What does not depend on the channel is tried once, on the bus.
    test_usage = test_in_english = test_it_cannot_be_traced_or_read_by_the_account_that_runs_it = None

    def test_a_guard_that_takes_no_one_is_given_up_on(self):
        # A socket whose queue of connections is full and never taken: vespractl says so, it does not hang.
        path = Path(self.window_folder) / "full.socket"
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(listener.close)
        listener.bind(str(path))
        listener.listen(0)
        waiting = []
        while True:
            filler = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            filler.setblocking(False)
            self.addCleanup(filler.close)
            try:
                filler.connect(str(path))
            except BlockingIOError:
                break
            waiting.append(filler)
        out = subprocess.run([VESPRACTL, "--socket", str(path), "status"], capture_output=True, text=True, timeout=60)
        self.assertEqual(out.returncode, 1, out.stdout + out.stderr)
        self.assertIn("没有运行", out.stderr)

    def test_a_socket_not_served_by_root_is_told_nothing(self):
        # An account's own program at a path vespractl is pointed to: nothing is sent to it.
        folder = Path(self.window_folder) / f"fake-{A}"
        folder.mkdir()
        os.chown(folder, A, A)
        fake = folder / "guard.socket"
        listener = subprocess.Popen(self.as_account_command(
            A, "/usr/bin/python3", "-c",
            "import socket,sys; s=socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(); print(flush=True);"
            "c,_=s.accept(); sys.stdout.write(repr(c.recv(4096))); sys.stdout.flush()", str(fake)),
            stdout=subprocess.PIPE, text=True)
        self.addCleanup(listener.kill)
        listener.stdout.readline()
        out = subprocess.run([VESPRACTL, "--socket", str(fake), "--ask-password", "grant", "games", "0:10"],
                             capture_output=True, text=True, timeout=60, input="480759\n")
        self.assertEqual(out.returncode, 1, out.stdout + out.stderr)
        self.assertIn(str(fake), out.stderr)
        listener.kill()
        self.assertNotIn("480759", listener.communicate(timeout=10)[0])


if __name__ == "__main__":
    unittest.main()
