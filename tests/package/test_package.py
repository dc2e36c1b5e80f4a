# SPDX-License-Identifier: GPL-3.0-or-later
"""The Debian package, installed for real into a throwaway root: an overlay of
this machine's own root in a private mount namespace, so that dpkg, apt and
the maintainer scripts run as on a parent's machine while nothing reaches the
machine itself. The systemd of that root is not running: units are enabled
and disabled as files, never started. Needs Debian's /usr/bin/python3 (dbus).

    VESPRA_DEB=build/package/vespra_<version>_amd64.deb /usr/bin/python3 -m unittest tests/package/test_package.py
"""

import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "program"))
from guard_harness import MockLogind, PrivateBus  # noqa: E402
from harness import KEY, MountNamespace, wait_for  # noqa: E402

ROOT = Path(__file__).resolve().parents[2]
DEB = os.environ.get("VESPRA_DEB", "")
UNIT_LINK = "etc/systemd/system/multi-user.target.wants/vespra-guard.service"

# What the package holds: every file with its mode (directories left out).
EXPECTED_FILES = {
    "etc/xdg/autostart/vespra.desktop": "-rw-r--r--",
    "lib/systemd/system/vespra-guard.service": "-rw-r--r--",
    "usr/bin/vespra": "-rwxr-xr-x",
    "usr/bin/vespractl": "-rwxr-xr-x",
    "usr/sbin/vespra-guard": "-rwxr-xr-x",
    "usr/sbin/vespra-setup": "-rwxr-xr-x",
    "usr/share/applications/vespra.desktop": "-rw-r--r--",
    "usr/share/dbus-1/system.d/org.vespra.Guard.conf": "-rw-r--r--",
    "usr/share/polkit-1/actions/org.vespra.Guard.policy": "-rw-r--r--",
    "usr/share/polkit-1/rules.d/60-vespra-linger.rules": "-rw-r--r--",
    # dh_compress compresses a document over 4 KiB
    **{f"usr/share/doc/vespra/{Path(doc).name}" + (".gz" if (ROOT / doc).stat().st_size > 4096 else ""): "-rw-r--r--"
       for doc in ("README.md", "docs/family.md", "docs/security.md", "docs/desktops.md", "docs/faults.md")},
    "usr/share/doc/vespra/changelog.gz": "-rw-r--r--",
    "usr/share/doc/vespra/copyright": "-rw-r--r--",
    "usr/share/icons/hicolor/scalable/apps/vespra.svg": "-rw-r--r--",
    "usr/share/man/man1/vespra.1.gz": "-rw-r--r--",
    "usr/share/man/man1/vespractl.1.gz": "-rw-r--r--",
    "usr/share/man/man8/vespra-guard.8.gz": "-rw-r--r--",
    "usr/share/man/man8/vespra-setup.8.gz": "-rw-r--r--",
    **{f"usr/share/icons/hicolor/{n}x{n}/apps/vespra.png": "-rw-r--r--" for n in (16, 22, 24, 32, 48, 64, 128, 256)},
}


def package_files(deb):
    files = {}
    for line in subprocess.run(["dpkg-deb", "-c", str(deb)], capture_output=True, text=True, check=True).stdout.splitlines():
        parts = line.split()
        mode, path = parts[0], parts[5].removeprefix("./")
        if not mode.startswith("d"):
            files[path] = mode
    return files


class ThrowawayRoot:
    """This machine's root as the lower layer of an overlay whose changes live
    in a tmpfs of a private mount namespace, and go with it."""

    def __init__(self):
        self.namespace = MountNamespace()
        self.outside = Path(tempfile.mkdtemp(prefix="vespra-root-"))
        self.layer, self.root = self.outside / "layer", self.outside / "root"
        self.shared = self.outside / "shared"  # seen from both sides: the package, the bus socket
        for folder in (self.layer, self.root, self.shared):
            folder.mkdir()
        self.shared.chmod(0o755)
        run = self.namespace.run
        run("mount", "-t", "tmpfs", "tmpfs", str(self.layer))
        run("mkdir", str(self.layer / "upper"), str(self.layer / "work"))
        run("mount", "-t", "overlay", "overlay", "-o",
            f"lowerdir=/,upperdir={self.layer / 'upper'},workdir={self.layer / 'work'}", str(self.root))
        for place in ("proc", "sys", "dev"):
            run("mount", "--rbind", f"/{place}", str(self.root / place))
        # An empty /run: no running systemd, no machine bus, as in an installer's chroot.
        run("mount", "-t", "tmpfs", "tmpfs", str(self.root / "run"))
        run("mkdir", "-p", str(self.root / "run" / "shared"))
        run("mount", "--bind", str(self.shared), str(self.root / "run" / "shared"))

    def path(self, inside):
        return self.root / inside.lstrip("/")

    def chroot(self, *command, check=True):
        result = self.namespace.run("env", "DEBIAN_FRONTEND=noninteractive", "chroot", str(self.root), *command,
                                    check=False)
        if check and result.returncode != 0:
            raise AssertionError(f"{command} failed:\n{result.stdout}\n{result.stderr}")
        return result

    def exists(self, inside):
        """A file, folder or link (whose target is the throwaway root's, not this machine's)."""
        path = str(self.path(inside))
        return self.namespace.run("sh", "-c", 'test -e "$0" || test -L "$0"', path, check=False).returncode == 0

    def mode(self, inside):
        return self.namespace.run("stat", "-c", "%a %U", str(self.path(inside))).stdout.strip()

    def sql(self, statements):
        result = self.namespace.run("sh", "-c", f"printf '%s' \"$0\" | chroot {self.root} sqlcipher -batch "
                                                "/var/lib/vespra/set.db",
                                    f"PRAGMA key='{KEY}';\n{statements}\n", check=False)
        if result.returncode != 0 or result.stderr:
            raise AssertionError(result.stderr)
        return [line for line in result.stdout.splitlines() if line != "ok"]

    def install(self, deb):
        shutil.copy2(deb, self.shared / Path(deb).name)
        return self.chroot("apt-get", "install", "-y", f"/run/shared/{Path(deb).name}")

    def preseed(self, *answers):
        """Answers to the package's questions, given ahead (as "question type value")."""
        text = "".join(f"vespra {answer}\n" for answer in answers)
        self.namespace.run("sh", "-c", f"printf '%s' \"$0\" | chroot {self.root} debconf-set-selections", text)

    @contextlib.contextmanager
    def guard(self, logged_on=False):
        """The installed guard, started from its installed path on a private bus: its object. Logged on:
        with a session (logind's stand-in) for which it has read its store."""
        bus = PrivateBus(self.shared)
        logind = MockLogind(bus, self.outside) if logged_on else None
        try:
            socket = "/run/shared/system_bus_socket"
            guard = subprocess.Popen([*self.namespace.prefix, "chroot", str(self.root), "/usr/sbin/vespra-guard",
                                      "--bus", f"unix:path={socket}"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            try:
                if not wait_for(lambda: bus.owner("org.vespra.Guard"), 20):
                    raise AssertionError("the installed guard did not answer")
                obj = bus.connection.get_object("org.vespra.Guard", "/org/vespra/Guard")
                if logind:
                    logind.log_on("c1", 1000)
                    if not wait_for(lambda: obj.Get("org.vespra.Guard", "Counting",
                                                    dbus_interface="org.freedesktop.DBus.Properties"), 20):
                        raise AssertionError("the installed guard did not count for the session")
                yield obj
            finally:
                guard.kill()
                guard.wait(10)
                guard.stderr.close()
        finally:
            if logind:
                logind.stop()
            bus.stop()

    def stop(self):
        self.namespace.stop()
        shutil.rmtree(self.outside, ignore_errors=True)


def older_version(deb, folder):
    """The same package as an earlier version, to upgrade from."""
    unpacked = folder / "unpacked"
    subprocess.run(["dpkg-deb", "-R", str(deb), str(unpacked)], check=True)
    control = unpacked / "DEBIAN" / "control"
    control.write_text("\n".join("Version: 0.1.0" if line.startswith("Version:") else line
                                 for line in control.read_text().splitlines()) + "\n")
    older = folder / "vespra_0.1.0_amd64.deb"
    subprocess.run(["dpkg-deb", "-b", "--root-owner-group", str(unpacked), str(older)], check=True,
                   capture_output=True)
    return older


@unittest.skipUnless(DEB and os.geteuid() == 0, "VESPRA_DEB names the package; installing it needs root")
class PackageTest(unittest.TestCase):
    def setUp(self):
        self.root = ThrowawayRoot()
        self.scratch = Path(tempfile.mkdtemp(prefix="vespra-deb-"))

    def tearDown(self):
        self.root.stop()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def test_the_package_holds_its_files_with_their_modes(self):
        self.assertEqual(package_files(DEB), EXPECTED_FILES)
        fields = subprocess.run(["dpkg-deb", "-f", DEB, "Depends"], capture_output=True, text=True).stdout
        for needed in ("libqt6widgets6", "libsqlcipher0", "libsodium23", "dbus", "systemd", "fonts-wqy-microhei"):
            self.assertIn(needed, fields)

    def test_install_upgrade_reinstall_remove_and_purge(self):
        root = self.root
        root.install(older_version(DEB, self.scratch))
        # Installed: the store made, root's alone; the unit enabled; everything in its place.
        self.assertEqual(root.mode("/var/lib/vespra"), "700 root")
        self.assertEqual(root.mode("/var/lib/vespra/set.db"), "600 root")
        self.assertEqual(root.mode("/etc/vespra/vespra.ini"), "600 root")
        self.assertEqual(root.sql("select 设置时间, 剩余时间 from 设置;"), ["60:00|60:00"])
        self.assertTrue(root.exists(UNIT_LINK))
        for inside in EXPECTED_FILES:
            self.assertTrue(root.exists("/" + inside), inside)
        # Upgrade and reinstall keep the store's row as it was.
        root.sql("update 设置 set 设置时间='45:00', 剩余时间='12:34', 日期='x';")
        row = root.sql("select * from 设置;")
        root.install(DEB)
        self.assertEqual(root.chroot("dpkg-query", "-W", "-f", "${Version}", "vespra").stdout, "0.2.0")
        self.assertEqual(root.sql("select * from 设置;"), row)
        root.install(DEB)  # the same version again
        root.chroot("apt-get", "install", "-y", "--reinstall", f"/run/shared/{Path(DEB).name}")
        self.assertEqual(root.sql("select * from 设置;"), row)

        # The installed guard starts from its installed path and answers on a bus. Asked before anyone
        # counts on it, it reads the machine's row: a day long gone ('x') starts with the allowance.
        with root.guard() as guard:
            self.assertEqual(str(guard.Get("org.vespra.Guard", "Display",
                                           dbus_interface="org.freedesktop.DBus.Properties")), "45:00")
        row = root.sql("select * from 设置;")  # the new day's, as the guard wrote it
        self.assertEqual(row[0].split("|")[1:3], ["45:00", "45:00"])

        # Removed: the program goes, the guard is disabled, the store and settings stay.
        root.chroot("apt-get", "remove", "-y", "vespra")
        for inside in ("/usr/bin/vespra", "/usr/sbin/vespra-guard", "/lib/systemd/system/vespra-guard.service"):
            self.assertFalse(root.exists(inside), inside)
        # The unit is gone, so systemd starts nothing at the next boot; its enabling link, kept (as
        # debhelper keeps it) until a purge so that a reinstall enables it again, points nowhere.
        link = root.namespace.run("readlink", str(root.path("/" + UNIT_LINK)), check=False).stdout.strip()
        self.assertFalse(link and root.exists(link), link)
        self.assertEqual(root.sql("select * from 设置;"), row)
        self.assertTrue(root.exists("/etc/vespra/vespra.ini"))
        # Purged: the store and the settings go too, and nothing of the unit is left.
        root.chroot("apt-get", "purge", "-y", "vespra")
        for inside in ("/var/lib/vespra", "/etc/vespra", "/" + UNIT_LINK, "/etc/systemd/system/vespra-guard.service"):
            self.assertFalse(root.exists(inside), inside)


@unittest.skipUnless(DEB and os.geteuid() == 0, "VESPRA_DEB names the package; installing it needs root")
class QuestionsTest(unittest.TestCase):
    """The package's questions (debconf), answered ahead as an installer's preseeding does."""

    def matches(self, root, password):
        with root.guard(logged_on=True) as guard:
            return bool(guard.CheckPassword(password, dbus_interface="org.vespra.Guard"))

    def test_the_answers_make_the_store_and_a_reconfigure_asks_again(self):
        root = ThrowawayRoot()
        self.addCleanup(root.stop)
        root.preseed("vespra/allowance string 45:00", "vespra/password password 123456",
                     "vespra/password-again password 123456", "vespra/parents string nobody,no-such-account")
        installed = root.install(DEB)
        self.assertEqual(root.sql("select 设置时间, 剩余时间 from 设置;"), ["45:00|45:00"])
        # The parents named: those the machine has are never counted; the other is said and left out.
        self.assertEqual(root.sql("select 账户, 类别 from 账户;"), ["65534|exempt"])
        self.assertIn("no-such-account", installed.stderr + installed.stdout)
        self.assertTrue(self.matches(root, "123456"))
        self.assertFalse(self.matches(root, "480759"))
        # Used, then forgotten: debconf keeps no password.
        passwords = root.namespace.run("cat", str(root.path("/var/cache/debconf/passwords.dat"))).stdout
        self.assertNotIn("123456", passwords)
        # dpkg-reconfigure gives the store the new answers; a plain reinstall keeps them.
        root.preseed("vespra/allowance string 30:00", "vespra/password password 777",
                     "vespra/password-again password 777")
        root.chroot("dpkg-reconfigure", "-fnoninteractive", "vespra")
        self.assertEqual(root.sql("select 设置时间, 剩余时间 from 设置;"), ["30:00|30:00"])
        self.assertTrue(self.matches(root, "777"))
        root.preseed("vespra/allowance string 50:00")
        root.chroot("apt-get", "install", "-y", "--reinstall", f"/run/shared/{Path(DEB).name}")
        self.assertEqual(root.sql("select 设置时间 from 设置;"), ["30:00"])

    def test_typed_answers_that_break_the_rules_are_asked_again(self):
        root = ThrowawayRoot()
        self.addCleanup(root.stop)
        shutil.copy2(DEB, root.shared / Path(DEB).name)
        # debconf's plain-text frontend, answered line by line: 19:59, then 45:00; 12ab (and an empty
        # second time), then 123456 twice; a parent with no account, then nobody.
        typed = "19:59\n45:00\n12ab\n\n123456\n123456\nno-such-account\nnobody\n"
        shown = root.namespace.run("sh", "-c", f"printf '%s' \"$0\" | env DEBIAN_FRONTEND=teletype chroot {root.root} "
                                   f"dpkg -i /run/shared/{Path(DEB).name}", typed)
        self.assertEqual(shown.stdout.count("This daily time cannot be used"), 1, shown.stdout)
        self.assertEqual(shown.stdout.count("This password cannot be used"), 1, shown.stdout)
        self.assertEqual(shown.stdout.count("No such account"), 1, shown.stdout)
        self.assertEqual(root.sql("select 账户, 类别 from 账户;"), ["65534|exempt"])
        self.assertEqual(root.sql("select 设置时间 from 设置;"), ["45:00"])
        self.assertTrue(self.matches(root, "123456"))

    def test_answers_that_break_the_rules_are_refused_and_say_so(self):
        cases = [("an allowance below 20:00", ["vespra/allowance string 19:59"], "20:00"),
                 ("a password of letters", ["vespra/password password 12ab", "vespra/password-again password 12ab"],
                  "只能是数字"),
                 ("two passwords that differ", ["vespra/password password 123", "vespra/password-again password 124"],
                  "differ")]
        for name, answers, words in cases:
            with self.subTest(name):
                root = ThrowawayRoot()
                try:
                    root.preseed(*answers)
                    installed = root.install(DEB)
                    self.assertIn(words, installed.stderr + installed.stdout)
                    self.assertEqual(root.sql("select 设置时间 from 设置;"), ["60:00"])
                    self.assertTrue(self.matches(root, "480759"))
                finally:
                    root.stop()


if __name__ == "__main__":
    unittest.main()
