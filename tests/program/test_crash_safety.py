# SPDX-License-Identifier: GPL-3.0-or-later
"""kill -9 never gives time back, loses nothing that was saved, and never
leaves a half-written or damaged store: while counting, at random moments,
and while the settings dialog saves, at three moments the test sees."""

import os
import random
import signal
import subprocess
import time

from harness import Install, ProgramTestCase, seconds, wait_for

KILLS = int(os.environ.get("VESPRA_KILLS", "50"))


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
            # Counting again: the first save below what the last run left.
            self.assertTrue(wait_for(lambda: seconds(self.install.remaining()) < stored, 10, interval=0.01),
                            program.stderr())
            # Wherever the kill falls (inside a save or between two), the store holds what the
            # program had saved when it was stopped: nothing written is lost, nothing given back.
            time.sleep(rng.uniform(0, 2.5))
            program.process.send_signal(signal.SIGSTOP)
            saved = seconds(self.install.remaining())
            program.kill()
            after = seconds(self.install.remaining())
            with self.subTest(kill=kill):
                self.assertEqual(after, saved)
                self.assertLess(after, stored)
            stored = after
            self.programs.remove(program)
        self.assertEqual(self.install.sql("PRAGMA integrity_check;"), ["ok"])

    def open_filled_dialog(self, allowance, new_password, password="480759"):
        program = self.start()
        window = program.window()
        self.assertIsNotNone(window, program.stderr())
        self.assertTrue(wait_for(lambda: self.install.remaining() != "40:00", 10))  # counting: start-up is over
        x, y, _, _ = program.geometry(window)
        program.click(x + 1 + 16, y + 1 + 16)
        dialog = program.window("^设置$", timeout=10)
        self.assertIsNotNone(dialog)
        for text in (password, allowance.replace(":", ""), new_password):
            self.display.xdotool("type", "--delay", "15", text)
            self.display.xdotool("key", "Tab")
        self.display.xdotool("type", "--delay", "15", new_password)
        dx, dy, _, _ = program.geometry(dialog)
        self.display.xdotool("mousemove", str(dx + 139), str(dy + 311))
        return program

    def click_save(self):
        self.display.xdotool("click", "1")

    def kill_inside_the_save(self, program):
        """Stops the program in the save's transaction, both rows written and not yet committed, and kills it there."""
        gdb = subprocess.Popen(["gdb", "-nx", "-batch", "-p", str(program.process.pid),
                                "-ex", "set breakpoint pending on",
                                "-ex", 'break sqlite3_exec if $_streq((const char*)$rsi, "COMMIT")',
                                "-ex", "echo attached\\n", "-ex", "continue", "-ex", "echo stopped\\n",
                                "-ex", "bt 6", "-ex", "kill"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        lines = []
        for line in gdb.stdout:
            lines.append(line)
            if line.startswith("attached"):
                self.click_save()
        gdb.wait(60)
        gdb.stdout.close()
        output = "".join(lines)
        self.assertIn("stopped", output, output)
        self.assertIn("saveAllowanceAndPassword", output, output)

    def test_kills_while_the_settings_dialog_saves(self):
        self.install.make_store()
        today = self.today_text()
        for moment in ("before the click", "inside the save", "after the row changed"):
            with self.subTest(moment=moment):
                self.install.remove()
                self.install = Install()
                self.install.make_store()
                self.install.set_row(date=today, set_time="40:00", remaining="40:00")
                old = self.install.row()
                program = self.open_filled_dialog("41:00", "1357")
                if moment == "inside the save":
                    self.kill_inside_the_save(program)
                elif moment == "after the row changed":
                    self.click_save()
                    self.assertTrue(wait_for(lambda: self.install.row()[1] == "41:00", 10))
                program.kill()
                self.programs.remove(program)
                row = self.install.row()
                if moment == "after the row changed":  # saved: allowance and password together
                    self.assertEqual(row[1], "41:00")
                    self.assertNotEqual(row[3], old[3])
                    self.assertLessEqual(seconds(row[2]), seconds("41:00"))
                else:  # not saved: the old row whole
                    self.assertEqual(row[1], "40:00")
                    self.assertEqual(row[3], old[3])
                    self.assertLess(seconds(row[2]), seconds("40:00"))
                self.assertEqual(self.install.sql("PRAGMA integrity_check;"), ["ok"])
