# SPDX-License-Identifier: GPL-3.0-or-later
"""The whole Windows program under wine, headless on Xvfb with an XEmbed
tray: installed silently by its installer into a fresh wine prefix (a
folder with a Chinese name), started as its Run value names it, showing the
guard's count, refusing a wrong password and pausing the count through its
own window, giving a new allowance through its settings dialog, killed and
started again, and uninstalled. What the guard itself does (its sessions,
the power-off, its pipe's rules) is tests/windows/test_windows_guard.py's.

    VESPRA_INSTALLER=... VESPRA_WINDOWS_TOOLS=... python3 tests/run_case.py tests/windows/test_windows_program.py
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "program"))
sys.path.insert(0, str(Path(__file__).resolve().parent))
from wine_windows import WineWindows  # noqa: E402
from harness import ARTEFACTS, VirtualDisplay, seconds, stays, wait_for  # noqa: E402

INSTALLER = os.environ.get("VESPRA_INSTALLER", "")
TOOLS = os.environ.get("VESPRA_WINDOWS_TOOLS", "")
FOLDER = "C:\\钟卫\\程序"
RUN_KEY = "HKLM\\SOFTWARE\\Microsoft\\windows\\CurrentVersion\\Run"


@unittest.skipUnless(INSTALLER and TOOLS, "VESPRA_INSTALLER and VESPRA_WINDOWS_TOOLS name the built files")
class WindowsProgramTest(WineWindows, unittest.TestCase):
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
        # Then one wineserver for the class, the prefix's first gone: the guard's service lives
        # between the commands (and one services.exe runs).
        subprocess.run(["wineserver", "-w"], env=cls.env, timeout=300)
        subprocess.run(["wineserver", "-p"], env=cls.env, check=True, timeout=60)
        cls.addClassCleanup(subprocess.run, ["wineserver", "-k"], env=cls.env, timeout=60)
        # Installed silently, as an administrator would, into a folder with a Chinese name; the
        # installer's output in a file, as services.exe inherits what it is given.
        with tempfile.TemporaryFile() as out:
            subprocess.run(["wine", INSTALLER, "/S", f"/D={FOLDER}"], env=cls.env, check=True, stdout=out,
                           stderr=out, timeout=600)
        cls.folder = cls.prefix / "drive_c" / "钟卫" / "程序"
        shutil.copy2(Path(TOOLS) / "pipe_probe.exe", cls.folder / "pipe_probe.exe")

    def setUp(self):
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
            process.wait(30)

    def guard(self):
        """The guard's properties, read on its pipe."""
        result = subprocess.run(["wine", f"{FOLDER}\\pipe_probe.exe", "call", "Properties"], env=self.env,
                                capture_output=True, timeout=60)
        return json.loads(result.stdout.decode("utf-8", "replace"))["value"]

    def remaining(self):
        return seconds(self.guard()["Display"])

    def run_value(self):
        out = subprocess.run(["wine", "reg", "query", RUN_KEY, "/v", "Vespra"], env=self.env, capture_output=True,
                             timeout=60).stdout.decode("utf-8", "replace")
        return out

    def start(self):
        return self.start_window(f"{FOLDER}\\vespra.exe", 60)

    def ink(self, image, at, left, top, width, height):
        """The share of dark pixels in a rectangle of the window (window coordinates)."""
        _, x, y = at
        out = subprocess.run(["convert", str(image), "-crop", f"{width}x{height}+{x + left}+{y + top}", "+repage",
                              "-colorspace", "gray", "-threshold", "75%", "-format", "%[fx:1-mean]", "info:"],
                             capture_output=True, text=True, check=True).stdout
        return float(out)

    def test_an_install_folder_someone_made_first_is_refused_and_nothing_in_it_run(self):
        # A child's folder, guessed as the parent's choice, with a program where the guard's would be
        # (the installer of an upgrade stops the guard with it) and a DLL a program there would load.
        planted = self.prefix / "drive_c" / "Vespra"
        planted.mkdir()
        shutil.copy2(Path(TOOLS) / "shutdown_stand_in.exe", planted / "vespra-guard.exe")
        (planted / "version.dll").write_bytes(b"MZ")
        (planted / "shutdown-release").write_text("")  # were it run, it would not wait
        before = sorted(path.name for path in planted.iterdir())
        with tempfile.TemporaryFile() as out:
            refused = subprocess.run(["wine", INSTALLER, "/S", "/D=C:\\Vespra"], env=self.env, stdout=out, stderr=out,
                                     timeout=600)
        self.assertNotEqual(refused.returncode, 0)
        self.assertFalse((planted / "shutdown-record.txt").exists(), "the child's program was run")
        self.assertEqual(sorted(path.name for path in planted.iterdir()), before, "something was copied there")
        # The install there was is untouched: its Run value (reg.exe prints no Chinese), its guard answering.
        self.assertRegex(self.run_value(), r"REG_SZ\s+C:\\[^\\]+\\[^\\]+\\vespra\.exe")
        self.assertIn("Display", self.guard())

    def test_installed_counting_paused_set_and_restarted(self):
        # The installer wrote the Run value and made the guard's store (60:00), none beside the program.
        self.assertIn("vespra.exe", self.run_value())
        self.assertTrue((self.folder / "uninstall.exe").exists())
        self.assertFalse((self.folder / "set.db").exists())
        self.assertEqual(self.guard()["Allowance"], "60:00")

        process, at = self.start()
        start = self.remaining()
        self.assertTrue(wait_for(lambda: self.remaining() < start, 30))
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
        refusal = wait_for(lambda: self.window("^Error$"), 20)
        self.assertIsNotNone(refusal)
        self.display.xdotool("windowactivate", "--sync", refusal[0])
        self.display.xdotool("key", "Return")
        self.assertTrue(wait_for(lambda: not self.window("^Error$"), 20))
        # The right one pauses the guard's count.
        self.click(at, 100, 320)
        self.display.xdotool("type", "--delay", "50", "480759")
        self.click(at, 206, 321)  # "取消关机"
        self.assertTrue(wait_for(lambda: not self.guard()["Counting"], 20))
        self.assertTrue(stays(lambda: self.guard()["Display"], 3, 20))

        # "☆" opens the settings dialog, its password box focused: the password unlocks it, Tab
        # goes on to the allowance, and Tab three times more to "保存", which Space clicks.
        self.click(at, 16, 16)
        dialog = wait_for(lambda: self.window("^Settings$"), 20)
        self.assertIsNotNone(dialog)
        self.click(dialog, 140, 8)  # its title: the dialog is the active window
        self.display.xdotool("type", "--delay", "50", "480759")
        self.display.xdotool("key", "--delay", "50", "Tab", "Home")
        self.display.xdotool("type", "--delay", "50", "4500")
        self.display.xdotool("key", "--delay", "50", "Tab", "Tab", "Tab", "space")
        self.assertTrue(wait_for(lambda: self.guard()["Allowance"] == "45:00", 20), self.guard())
        self.assertTrue(wait_for(lambda: not self.window("^Settings$"), 20))

        # Killed and started again: the window shows the guard's count, which went on.
        process.kill()
        process.wait(30)
        self.assertTrue(wait_for(lambda: self.guard()["Counting"], 30))
        self.start()
        stored = self.remaining()
        self.assertTrue(wait_for(lambda: self.remaining() < stored, 30))

    def test_a_second_start_shows_the_hidden_window_and_ends(self):
        first, at = self.start()
        self.click(at, 1 + 255 + 11, 1 + 5 + 11)  # "×" hides it
        self.assertTrue(wait_for(lambda: not self.window("^Vespra$"), 20))
        second = subprocess.run(["wine", f"{FOLDER}\\vespra.exe"], env=self.env, capture_output=True, timeout=120)
        self.assertEqual(second.returncode, 0)
        self.assertIsNotNone(wait_for(lambda: self.window("^Vespra$"), 20))
        self.assertIsNone(first.poll())

    def test_a_program_holding_the_windows_name_keeps_no_window_away(self):
        # Any program of the account may make the session's mutex first; it does not answer as a window does.
        holder = subprocess.Popen(["wine", f"{FOLDER}\\pipe_probe.exe", "mutex", "Local\\org.vespra.Window", "120"],
                                  env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.processes.append(holder)
        self.assertEqual(holder.stdout.readline().decode().strip(), "holding")
        window, _ = self.start()
        self.assertIsNone(window.poll())
        # A later start is answered by that window, and ends.
        second = subprocess.run(["wine", f"{FOLDER}\\vespra.exe"], env=self.env, capture_output=True, timeout=120)
        self.assertEqual(second.returncode, 0)
        self.assertIsNone(window.poll())

    def test_uninstall_removes_the_run_value_and_keeps_the_store(self):
        self.start()
        # The uninstaller (in place, silently) removes the program and the Run value, and keeps the store.
        with tempfile.TemporaryFile() as out:
            subprocess.run(["wine", f"{FOLDER}\\uninstall.exe", "/S", f"_?={FOLDER}"], env=self.env, stdout=out,
                           stderr=out, timeout=300)
        self.assertNotIn("vespra.exe", self.run_value())
        self.assertTrue((self.prefix / "drive_c" / "ProgramData" / "Vespra" / "set.db").exists())


if __name__ == "__main__":
    unittest.main()
