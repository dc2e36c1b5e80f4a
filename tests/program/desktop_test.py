# SPDX-License-Identifier: GPL-3.0-or-later
"""The program on a desktop session's bus (a private dbus-daemon): warnings, a
pause and a save told as notifications (python-dbusmock's notification
daemon), one window per session, and a display with no tray. Needs Debian's
/usr/bin/python3 (for dbus and dbusmock). Only processes started here are
ever ended."""

import os
import shutil
import subprocess
import tempfile
from pathlib import Path

import dbus

from guard_harness import PrivateBus, start_mock
from harness import ARTEFACTS, ProgramTestCase, VirtualDisplay, stays, wait_for

NOTIFICATIONS = "org.freedesktop.Notifications"
BACKGROUND_NOTICE = "钟卫仍在计时。点这里，或从菜单再次打开钟卫，即可显示窗口。"


class DesktopTestCase(ProgramTestCase):
    tray = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if not cls.tray:
            cls.display.stop()
            cls.display = VirtualDisplay(tray=False)

    def setUp(self):
        super().setUp()
        self.folder = Path(tempfile.mkdtemp(prefix="vespra-session-"))
        self.bus = PrivateBus(self.folder, session=True)
        self.daemon, self.mock = start_mock(self.bus, self.folder, "notification_daemon", NOTIFICATIONS,
                                            "/org/freedesktop/Notifications", system=False)

    def tearDown(self):
        super().tearDown()
        self.daemon.kill()
        self.daemon.wait(10)
        self.bus.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def counting(self, remaining):
        self.install.make_store()
        self.install.set_row(date=self.today_text(), remaining=remaining)
        program = self.start(session_bus=self.bus.address)
        window = program.window()
        self.assertIsNotNone(window, program.stderr())
        return program, window

    def notices(self):
        """Each Notify call so far: (replaces_id, body, actions, urgency), in order."""
        return [(int(args[1]), str(args[4]), [str(a) for a in args[5]], int(args[6].get("urgency", -1)))
                for _, method, args in self.mock.GetCalls() if method == "Notify"]

    def notice(self, body, timeout=10):
        """The Notify call with this body, once it has come."""
        return wait_for(lambda: next((n for n in self.notices() if n[1] == body), None), timeout)

    def click_cross(self, program, window):
        x, y, _, _ = program.geometry(window)
        program.click(x + 1 + 255 + 11, y + 1 + 5 + 11)
        self.assertTrue(wait_for(lambda: not program.window(timeout=0.2), 5))


class EnglishTest(DesktopTestCase):
    """Under an English locale the window and its notices speak English."""

    def test_the_window_and_its_notices_speak_english(self):
        self.install.make_store()
        # The day is written in the locale's short date.
        self.install.set_row(date=self.today_text("en_US.UTF-8"), remaining="10:02")
        program = self.start(session_bus=self.bus.address, locale="en_US.UTF-8")
        window = program.window("^Vespra$")
        self.assertIsNotNone(window, program.stderr())
        self.assertIsNotNone(self.notice("Until shutdown: 10:00"), (self.notices(), program.stderr()))
        x, y, _, _ = program.geometry(window)
        program.click(x + 1 + 40 + 60, y + 1 + 309 + 12)
        self.display.xdotool("type", "--delay", "30", "480759")
        self.display.xdotool("key", "Return")
        self.assertIsNotNone(self.notice("Vespra is paused"), self.notices())
        self.assertFalse([n for n in self.notices() if any("\u4e00" <= c <= "\u9fff" for c in n[1])], self.notices())
        ARTEFACTS.mkdir(parents=True, exist_ok=True)
        self.display.screenshot(ARTEFACTS / "window-english.png")


class NotificationTest(DesktopTestCase):
    def test_ten_minutes_left_is_told_once_and_not_urgently(self):
        program, _ = self.counting("10:02")
        self.assertEqual(self.notice("距离关机还有：10:00"), (0, "距离关机还有：10:00", [], 1))
        self.assertTrue(wait_for(lambda: self.install.remaining() <= "09:57", 10))
        self.assertEqual(len(self.notices()), 1, self.notices())

    def test_one_minute_is_urgent_and_a_pause_and_a_save_replace_it(self):
        program, window = self.counting("01:03")
        first = self.notice("距离关机还有：01:00")
        self.assertEqual(first[3], 2)  # critical
        # The id the server gave the first notice (its first: 1) is what each later one replaces.
        given = 1
        x, y, _, _ = program.geometry(window)
        program.click(x + 1 + 40 + 60, y + 1 + 309 + 12)
        self.display.xdotool("type", "--delay", "30", "480759")
        self.display.xdotool("key", "Return")
        self.assertEqual(self.notice("钟卫已暂停"), (given, "钟卫已暂停", [], 1))

        program.click(x + 1 + 5 + 11, y + 1 + 5 + 11)
        self.assertIsNotNone(program.window("^设置$", timeout=5))
        self.display.xdotool("type", "--delay", "30", "480759")
        self.display.xdotool("key", "Tab")
        self.display.xdotool("type", "--delay", "30", "2500")
        dialog = program.window("^设置$", timeout=5)
        dx, dy, _, _ = program.geometry(dialog)
        program.click(dx + 39 + 100, dy + 299 + 12)
        self.assertEqual(self.notice("设置已保存：每天 25:00"), (given, "设置已保存：每天 25:00", [], 1))
        # Each step told once: one notice for 1:00, one for the pause, one for the save.
        self.assertEqual([n[1] for n in self.notices()], ["距离关机还有：01:00", "钟卫已暂停", "设置已保存：每天 25:00"])


class OneWindowPerSessionTest(DesktopTestCase):
    def test_a_second_start_shows_the_running_window_and_ends(self):
        first, window = self.counting("30:00")
        self.click_cross(first, window)
        second = self.start(session_bus=self.bus.address)
        self.assertEqual(second.process.wait(30), 0, second.stderr())
        self.assertIsNotNone(first.window(timeout=10))
        self.assertTrue(first.alive())
        # Only the first counts: a second's worth every second, not two.
        before = self.install.remaining()
        self.assertTrue(wait_for(lambda: self.install.remaining() != before, 5))


class NoTrayTest(DesktopTestCase):
    tray = False

    def test_cross_hides_and_tells_how_to_come_back_and_a_click_on_the_notice_does(self):
        program, window = self.counting("30:00")
        self.click_cross(program, window)
        told = self.notice(BACKGROUND_NOTICE)
        self.assertIsNotNone(told, self.notices())
        self.assertEqual(told[2][0], "default")
        self.assertTrue(stays(lambda: program.window(timeout=0.1) is None, 1, 5))
        # A click on the notice: the server sends the "default" action of the notice's id.
        self.mock.EmitSignal(NOTIFICATIONS, "ActionInvoked", "us", [dbus.UInt32(1), "default"])
        self.assertIsNotNone(program.window(timeout=10))

    def test_cross_then_a_second_start_brings_the_window_back(self):
        program, window = self.counting("30:00")
        self.click_cross(program, window)
        second = self.start(session_bus=self.bus.address)
        self.assertEqual(second.process.wait(30), 0)
        self.assertIsNotNone(program.window(timeout=10))


class StatusNotifierTrayTest(DesktopTestCase):
    """KDE Plasma's tray: a StatusNotifierWatcher on the session bus (python-dbusmock with a host
    registered) in place of an XEmbed tray; the program's icon registers there as an item."""

    tray = False
    WATCHER = "org.kde.StatusNotifierWatcher"
    ITEM = "org.kde.StatusNotifierItem"

    def setUp(self):
        super().setUp()
        with open(self.folder / "watcher.log", "w") as log:
            self.watcher = subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", "--session", self.WATCHER,
                                             "/StatusNotifierWatcher", self.WATCHER],
                                            env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus.address),
                                            stdout=subprocess.DEVNULL, stderr=log)
        self.assertTrue(wait_for(lambda: self.bus.owner(self.WATCHER), 20))
        mock = dbus.Interface(self.bus.connection.get_object(self.WATCHER, "/StatusNotifierWatcher"),
                              "org.freedesktop.DBus.Mock")
        mock.AddProperties(self.WATCHER, {"IsStatusNotifierHostRegistered": True,
                                          "ProtocolVersion": dbus.Int32(0),
                                          "RegisteredStatusNotifierItems": dbus.Array([], signature="s")})
        mock.AddMethod(self.WATCHER, "RegisterStatusNotifierItem", "s", "", "")
        mock.AddMethod(self.WATCHER, "RegisterStatusNotifierHost", "s", "", "")
        self.watcher_mock = mock

    def tearDown(self):
        super().tearDown()
        self.watcher.kill()
        self.watcher.wait(10)

    def item(self):
        """The item the program registered, once it has."""
        for _, method, args in self.watcher_mock.GetCalls():
            if method == "RegisterStatusNotifierItem":
                name = str(args[0])
                service, path = (name.split("/", 1)[0], "/" + name.split("/", 1)[1]) if "/" in name else \
                    (name, "/StatusNotifierItem")
                return self.bus.connection.get_object(service, path)
        return None

    def tooltip(self, item):
        return str(item.Get(self.ITEM, "ToolTip", dbus_interface="org.freedesktop.DBus.Properties")[2])

    def test_the_icon_is_an_item_whose_tooltip_counts_and_activate_shows_the_window(self):
        program, window = self.counting("30:00")
        item = wait_for(self.item, 20)
        self.assertIsNotNone(item, program.stderr())
        first = wait_for(lambda: self.tooltip(item).startswith("距离关机还有：") and self.tooltip(item), 10)
        self.assertTrue(first)
        self.assertTrue(wait_for(lambda: self.tooltip(item) != first, 10))
        # A tray exists: "×" hides the window without a notice, and the item's Activate brings it back.
        self.click_cross(program, window)
        item.Activate(dbus.Int32(0), dbus.Int32(0), dbus_interface=self.ITEM)
        self.assertIsNotNone(program.window(timeout=10))
        self.assertFalse([n for n in self.notices() if n[1] == BACKGROUND_NOTICE])
