# SPDX-License-Identifier: GPL-3.0-or-later
"""The whole Windows program under wine, headless on Xvfb with an XEmbed
tray: installed silently by its installer into a fresh wine prefix (a
folder with a Chinese name), started as its Run value names it, counting on
its store, refusing a wrong password and paused through its own window,
given a new allowance through its settings dialog, killed and started again, shutting down through a stand-in for
shutdown.exe, and uninstalled.

    VESPRA_INSTALLER=... VESPRA_SHUTDOWN_STAND_IN=... python3 -m unittest tests/windows/test_windows_program.py
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "program"))
from harness import ARTEFACTS, KEY, VirtualDisplay, seconds, stays, wait_for  # noqa: E402

INSTALLER = os.environ.get("VESPRA_INSTALLER", "")
STAND_IN = os.environ.get("VESPRA_SHUTDOWN_STAND_IN", "")
FOLDER = "C:\\钟卫\\程序"
RUN_KEY = "HKLM\\SOFTWARE\\Microsoft\\windows\\CurrentVersion\\Run"


@unittest.skipUnless(INSTALLER and STAND_IN, "VESPRA_INSTALLER and VESPRA_SHUTDOWN_STAND_IN name the built files")
class WindowsProgramTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = VirtualDisplay()
        # Run even when the rest of this set-up fails: no display is left behind.
        cls.addClassCleanup(cls.display.stop)
        cls.prefix = Path(tempfile.mkdtemp(prefix="vespra-wine-"))
        cls.addClassCleanup(shutil.rmtree, cls.prefix, ignore_errors=True)
        cls.env = dict(cls.display.env, WINEPREFIX=str(cls.prefix), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=",
                       LC_ALL="C.UTF-8")
        subprocess.run(["wineboot", "--init"], env=cls.env, capture_output=True, timeout=300)
        # Wine's own Tahoma gives a bounding box of 73 px for 17-px digits, and a Qt line edit
        # centres its text by that box: digits alone land above the box and are not seen.
        # Windows' Tahoma does not; this prefix takes the CJK font for it.
        subprocess.run(["wine", "reg", "add", "HKCU\\Software\\Wine\\Fonts\\Replacements", "/v", "Tahoma", "/t",
                        "REG_SZ", "/d", "WenQuanYi Micro Hei", "/f"], env=cls.env, check=True, capture_output=True,
                       timeout=120)
        # Installed silently, as an administrator would, into a folder with a Chinese name.
        subprocess.run(["wine", INSTALLER, "/S", f"/D={FOLDER}"], env=cls.env, check=True, capture_output=True,
                       timeout=300)
        cls.folder = cls.prefix / "drive_c" / "钟卫" / "程序"
        cls.store = cls.folder / "set.db"
        shutil.copy2(STAND_IN, cls.folder / "shutdown.exe")

    def setUp(self):
        self.processes = []
        (self.folder / "vespra.ini").write_text(f"ShutdownCommand='{FOLDER}\\shutdown.exe' -s -t 0\n")
        for name in ("shutdown-record.txt", "shutdown-release"):
            (self.folder / name).unlink(missing_ok=True)

    def tearDown(self):
        (self.folder / "shutdown-release").write_text("")
        for process in self.processes:
            if process.poll() is None:
                process.kill()
            process.wait(30)

    def sql(self, statements):
        result = subprocess.run(["sqlcipher", "-batch", str(self.store)], input=f".timeout 5000\nPRAGMA key='{KEY}';\n"
                                f"{statements}\n", capture_output=True, text=True, timeout=30)
        self.assertEqual(result.stderr, "")
        return [line for line in result.stdout.splitlines() if line != "ok"]

    def row(self):
        return self.sql("select 日期, 设置时间, 剩余时间 from 设置;")[0].split("|")

    def run_value(self):
        out = subprocess.run(["wine", "reg", "query", RUN_KEY, "/v", "Vespra"], env=self.env, capture_output=True,
                             timeout=60).stdout.decode("utf-8", "replace")
        return out

    def start(self):
        """vespra.exe as the Run value starts it at log-on."""
        process = subprocess.Popen(["wine", f"{FOLDER}\\vespra.exe"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.processes.append(process)
        found = wait_for(lambda: self.window("^钟卫$"), 60)
        self.assertIsNotNone(found, "no window")
        return process, found

    def window(self, name):
        for window in self.display.xdotool("search", "--onlyvisible", "--name", name).split():
            try:
                x, y, width, height = self.display.geometry(window)
            except (KeyError, ValueError):
                continue
            if width > 64:
                return window, x, y
        return None

    def click(self, at, dx, dy):
        _, x, y = at
        self.display.xdotool("mousemove", str(x + dx), str(y + dy), "click", "1")

    def ink(self, image, at, left, top, width, height):
        """The share of dark pixels in a rectangle of the window (window coordinates)."""
        _, x, y = at
        out = subprocess.run(["convert", str(image), "-crop", f"{width}x{height}+{x + left}+{y + top}", "+repage",
                              "-colorspace", "gray", "-threshold", "75%", "-format", "%[fx:1-mean]", "info:"],
                             capture_output=True, text=True, check=True).stdout
        return float(out)

    def test_installed_counting_paused_set_restarted_and_shut_down(self):
        # The installer wrote the Run value and made the store (60:00).
        self.assertIn("vespra.exe", self.run_value())
        self.assertTrue((self.folder / "uninstall.exe").exists())
        self.assertEqual(self.row()[1], "60:00")

        process, at = self.start()
        self.assertTrue(wait_for(lambda: seconds(self.row()[2]) < seconds("60:00") - 1, 30), self.row())
        ARTEFACTS.mkdir(parents=True, exist_ok=True)
        shot = ARTEFACTS / "vespra-exe-under-wine.png"
        self.display.screenshot(shot)
        # The display's digits are drawn: inside its frame, some of it is ink (a blank box is none).
        self.assertGreater(self.ink(shot, at, 43, 75, 198, 48), 0.05)
        # The tray icon docked in the tray host (a window of the program's inside trayer).
        self.assertTrue(self.display.xdotool("search", "--class", "vespra.exe"), "no tray icon")

        # A wrong password: the refusal box.
        self.click(at, 100, 320)
        self.display.xdotool("type", "--delay", "50", "1234")
        self.display.xdotool("key", "Return")
        refusal = wait_for(lambda: self.window("^错误$"), 20)
        self.assertIsNotNone(refusal)
        self.display.xdotool("windowactivate", "--sync", refusal[0])
        self.display.xdotool("key", "Return")
        self.assertTrue(wait_for(lambda: not self.window("^错误$"), 20))
        # The right one pauses: the store stops changing.
        self.click(at, 100, 320)
        self.display.xdotool("type", "--delay", "50", "480759")
        self.click(at, 206, 321)  # "取消关机"
        self.assertTrue(stays(lambda: self.row()[2], 3, 20))

        # "☆" opens the settings dialog, its password box focused: the password unlocks it, Tab
        # goes on to the allowance, and Tab three times more to "保存", which Space clicks.
        self.click(at, 16, 16)
        dialog = wait_for(lambda: self.window("^设置$"), 20)
        self.assertIsNotNone(dialog)
        self.click(dialog, 140, 8)  # its title: the dialog is the active window
        self.display.xdotool("type", "--delay", "50", "480759")
        self.display.xdotool("key", "--delay", "50", "Tab", "Home")
        self.display.xdotool("type", "--delay", "50", "4500")
        self.display.xdotool("key", "--delay", "50", "Tab", "Tab", "Tab", "space")
        self.assertTrue(wait_for(lambda: self.row()[1] == "45:00", 20), self.row())
        self.assertTrue(wait_for(lambda: not self.window("^设置$"), 20))

        # Killed and started again: no time back.
        # (paused: a start-up ends the pause, and counts on from what was stored)
        process.kill()
        process.wait(30)
        stored = seconds(self.row()[2])
        self.start()
        self.assertTrue(wait_for(lambda: seconds(self.row()[2]) < stored, 30))

    def test_a_second_start_shows_the_hidden_window_and_ends(self):
        first, at = self.start()
        self.click(at, 1 + 255 + 11, 1 + 5 + 11)  # "×" hides it
        self.assertTrue(wait_for(lambda: not self.window("^钟卫$"), 20))
        second = subprocess.run(["wine", f"{FOLDER}\\vespra.exe"], env=self.env, capture_output=True, timeout=120)
        self.assertEqual(second.returncode, 0)
        self.assertIsNotNone(wait_for(lambda: self.window("^钟卫$"), 20))
        self.assertIsNone(first.poll())

    def test_used_up_starts_shutdown_exe_once_and_uninstall_removes_the_run_value(self):
        today = self.row()[0] or self.today()
        self.sql(f"update 设置 set 日期='{today}', 剩余时间='00:05';")
        self.start()
        record = self.folder / "shutdown-record.txt"
        self.assertTrue(wait_for(record.exists, 60))
        text = record.read_bytes().decode("utf-16-le")
        self.assertIn(" -s -t 0", text)
        self.assertIn("hidden", text)
        self.assertEqual(self.row()[2], "00:00")
        # Started once: the record is written by the first start alone, and no second comes.
        record.rename(self.folder / "shutdown-record-first.txt")
        self.assertTrue(stays(lambda: record.exists(), 5, 20))
        self.assertFalse(record.exists())
        # The uninstaller (in place, silently) removes the program and the Run value, and keeps the store.
        subprocess.run(["wine", f"{FOLDER}\\uninstall.exe", "/S", f"_?={FOLDER}"], env=self.env, capture_output=True,
                       timeout=120)
        self.assertNotIn("vespra.exe", self.run_value())
        self.assertTrue(self.store.exists())

    def today(self):
        """The date text the program writes, from a first start on an empty date."""
        self.sql("update 设置 set 日期='';")
        process, _ = self.start()
        self.assertTrue(wait_for(lambda: self.row()[0], 30))
        process.kill()
        process.wait(30)
        return self.row()[0]


if __name__ == "__main__":
    unittest.main()
