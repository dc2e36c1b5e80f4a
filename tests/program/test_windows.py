# SPDX-License-Identifier: GPL-3.0-or-later
import subprocess
import time

from harness import ARTEFACTS, ProgramTestCase, stays, wait_for

BACKGROUND = (169, 203, 241)
DIGITS = (128, 128, 192)


def pixels(image, x, y, width, height):
    """Counts of each colour in a rectangle of a PNG."""
    out = subprocess.run(["convert", str(image), "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-depth", "8",
                          "-format", "%c", "histogram:info:-"], capture_output=True, text=True, check=True).stdout
    counts = {}
    for line in out.splitlines():
        count, rest = line.split(":", 1)
        rgb = rest.split("(")[1].split(")")[0].split(",")[:3]
        counts[tuple(int(float(v)) for v in rgb)] = int(count)
    return counts


class MainWindowProgramTest(ProgramTestCase):
    def counting_program(self, remaining="30:00"):
        self.install.make_store()
        today = self.today_text()
        self.install.set_row(date=today, remaining=remaining)
        program = self.start()
        window = program.window()
        self.assertIsNotNone(window, program.stderr())
        return program, window

    def test_screenshot_shows_the_colours_and_digits_where_they_belong(self):
        program, window = self.counting_program()
        self.assertTrue(wait_for(lambda: self.install.remaining() == "29:58", 10))
        x, y, width, height = program.geometry(window)
        self.assertEqual((width, height), (285, 370))
        # Centred on the 1024 x 768 screen.
        self.assertLessEqual(abs(x + width / 2 - 512), 1)
        self.assertLessEqual(abs(y + height / 2 - 384), 1)
        ARTEFACTS.mkdir(parents=True, exist_ok=True)
        shot = ARTEFACTS / "main-window.png"
        self.display.screenshot(shot)
        subprocess.run(["convert", str(shot), "-crop", f"{width}x{height}+{x}+{y}", "+repage", str(shot)], check=True)
        # Free background: between the title bevel and the caption, and beside the start button.
        for spot in [(100, 38, 80, 8), (5, 150, 30, 20), (250, 290, 25, 10)]:
            counts = pixels(shot, *spot)
            self.assertEqual(list(counts), [BACKGROUND], (spot, counts))
        # The display's digits, in their colour, inside the display only.
        display = pixels(shot, 41, 73, 204, 54)
        self.assertGreater(display.get(DIGITS, 0), 200, display)
        self.assertEqual(pixels(shot, 41, 130, 204, 12).get(DIGITS, 0), 0)
        # The status bar's own colour along the bottom.
        bar = pixels(shot, 1, 350, 283, 19)
        self.assertGreater(bar.get((138, 185, 236), 0), 283 * 19 // 2, bar)

    def test_typing_the_password_and_enter_pauses(self):
        program, window = self.counting_program()
        self.assertTrue(wait_for(lambda: self.install.remaining() == "29:59", 10))
        x, y, _, _ = program.geometry(window)
        program.click(x + 1 + 40 + 60, y + 1 + 309 + 12)
        self.display.xdotool("type", "--delay", "30", "480759")
        self.display.xdotool("key", "Return")
        # Paused: the stored count stops moving (for three ticks running, however late the keys arrive).
        self.assertTrue(stays(self.install.remaining, 3.5, timeout=30))
        self.assertEqual(program.stderr().count("vespra: "), 0, program.stderr())

    def test_cross_hides_and_the_tray_icon_brings_it_back(self):
        program, window = self.counting_program()
        x, y, _, _ = program.geometry(window)
        program.click(x + 1 + 255 + 11, y + 1 + 5 + 11)
        self.assertTrue(wait_for(lambda: not program.window(timeout=0.2), 5))
        before = self.install.remaining()
        self.assertTrue(wait_for(lambda: self.install.remaining() != before, 5))  # counting on, hidden
        icon = self.tray_icon(program, window)
        self.assertIsNotNone(icon)
        ix, iy, iw, ih = icon
        program.click(ix + iw // 2, iy + ih // 2)
        self.assertIsNotNone(program.window(timeout=5))
        # A double click must not toggle it away again.
        self.display.xdotool("mousemove", str(ix + iw // 2), str(iy + ih // 2), "click", "--repeat", "2", "1")
        time.sleep(0.5)
        self.assertIsNotNone(program.window(timeout=1))

    def tray_icon(self, program, window):
        """The tray icon's window: the program's small visible window that is not the main one."""
        def find():
            for candidate in self.display.xdotool("search", "--onlyvisible", "--class", "vespra").split():
                if candidate != window:
                    try:
                        geometry = program.geometry(candidate)
                    except (KeyError, ValueError):
                        continue
                    if geometry[2] <= 64:
                        return geometry
            return None
        return wait_for(find, 5)

    def test_the_tray_and_window_icons_are_drawn(self):
        program, window = self.counting_program()
        ix, iy, iw, ih = self.tray_icon(program, window)
        ARTEFACTS.mkdir(parents=True, exist_ok=True)
        shot = ARTEFACTS / "tray.png"
        # The tray host paints the icon a moment after embedding it.
        def drawn():
            self.display.screenshot(shot)
            counts = pixels(shot, ix, iy, iw, ih)
            return counts if len(counts) > 8 else None
        counts = wait_for(drawn, 10, interval=0.2)
        self.assertIsNotNone(counts, "the tray icon is one flat colour")
        # The clock face's outline colour is among them.
        self.assertTrue(any(abs(r - 64) + abs(g - 96) + abs(b - 160) < 40 for r, g, b in counts), counts)
        # The window's own icon, which a window manager shows in its switcher.
        out = subprocess.run(["xprop", "-id", window, "-f", "_NET_WM_ICON", "32c", "=$0+\n", "_NET_WM_ICON"],
                             env=self.display.env, capture_output=True, text=True).stdout
        self.assertIn("=", out, out)
        values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split() if v.isdigit()]
        width, height = values[0], values[1]
        first = values[2:2 + width * height]
        self.assertEqual(len(first), width * height)
        self.assertGreater(len(set(first)), 8, "the window icon is one flat colour")

    def test_dragging_the_background_moves_the_window(self):
        program, window = self.counting_program()
        x, y, _, _ = program.geometry(window)
        self.display.xdotool("mousemove", str(x + 150), str(y + 250), "mousedown", "1")
        for step in range(1, 11):
            self.display.xdotool("mousemove", str(x + 150 - 10 * step), str(y + 250 + 5 * step))
        self.display.xdotool("mouseup", "1")
        self.assertTrue(wait_for(lambda: program.geometry(window)[:2] == (x - 100, y + 50), 3),
                        program.geometry(window))

    def test_one_minute_left_brings_the_hidden_window_back(self):
        program, window = self.counting_program("01:03")
        x, y, _, _ = program.geometry(window)
        program.click(x + 1 + 255 + 11, y + 1 + 5 + 11)
        self.assertTrue(wait_for(lambda: not program.window(timeout=0.2), 5))
        self.assertTrue(wait_for(lambda: self.install.remaining() == "01:01", 5))
        self.assertIsNone(program.window(timeout=0.3))
        self.assertIsNotNone(program.window(timeout=3))
        self.assertIn(self.install.remaining(), ("01:00", "00:59"))

    def test_the_settings_dialog_saves_a_new_allowance(self):
        program, window = self.counting_program()
        x, y, _, _ = program.geometry(window)
        program.click(x + 1 + 5 + 11, y + 1 + 5 + 11)
        dialog = program.window("^设置$", timeout=5)
        self.assertIsNotNone(dialog)
        self.display.xdotool("type", "--delay", "30", "480759")
        self.display.xdotool("key", "Tab")
        self.display.xdotool("type", "--delay", "30", "2500")
        dx, dy, _, _ = program.geometry(dialog)
        ARTEFACTS.mkdir(parents=True, exist_ok=True)
        self.display.screenshot(ARTEFACTS / "settings-dialog.png")
        program.click(dx + 39 + 100, dy + 299 + 12)
        self.assertTrue(wait_for(lambda: self.install.row()[1] == "25:00", 5), self.install.row())
        self.assertTrue(wait_for(lambda: not program.window("^设置$", timeout=0.2), 5))
        self.assertTrue(wait_for(lambda: self.install.remaining() == "24:58", 5))
