"""kill -9 at random moments never gives time back, costs at most the second
being counted, and never leaves a half-written or damaged store."""

import os
import random
import subprocess
import time

from harness import ProgramTestCase, seconds, wait_for

KILLS = int(os.environ.get("VESPRA_KILLS", "50"))
DIALOG_KILLS = int(os.environ.get("VESPRA_DIALOG_KILLS", "20"))


class CrashSafetyTest(ProgramTestCase):
    def test_kills_while_counting(self):
        rng = random.Random(int(os.environ.get("VESPRA_SEED", "20261215")))
        self.install.make_store()
        self.install.set_row(date="", set_time="90:00", remaining="90:00")
        stored = None
        for kill in range(KILLS):
            program = self.start()
            if stored is None:  # the first start gives the day's allowance
                self.assertTrue(wait_for(lambda: self.install.remaining() == "90:00", 10))
                stored = seconds("90:00")
            # The first saved tick marks the start of counting.
            first = wait_for(lambda: (lambda v: v if v < stored else None)(seconds(self.install.remaining())), 10,
                             interval=0.01)
            counting_since = time.monotonic()
            self.assertIsNotNone(first, program.stderr())
            time.sleep(rng.uniform(0, 2.5))
            killed_at = time.monotonic()
            program.kill()
            after = seconds(self.install.remaining())
            counted = first - after
            elapsed = killed_at - counting_since
            with self.subTest(kill=kill):
                self.assertLessEqual(after, first, "time given back")
                # Lost: seconds run but not charged; never more than the one being counted
                # (plus how late the first save was seen).
                self.assertLess(elapsed - counted, 1.35, (elapsed, counted))
                self.assertGreater(elapsed - counted, -1.35, (elapsed, counted))
            stored = after
            self.programs.remove(program)
        self.assertEqual(self.install.sql("PRAGMA integrity_check;"), ["ok"])

    def test_kills_while_the_settings_dialog_saves(self):
        rng = random.Random(int(os.environ.get("VESPRA_SEED", "20261215")) + 1)
        self.install.make_store()
        today = self.today_text()
        self.install.set_row(date=today, set_time="40:00", remaining="40:00")
        password = "480759"
        old = self.install.row()
        outcomes = set()
        for kill in range(DIALOG_KILLS):
            program = self.start()
            window = program.window()
            self.assertIsNotNone(window)
            x, y, _, _ = program.geometry(window)
            program.click(x + 1 + 16, y + 1 + 16)
            dialog = program.window("^设置$", timeout=5)
            self.assertIsNotNone(dialog)
            allowance = "41:00" if old[1] == "40:00" else "40:00"
            new_password = str(1000 + kill)
            self.display.xdotool("type", "--delay", "15", password)
            self.display.xdotool("key", "Tab")
            self.display.xdotool("type", "--delay", "15", allowance.replace(":", ""))
            self.display.xdotool("key", "Tab")
            self.display.xdotool("type", "--delay", "15", new_password)
            self.display.xdotool("key", "Tab")
            self.display.xdotool("type", "--delay", "15", new_password)
            dx, dy, _, _ = program.geometry(dialog)
            self.display.xdotool("mousemove", str(dx + 139), str(dy + 311))
            # Click without waiting for xdotool, and kill somewhere around the save's 30 ms.
            clicking = subprocess.Popen(["xdotool", "click", "1"], env=self.display.env)
            time.sleep(rng.uniform(0, 0.06))
            program.kill()
            clicking.wait()
            self.programs.remove(program)
            row = self.install.row()
            with self.subTest(kill=kill):
                if row[1] == old[1]:  # not saved: the old row whole
                    self.assertEqual(row[3], old[3])
                    self.assertLessEqual(seconds(row[2]), seconds(old[2]))
                    outcomes.add("old")
                else:  # saved: allowance and password together
                    self.assertEqual(row[1], allowance)
                    self.assertNotEqual(row[3], old[3])
                    self.assertLessEqual(seconds(row[2]), seconds(allowance))
                    outcomes.add("new")
                    password = new_password
            old = row
        self.assertEqual(self.install.sql("PRAGMA integrity_check;"), ["ok"])
        self.assertEqual(outcomes, {"old", "new"}, "the kills should fall both before and after a save")
