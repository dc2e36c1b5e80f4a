# SPDX-License-Identifier: GPL-3.0-or-later
import os
import signal
import subprocess
import time

from harness import ProgramTestCase, seconds, wait_for


class CountdownTest(ProgramTestCase):
    def test_a_new_day_starts_from_the_allowance_and_writes_the_date(self):
        self.install.make_store()
        self.install.set_row(date="1 Jan 2000", set_time="45:00", remaining="00:07")
        program = self.start()
        self.assertTrue(wait_for(lambda: self.install.row()[0] != "1 Jan 2000", 10))
        self.assertTrue(wait_for(lambda: self.install.remaining() == "44:58", 10))
        self.assertIsNotNone(program.window())
        entry = (self.install.xdg / "autostart" / "vespra.desktop").read_text()
        self.assertIn(f'Exec="{self.install.folder}/vespra"\n', entry)

    def test_a_restart_on_the_same_day_goes_on_from_the_stored_time(self):
        self.install.make_store()
        today = self.today_text()
        self.install.set_row(date=today, remaining="30:00")
        program = self.start()
        self.assertTrue(wait_for(lambda: self.install.remaining() == "29:58", 10))
        program.kill()
        self.assertEqual(self.install.row()[0], today)
        left = seconds(self.install.remaining())
        self.start()
        self.assertTrue(wait_for(lambda: seconds(self.install.remaining()) == left - 2, 10))

    def test_time_used_up_runs_the_shutdown_command_once(self):
        self.install.make_store()
        today = self.today_text()
        self.install.set_row(date=today, remaining="00:03")
        program = self.start()
        self.assertTrue(wait_for(lambda: self.install.shutdown_requests(), 15))
        requests = self.install.shutdown_requests()
        elapsed = float(requests[0].split()[0]) - (time.time() - (time.monotonic() - program.started))
        time.sleep(3)
        requests = self.install.shutdown_requests()
        self.assertEqual(len(requests), 1, requests)
        self.assertEqual(requests[0].split(" ", 1)[1], "-s -t 0")
        # 00:02, 00:01, 00:00, then the command: never before the fourth tick after start-up
        # (the exact tick is the engine tests' to show).
        self.assertGreater(elapsed, 3.5)
        self.assertEqual(self.install.remaining(), "00:00")
        self.assertTrue(program.alive())

    def test_kill_while_counting_never_gives_time_back(self):
        self.install.make_store()
        today = self.today_text()
        self.install.set_row(date=today, remaining="40:00")
        last = seconds("40:00")
        for _ in range(3):
            program = self.start()
            self.assertTrue(wait_for(lambda: seconds(self.install.remaining()) < last - 1, 10))
            program.process.send_signal(signal.SIGSTOP)
            before = seconds(self.install.remaining())
            program.kill()
            after = seconds(self.install.remaining())
            self.assertEqual(after, before)
            self.assertLess(after, last)
            last = after
        self.assertEqual(self.install.sql("PRAGMA integrity_check;"), ["ok"])


class StoreToolTest(ProgramTestCase):
    def test_makes_one_row_and_refuses_to_replace_it(self):
        tool = str(self.install.folder / "vespra-setup")
        subprocess.run([tool, str(self.install.folder)], check=True, capture_output=True)
        date, set_time, remaining, password = self.install.row()
        self.assertEqual((date, set_time, remaining), ("", "60:00", "60:00"))
        self.assertTrue(password.startswith("$argon2id$"))
        self.install.set_row(remaining="12:34")
        again = subprocess.run([tool, str(self.install.folder)], capture_output=True, text=True)
        self.assertNotEqual(again.returncode, 0)
        self.assertIn("--force", again.stderr)
        self.assertEqual(self.install.remaining(), "12:34")
        subprocess.run([tool, "--force", str(self.install.folder)], check=True, capture_output=True)
        self.assertEqual(self.install.remaining(), "60:00")

    def test_writes_the_same_autostart_entry_as_the_program(self):
        env = dict(os.environ, XDG_CONFIG_DIRS=str(self.install.xdg))
        subprocess.run([str(self.install.folder / "vespra-setup"), "--autostart"], env=env, check=True,
                       capture_output=True)
        entry = self.install.xdg / "autostart" / "vespra.desktop"
        written = entry.stat().st_mtime_ns, entry.read_text()
        self.assertIn(f'Exec="{self.install.folder}/vespra"\n', written[1])
        self.install.make_store()
        program = self.start()
        self.assertIsNotNone(program.window())
        # Counting: the load routine, which writes the entry first, has run.
        self.assertTrue(wait_for(lambda: self.install.remaining() != "60:00", 10), program.stderr())
        self.assertEqual((entry.stat().st_mtime_ns, entry.read_text()), written)  # found equal, not rewritten
        self.assertEqual(program.reports(), [])

    def test_uses_the_key_of_the_settings_file(self):
        (self.install.folder / "vespra.ini").write_text("DbPassword=other key\n")
        subprocess.run([str(self.install.folder / "vespra-setup")], check=True, capture_output=True)
        self.assertEqual(self.install.sql("select 设置时间 from 设置;", key="other key"), ["60:00"])
        self.assertEqual(self.install.sql("select count(*) from sqlite_master;", check=False), [])


class InstallTest(ProgramTestCase):
    def test_the_readme_lands_where_the_help_message_names_it(self):
        build, docs = os.environ.get("VESPRA_BUILD_DIR"), os.environ.get("VESPRA_DOC_DIR")
        if not build or not docs:
            self.skipTest("VESPRA_BUILD_DIR and VESPRA_DOC_DIR name the build and its documentation folder")
        root = self.install.folder / "root"
        subprocess.run(["cmake", "--install", build], env=dict(os.environ, DESTDIR=str(root)), check=True,
                       capture_output=True)
        self.assertTrue((root / docs.lstrip("/") / "README.md").is_file())
