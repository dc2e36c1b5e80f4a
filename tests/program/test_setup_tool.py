# SPDX-License-Identifier: GPL-3.0-or-later
"""vespra-setup's own allowance and password (what the package asks at
install): refused under the settings dialog's rules with nothing made, and a
store made with them that the real window counts from and pauses with."""

import os
import subprocess

from harness import ProgramTestCase, stays


class SetupToolTest(ProgramTestCase):
    def setup(self, *args, password=None, locale="C.UTF-8"):
        command = [str(self.install.folder / "vespra-setup"), *args, str(self.install.folder)]
        if password is not None:
            command.insert(1, "--password-stdin")
        return subprocess.run(command, input=password, capture_output=True, text=True, timeout=60,
                              env=dict(os.environ, LC_ALL=locale, LANGUAGE=""))

    def test_speaks_english_under_an_english_locale(self):
        refused = self.setup("--allowance", "19:59", locale="en_US.UTF-8")
        self.assertEqual(refused.returncode, 1, refused.stdout)
        # The refusal inside the refusal translated too.
        self.assertEqual(refused.stderr, "vespra-setup: The time a day “19:59” cannot be used: "
                                         "The time a day is at least 20:00!\n")
        made = self.setup(locale="en_US.UTF-8")
        self.assertEqual((made.returncode, made.stderr), (0, ""))
        self.assertEqual(made.stdout, f"Made the settings file “{self.install.store}”: 60:00 a day, "
                                      "the initial PIN 480759.\n")

    def test_refuses_what_the_dialog_refuses_and_makes_nothing(self):
        cases = [(("--allowance", "19:59"), None, "关机时间设置最小值为20:00"),
                 (("--allowance", "4500"), None, "完整的分和秒"),
                 (("--allowance", "ab:cd"), None, "完整的分和秒"),
                 ((), "12ab\n", "只能是数字"),
                 ((), "\n", "只能是数字"),
                 ((), "1" * 65 + "\n", "只能是数字"),
                 (("--parents", "nobody,no-such-account-here"), None, "no-such-account-here"),
                 (("--parents", "root"), None, "系统自己的账户")]
        for args, password, words in cases:
            with self.subTest(args=args, password=password):
                result = self.setup(*args, password=password)
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(words, result.stderr)
                self.assertFalse(self.install.store.exists())

    def test_the_store_made_holds_them_and_the_window_pauses_with_the_new_password(self):
        result = self.setup("--allowance", "45:00", password="123456\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("123456", result.stdout + result.stderr)
        self.assertEqual(self.install.row()[1:3], ["45:00", "45:00"])
        self.install.set_row(date=self.today_text())
        program = self.start()
        window = program.window()
        x, y, _, _ = program.geometry(window)
        # The new password pauses; then the initial one is refused (its box is left open: nothing
        # is typed after it).
        for typed in ("123456", "480759"):
            program.click(x + 1 + 40 + 60, y + 1 + 309 + 12)
            self.display.xdotool("type", "--delay", "30", typed)
            self.display.xdotool("key", "Return")
            if typed == "123456":
                self.assertTrue(stays(self.install.remaining, 3.5, timeout=30))
        self.assertIsNotNone(program.window("^错误$", timeout=10))

    def test_the_parents_named_are_listed_as_never_counted(self):
        result = self.setup("--parents", "nobody,games")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.install.sql("select 账户, 名称, 类别 from 账户 order by 账户;"),
                         ["5|games|exempt", "65534|nobody|exempt"])
        self.assertEqual(self.install.row()[1:3], ["60:00", "60:00"])
