# SPDX-License-Identifier: GPL-3.0-or-later
"""What the program does when its store, its disk or its settings go wrong:
never a crash or a hang, one clear report, nothing given back, and where the
fault goes away the count is saved again without a restart."""

import os
import subprocess
import time

from harness import Install, MountNamespace, ProgramTestCase, seconds, wait_for


def drop_column(install):
    install.sql("CREATE TABLE t AS SELECT 日期, 设置时间, 密码 FROM 设置; DROP TABLE 设置; ALTER TABLE t RENAME TO 设置;")


def damage_pages(install):
    with open(install.store, "r+b") as f:
        f.seek(1024)
        f.write(b"\xaa" * 1024)


def truncate(install):
    os.truncate(install.store, 1500)


def write_ini(text):
    return lambda install: (install.folder / "vespra.ini").write_text(text)


class StartUpFaultTest(ProgramTestCase):
    """Faults that are there when the program starts."""

    def prepared(self, remaining="30:00"):
        self.install.make_store()
        today = self.today_text()
        # The tool's last connection checkpoints the journal into the file itself.
        self.install.set_row(date=today, remaining=remaining)
        self.assertFalse((self.install.folder / "set.db-wal").exists())
        return today

    def check_refused_start(self, fault, words, counts=False):
        self.prepared()
        before = self.install.store.read_bytes() if self.install.store.exists() else None
        fault(self.install)
        damaged = self.install.store.read_bytes() if self.install.store.exists() else None
        program = self.start()
        self.assertTrue(wait_for(program.reports, 10), program.stderr())
        time.sleep(2.5)
        self.assertTrue(program.alive())
        reports = program.reports()
        self.assertEqual(len(reports), 1, reports)
        for word in words:
            self.assertIn(word, reports[0])
        self.assertEqual(self.install.shutdown_requests(), [])
        if not counts:
            after = self.install.store.read_bytes() if self.install.store.exists() else None
            self.assertEqual(after, damaged, "the fault's file was changed")
        self.assertIsNotNone(program.window())
        return before

    def test_missing_store(self):
        self.check_refused_start(lambda i: i.store.unlink(), ["set.db", "找不到", "vespra-setup"])
        self.assertFalse(self.install.store.exists())

    def test_wrong_key(self):
        self.check_refused_start(write_ini("DbPassword=not the key\n"), ["set.db", "DbPassword"])

    def test_truncated_file(self):
        self.check_refused_start(truncate, ["set.db"])

    def test_damaged_pages(self):
        self.check_refused_start(damage_pages, ["set.db"])

    def test_no_row(self):
        self.check_refused_start(lambda i: i.sql("delete from 设置;"), ["set.db", "没有数据行"])

    def test_missing_column(self):
        self.check_refused_start(drop_column, ["set.db", "缺少“剩余时间”列"])

    def test_text_that_is_not_a_time(self):
        for bad in ["", "9:5", "ab:cd", "999:99", "9" * 5000]:
            with self.subTest(bad=bad[:8]):
                self.tearDown()
                self.setUp()
                self.check_refused_start(lambda i: i.set_row(remaining=bad), ["剩余时间"])

    def test_malformed_settings_file(self):
        for text in ["ShutdownCommand='unclosed\n", "DbPassword=\n", "Shutdown=x\n", "DbPassword=\xff\n"]:
            with self.subTest(text=text):
                self.tearDown()
                self.setUp()
                path = self.install.folder / "vespra.ini"
                self.check_refused_start(lambda i: path.write_bytes(text.encode("latin-1")), ["vespra.ini"])

    def test_two_rows_are_reported_and_the_first_is_used(self):
        self.prepared()
        self.install.sql("insert into 设置 select 日期, '50:00', '50:00', 密码 from 设置;")
        program = self.start()
        self.assertTrue(wait_for(lambda: self.install.remaining() == "29:58", 10))
        self.assertEqual(len(program.reports()), 1)
        self.assertIn("不止一行", program.reports()[0])
        self.assertEqual(self.install.sql("select 剩余时间 from 设置 where 设置时间='50:00';"), ["50:00"])


class ReadOnlyTest(ProgramTestCase):
    """A store that cannot be written: the program counts, reports once, and the store stays as it was."""

    def setUp(self):
        super().setUp()
        self.namespace = MountNamespace()

    def tearDown(self):
        super().tearDown()
        self.namespace.stop()

    def run_read_only(self, target):
        self.install.make_store()
        today = self.today_text()
        self.install.set_row(date=today, remaining="30:00")
        self.namespace.run("mount", "--bind", str(target), str(target))
        self.namespace.run("mount", "-o", "remount,bind,ro", str(target))
        before = self.install.store.read_bytes()
        program = self.start(prefix=self.namespace.prefix)
        self.assertTrue(wait_for(program.reports, 10), program.stderr())
        time.sleep(2.5)
        self.assertTrue(program.alive())
        self.assertEqual(len(program.reports()), 1, program.reports())
        self.assertEqual(self.install.store.read_bytes(), before)
        self.assertEqual(self.install.remaining(), "30:00")
        return program.reports()[0]

    def test_read_only_file(self):
        report = self.run_read_only(self.install.store)
        self.assertIn("set.db", report)
        self.assertIn("只读", report)

    def test_read_only_folder(self):
        report = self.run_read_only(self.install.folder)
        self.assertIn("set.db", report)

    def read_only_program(self, today=False, **row):
        self.install.make_store()
        if today:
            row["date"] = self.today_text()
        self.install.set_row(**row)
        self.namespace.run("mount", "--bind", str(self.install.store), str(self.install.store))
        self.namespace.run("mount", "-o", "remount,bind,ro", str(self.install.store))
        return self.start(prefix=self.namespace.prefix)

    def test_a_new_day_on_a_read_only_store_still_counts_and_shuts_down(self):
        # Yesterday's row with a three-second allowance: the reset cannot be written, the count runs all the same.
        program = self.read_only_program(date="1 Jan 2000", set_time="00:03", remaining="50:00")
        self.assertTrue(wait_for(self.install.shutdown_requests, 20), program.stderr())
        self.assertEqual(len(program.reports()), 1, program.reports())
        self.assertIn("只读", program.reports()[0])
        self.assertEqual(self.install.row()[:3], ["1 Jan 2000", "00:03", "50:00"])

    def test_the_hidden_window_comes_back_at_one_minute_though_nothing_is_saved(self):
        program = self.read_only_program(today=True, remaining="01:04")
        window = program.window()
        self.assertIsNotNone(window, program.stderr())
        x, y, _, _ = program.geometry(window)
        program.click(x + 1 + 255 + 11, y + 1 + 5 + 11)  # "×"
        self.assertTrue(wait_for(lambda: not program.window(timeout=0.2), 5))
        self.assertIsNotNone(program.window(timeout=15), program.stderr())
        self.assertEqual(self.install.remaining(), "01:04")


class WhileCountingFaultTest(ProgramTestCase):
    def counting(self, install=None):
        install = install or self.install
        install.make_store()
        install.set_row(date="", set_time="30:00", remaining="30:00")
        program = self.start(install)
        self.assertTrue(wait_for(lambda: install.remaining() == "29:58", 10), program.stderr())
        return program

    def test_locked_store_then_released(self):
        program = self.counting()
        holder = subprocess.Popen(["sqlcipher", "-batch", str(self.install.store)], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        holder.stdin.write("PRAGMA key='kestr_vy';\nBEGIN EXCLUSIVE;\nupdate 设置 set 日期=日期;\nselect 'held';\n")
        holder.stdin.flush()
        self.assertEqual(holder.stdout.readline().strip(), "held")
        try:
            self.assertTrue(wait_for(program.reports, 5))
            held = self.install.remaining()  # a reader still sees the last saved value
            time.sleep(3)
            self.assertEqual(self.install.remaining(), held)
            self.assertEqual(len(program.reports()), 1)
            self.assertIn("占用", program.reports()[0])
        finally:
            holder.stdin.write("ROLLBACK;\n.quit\n")
            holder.stdin.close()
            holder.wait(10)
            holder.stdout.close()
            holder.stderr.close()
        # Saved again at the next tick, without a restart, and lower than before the lock.
        self.assertTrue(wait_for(lambda: seconds(self.install.remaining()) < seconds(held) - 3, 4))
        self.assertEqual(len(program.reports()), 1)

    def test_disk_full_then_freed(self):
        namespace = MountNamespace()
        try:
            small = self.install.folder / "small"
            small.mkdir()
            namespace.run("mount", "-t", "tmpfs", "-o", "size=96m", "tmpfs", str(small))
            install = Install(folder=small, namespace=namespace)
            program = self.counting(install)
            filler = small / "filler"
            namespace.run("sh", "-c", f"dd if=/dev/zero of={filler} bs=64k 2>/dev/null; sync", check=False)
            self.assertTrue(wait_for(program.reports, 6), program.stderr())
            full = install.remaining()
            time.sleep(3)
            self.assertTrue(program.alive())
            self.assertEqual(install.remaining(), full)
            self.assertEqual(len(program.reports()), 1, program.reports())
            self.assertIn("磁盘已满", program.reports()[0])
            namespace.run("rm", str(filler))
            self.assertTrue(wait_for(lambda: seconds(install.remaining()) < seconds(full) - 3, 4))
            self.assertEqual(len(program.reports()), 1)
            self.assertEqual(install.sql("PRAGMA integrity_check;"), ["ok"])
        finally:
            for program in self.programs:
                program.kill()
            self.programs.clear()
            namespace.stop()
