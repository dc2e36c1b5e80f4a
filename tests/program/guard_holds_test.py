# SPDX-License-Identifier: GPL-3.0-or-later
"""What a child with a terminal tried against the guard with a family, each
as one attack and one observation, on the private bus with Debian's policy:
a long argument, a session retyped by its owner, a flood of its own
session's changes, a polkit agent that never answers, a shell that
outlives the end, a flood of reads, and a full disk."""

import json
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import dbus

from guard_family_test import A, B, FamilyTestCase, P
from guard_harness import MANAGER, MockPolkit, wait_for
from floods import UNREAD
from harness import MountNamespace, seconds, stays

VESPRACTL = os.environ.get("VESPRA_CTL", "")

# One call with a text that is all commas, as a child may send it.
LONG_ARGUMENT = """
import dbus, sys
bus = dbus.bus.BusConnection(sys.argv[1])
guard = dbus.Interface(bus.get_object("org.vespra.Guard", "/org/vespra/Guard", introspect=False), "org.vespra.Guard")
try:
    print(guard.SetAccount("", dbus.UInt32(int(sys.argv[2])), "limited", "," * (30 * 1000 * 1000), "", timeout=120))
except dbus.exceptions.DBusException as error:
    print(error.get_dbus_name())
"""

# One message as large as the bus carries, of a shape no member of the guard
# has or with a text far past any argument's size; then a call that the
# guard answers only after it has read the message before it.
BIG_MESSAGE = """
import dbus, dbus.lowlevel, sys
bus = dbus.bus.BusConnection(sys.argv[1])
shape, member, guard_pid = sys.argv[2], sys.argv[3], int(sys.argv[4])
path, interface = "/org/vespra/Guard", "org.vespra.Guard"
driver = dbus.Interface(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"), "org.freedesktop.DBus")
# Every connection the guard's process has on the bus, not only its name's.
guards = [name for name in driver.ListNames() if name.startswith(":")
          and driver.GetConnectionUnixProcessID(name) == guard_pid]
def big(message):
    if shape == "text":
        message.append("1" * (32 * 1000 * 1000), signature="s")
    else:
        message.append(dbus.Array(["x"] * (4 * 1000 * 1000), signature="s"), signature="as")
    return message
try:
    if shape == "signal":
        for name in guards:
            message = big(dbus.lowlevel.SignalMessage(path, interface, member))
            message.set_destination(name)
            bus.send_message(message)
        print("sent", len(guards))
    else:
        bus.send_message_with_reply_and_block(
            big(dbus.lowlevel.MethodCallMessage("org.vespra.Guard", path, interface, member)), 120000)
        print("answered")
except dbus.exceptions.DBusException as error:
    print(error.get_dbus_name())
guard = dbus.Interface(bus.get_object("org.vespra.Guard", path, introspect=False), interface)
guard.Mine(timeout=120)
"""

# logind's SessionRemoved for a session, as a child may send it to each of
# the guard's connections: the bus delivers a signal addressed to one
# connection whatever rules it has, and its sender is the child's.
FORGED_REMOVAL = """
import dbus, dbus.lowlevel, sys
bus = dbus.bus.BusConnection(sys.argv[1])
session, guard_pid = sys.argv[2], int(sys.argv[3])
driver = dbus.Interface(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"), "org.freedesktop.DBus")
for name in driver.ListNames():
    if name.startswith(":") and driver.GetConnectionUnixProcessID(name) == guard_pid:
        message = dbus.lowlevel.SignalMessage("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                              "SessionRemoved")
        message.append(session, dbus.ObjectPath("/org/freedesktop/login1/session/" + session), signature="so")
        message.set_destination(name)
        bus.send_message(message)
bus.flush()
guard = dbus.Interface(bus.get_object("org.vespra.Guard", "/org/vespra/Guard", introspect=False), "org.vespra.Guard")
guard.Mine(timeout=120)
"""

# Calls sent without waiting for their answers, from many connections; then
# the answers read, so that the guard has had them all at once.
FLOOD = """
import dbus, dbus.lowlevel, sys
connections, each, method = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
buses = [dbus.bus.BusConnection(sys.argv[1]) for _ in range(connections)]
for bus in buses:
    for _ in range(each):
        message = dbus.lowlevel.MethodCallMessage("org.vespra.Guard", "/org/vespra/Guard", "org.vespra.Guard", method)
        if method == "History":
            message.append("", dbus.UInt32(int(sys.argv[5])), dbus.Int32(400), signature="sui")
        bus.send_message(message)
    bus.flush()
print("sent", flush=True)
sys.stdin.read()
"""

# logind's PropertiesChanged for one session, hundreds at once: the
# stand-in's UpdateProperties sent without waiting, as fast as a child's
# SetIdleHint calls on its own session make logind send them.
FLAPS = """
import dbus, dbus.lowlevel, sys
bus = dbus.bus.BusConnection(sys.argv[1])
for i in range(int(sys.argv[3])):
    message = dbus.lowlevel.MethodCallMessage("org.freedesktop.login1", sys.argv[2], "org.freedesktop.DBus.Mock",
                                              "UpdateProperties")
    message.append("org.freedesktop.login1.Session", {"IdleHint": dbus.Boolean(i % 2)}, signature="sa{sv}")
    # No reply wanted: the bus then holds none of them against this connection's limit.
    message.set_no_reply(True)
    bus.send_message(message)
bus.flush()
# Answered once the stand-in has sent every change before it.
bus.get_object("org.freedesktop.login1", "/org/freedesktop/login1", introspect=False).Get(
    "org.freedesktop.login1.Manager", "IdleHint", dbus_interface="org.freedesktop.DBus.Properties", timeout=120)
"""

# Fills the filesystem the store is on as the child's account: its blocks, then its files.
FILL = """
import os, sys
folder = sys.argv[1]
try:
    with open(os.path.join(folder, "blocks"), "wb") as out:
        while True:
            out.write(b"x" * (1 << 20))
            out.flush()
except OSError:
    pass
try:
    with open(os.path.join(folder, "blocks"), "ab") as out:
        while True:
            out.write(b"x" * 512)
            out.flush()
except OSError:
    pass
n = 0
try:
    while True:
        open(os.path.join(folder, "f%d" % n), "w").close()
        n += 1
except OSError:
    pass
print("full", n)
"""

# A child's program on the guard's own socket: each way of misusing it, and whether the guard ended that
# connection (it reads to the end: the guard's close, or a reset).
ON_THE_SOCKET = """
import json, socket, struct, sys, time
path, way = sys.argv[2], sys.argv[3]
def connect():
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(path)
    return s
def frame(message):
    body = json.dumps(message).encode()
    return struct.pack("<I", len(body)) + body
def ended(s, within=30):
    s.settimeout(within)
    try:
        while s.recv(65536):
            pass
        return True
    except ConnectionResetError:
        return True
    except socket.timeout:
        return False
s = connect()
if way == "over the cap":
    s.sendall(struct.pack("<I", 0xFFFFFFFF) + b"{")
elif way == "not JSON":
    s.sendall(struct.pack("<I", 5) + b"hello")
elif way == "no call of the contract":
    s.sendall(frame({"id": 1, "call": "Pause", "args": [1, 2, 3]}))
elif way == "a call the Windows pipe once took":
    s.sendall(frame({"id": 1, "call": "GrantToken", "args": []}))
elif way == "never reads":
    s.setblocking(False)
    calls = b"".join(frame({"id": i, "call": "Properties", "args": []}) for i in range(20000))
    try:
        while calls:
            try:
                calls = calls[s.send(calls):]
            except BlockingIOError:
                time.sleep(0.01)
    except (BrokenPipeError, ConnectionResetError):
        pass
    s.setblocking(True)
elif way == "too many":
    s.sendall(frame({"id": 1, "call": "Properties", "args": []}))
    s.recv(4)
    newer = [connect() for _ in range(16)]
    for t in newer:
        t.sendall(frame({"id": 1, "call": "Properties", "args": []}))
        t.recv(4)
elif way == "silent":
    pass
elif way == "too long, 500 times":
    answered = 0
    for i in range(500):
        s.sendall(frame({"id": i, "call": "CheckPassword", "args": ["1" * 65]}))
        size, = struct.unpack("<I", s.recv(4, socket.MSG_WAITALL))
        answered += "error" in json.loads(s.recv(size, socket.MSG_WAITALL))
    print("refused", answered, flush=True)
    sys.exit(0)
print("ended" if ended(s) else "kept", flush=True)
"""


class HoldsTestCase(FamilyTestCase):
    def bus_stats(self, name):
        """What the bus counts of a connection (its Debug.Stats, which root may read)."""
        stats = dbus.Interface(self.bus.connection.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"),
                               "org.freedesktop.DBus.Debug.Stats")
        return stats.GetConnectionStats(name)

    def on_two_cores(self):
        """The bus and logind's stand-in held to two cores, as a small family's laptop has them;
        the command prefix that holds the guard and the child's processes there too."""
        cores = ",".join(map(str, sorted(os.sched_getaffinity(0))[:2]))
        for pid in (self.bus.daemon.pid, self.logind.process.pid):
            subprocess.run(["taskset", "-a", "-p", "-c", cores, str(pid)], check=True, capture_output=True)
        return ["taskset", "-c", cores]

    def child(self, script, *args, uid=A, **kwargs):
        return subprocess.run(self.as_account_command(uid, "/usr/bin/python3", "-c", script, self.bus.address,
                                                      *map(str, args)),
                              capture_output=True, text=True, timeout=300, **kwargs)

    def child_counting(self):
        """The guard with the family listed, and the child A logged on and counted."""
        guard = self.start_guard()
        self.list_family(guard)
        self.logind.log_on("a1", A)
        self.keeps_pace(guard, A, 2)
        return guard

    def left(self, guard, account=A):
        return self.accounts(guard)[account]["left"]

    def keeps_pace(self, guard, account, seconds_=4):
        """The account's count falls by about as many seconds as pass."""
        asked, before = time.monotonic(), self.left(guard, account)
        self.assertTrue(wait_for(lambda: before - self.left(guard, account) >= seconds_, seconds_ + 10),
                        guard.stderr()[-3000:])
        self.assertLessEqual(before - self.left(guard, account), time.monotonic() - asked + 1.5)


class LongArgumentTest(HoldsTestCase):
    def test_a_huge_argument_is_refused_unread_and_the_guard_stays_small(self):
        guard = self.start_guard()
        self.list_family(guard)
        self.logind.log_on("a1", A)
        self.assertEqual(self.child(LONG_ARGUMENT, A).stdout.split(), ["org.vespra.Guard.Error.InvalidArgument"])
        peak = guard.memory_kib("VmHWM")
        print(f"the guard's peak memory after a 30 MB argument: {peak} KiB")
        if os.environ.get("VESPRA_SANITIZED") != "1":  # a sanitizer keeps memory back on purpose
            self.assertLess(peak, 200 * 1024, "well under the unit's 256 MiB")
        self.keeps_pace(guard, A)


class BigMessageTest(HoldsTestCase):
    def delivered(self, guard):
        """Whether the bus holds nothing more for any of the guard's connections
        and the guard has read everything on its sockets."""
        driver = dbus.Interface(self.bus.connection.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"),
                                "org.freedesktop.DBus")
        if any(self.bus_stats(name)["OutgoingBytes"] for name in driver.ListNames()
               if name.startswith(":") and driver.GetConnectionUnixProcessID(name) == guard.process.pid):
            return False
        sockets = subprocess.run(["ss", "-xnp"], capture_output=True, text=True, check=True).stdout
        return all(line.split()[2] == "0" for line in sockets.splitlines() if f"pid={guard.process.pid}," in line)

    # Each as the child sends it: its shape, the member, and what it hears back.
    CASES = [
        ("strings", "Pause", "org.freedesktop.DBus.Error.InvalidArgs"),
        ("strings", "NoSuchMember", "org.freedesktop.DBus.Error.UnknownMethod"),
        ("text", "Pause", "org.vespra.Guard.Error.InvalidArgument"),
        ("text", "CheckPassword", "org.vespra.Guard.Error.InvalidArgument"),
        ("signal", "Changed", "sent 2"),
    ]

    def test_no_message_the_bus_carries_is_expanded_before_it_is_checked(self):
        guard = self.child_counting()
        for shape, member, heard in self.CASES:
            with self.subTest(shape=shape, member=member):
                # The guard's highest memory, from now on.
                Path(f"/proc/{guard.process.pid}/clear_refs").write_text("5")
                sent = self.child(BIG_MESSAGE, shape, member, guard.process.pid)
                self.assertEqual(sent.stdout.strip(), heard, sent.stderr[-2000:])
                # Each of the guard's connections has read its message whole.
                self.assertTrue(wait_for(lambda: self.delivered(guard), 60))
                peak = guard.memory_kib("VmHWM")
                print(f"the guard's peak memory under a 32 MB message ({shape}, {member}): {peak} KiB")
                if os.environ.get("VESPRA_SANITIZED") != "1":  # a sanitizer keeps memory back on purpose
                    self.assertLess(peak, 64 * 1024, "under a quarter of the unit's 256 MiB")
        self.keeps_pace(guard, A)


class ForgedSignalTest(HoldsTestCase):
    def test_a_childs_signal_in_loginds_words_ends_no_count(self):
        guard = self.child_counting()
        forged = self.child(FORGED_REMOVAL, "a1", guard.process.pid)
        self.assertEqual(forged.returncode, 0, forged.stderr[-2000:])
        self.assertTrue(self.accounts(guard)[A]["counting"])
        self.keeps_pace(guard, A)
        # logind's own removal still ends it.
        self.logind.log_out("a1")
        self.assertTrue(wait_for(lambda: not self.accounts(guard)[A]["counting"], 10), guard.stderr()[-3000:])


class UnreadRepliesTest(HoldsTestCase):
    def guard_connection_held(self):
        """How much the bus holds of what the guard's name sent and its callers have not read."""
        return int(self.bus_stats(self.bus.owner("org.vespra.Guard"))["IncomingBytes"])

    def test_replies_left_unread_stop_neither_the_count_nor_the_end(self):
        guard = self.start_guard(arguments=("--verbose",))
        self.list_family(guard)
        self.logind.log_on("a1", A)
        self.assertTrue(wait_for(lambda: self.accounts(guard)[A]["counting"], 15), guard.stderr()[-3000:])
        self.assertEqual(guard.methods.SetLeft("", dbus.UInt32(A), dbus.UInt32(20)), "")
        unread = subprocess.Popen(self.as_account_command(A, "/usr/bin/python3", "-c", UNREAD, self.bus.address,
                                                          "3", "40000", "org.vespra.Guard", "/org/vespra/Guard"),
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(unread.kill)
        self.assertEqual(unread.stdout.readline().strip(), "sent")
        # The bus reads nothing more from the guard's name: the windows' calls wait.
        self.assertTrue(wait_for(lambda: self.guard_connection_held() > 100 * 2**20, 60))
        # The count goes on: a log-on is seen, and the child out of time is ended.
        self.logind.log_on("b1", B)
        self.assertTrue(wait_for(lambda: "session b1 is counted" in guard.stderr(), 30), guard.stderr()[-3000:])
        self.assertTrue(wait_for(lambda: "a1" in self.terminated(), 60), guard.stderr()[-3000:])
        # The parent is answered meanwhile on the guard's own socket, which the child cannot fill.
        self.assertGreater(self.guard_connection_held(), 100 * 2**20, "the bus still holds the guard's answers")
        status = subprocess.run([VESPRACTL, "--socket", str(guard.socket), "status", "--json"], capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(status.returncode, 0, status.stderr)
        self.assertIn(B, {row["account"] for row in json.loads(status.stdout)})
        granted = subprocess.run([VESPRACTL, "--socket", str(guard.socket), "grant", "machine", "+1:00"],
                                 capture_output=True, text=True, timeout=60)
        self.assertEqual((granted.returncode, granted.stderr), (0, ""))
        # Once the child's connections go, the windows are answered again.
        unread.kill()
        unread.wait()
        self.assertTrue(wait_for(lambda: not self.accounts(guard)[A]["counting"], 60))


class SocketMisuseTest(HoldsTestCase):
    def test_a_connection_that_misuses_the_socket_ends_and_the_parent_is_answered(self):
        guard = self.start_guard(arguments=("--verbose",))
        self.list_family(guard)
        for way, why in (("over the cap", "over the cap or not JSON"), ("not JSON", "over the cap or not JSON"),
                         ("no call of the contract", "no call of the contract"),
                         ("a call the Windows pipe once took", "no call of the contract"), ("never reads", "reads nothing"),
                         ("too many", "oldest of too many"), ("silent", "sent nothing")):
            with self.subTest(way=way):
                said = len(guard.stderr())
                out = self.child(ON_THE_SOCKET, guard.socket, way)
                self.assertEqual((out.stdout.strip(), out.returncode), ("ended", 0), out.stderr[-2000:])
                self.assertIn(why, guard.stderr()[said:])
                status = subprocess.run([VESPRACTL, "--socket", str(guard.socket), "status", "--json"],
                                        capture_output=True, text=True, timeout=60)
                self.assertEqual(status.returncode, 0, status.stderr + guard.stderr()[-3000:])
                self.assertIn(A, {row["account"] for row in json.loads(status.stdout)})
        self.assertIsNone(guard.process.poll())
        # The socket is every account's to reach, and no account's to replace.
        self.assertEqual(os.stat(guard.socket).st_mode & 0o777, 0o666)
        replaced = subprocess.run(self.as_account_command(A, "rm", "-f", str(guard.socket)), capture_output=True)
        self.assertNotEqual(replaced.returncode, 0)

    def test_refused_calls_by_the_hundred_are_one_line_a_minute_in_the_journal(self):
        guard = self.start_guard()
        out = self.child(ON_THE_SOCKET, guard.socket, "too long, 500 times")
        self.assertEqual(out.stdout.strip(), "refused 500", out.stderr[-2000:])
        self.assertEqual(guard.stderr().count("longer than the guard reads"), 1, guard.stderr()[-2000:])
        # The journal names the account as a parent reads it: number and name.
        self.assertIn(f"from account {A} ({pwd.getpwuid(A).pw_name})", guard.stderr())

    def test_a_socket_folder_another_account_may_write_in_is_not_used(self):
        folder = Path(tempfile.mkdtemp(prefix="vespra-open-"))
        self.addCleanup(shutil.rmtree, folder, True)
        folder.chmod(0o1777)
        guard = self.start_guard(arguments=("--socket", str(folder / "guard.socket")))
        self.assertTrue(wait_for(lambda: "no socket of the guard's own" in guard.stderr(), 20), guard.stderr())
        self.assertFalse((folder / "guard.socket").exists())
        self.assertIsNone(guard.process.poll())


class RetypedSessionTest(HoldsTestCase):
    def test_a_session_whose_owner_changes_its_type_stays_counted(self):
        guard = self.child_counting()
        # One who took control of the session may SetType: the count goes on.
        self.logind.update("a1", Type="unspecified")
        self.keeps_pace(guard, A)
        self.logind.update("a1", Type="web")
        self.keeps_pace(guard, A)


class SessionFloodTest(HoldsTestCase):
    def test_a_flood_of_the_sessions_own_changes_keeps_it_counted(self):
        guard = self.child_counting()
        # The idle hint flapped hundreds of times at once.
        asked, before = time.monotonic(), self.left(guard, A)
        answered = time.monotonic()
        flapped = subprocess.run(["/usr/bin/python3", "-c", FLAPS, self.bus.address, self.logind.paths["a1"], "1000"],
                                 capture_output=True, text=True, timeout=120)
        self.assertEqual(flapped.returncode, 0, flapped.stderr[-2000:])
        self.assertTrue(stays(lambda: self.accounts(guard)[A]["counting"], 3, 10), guard.stderr()[-3000:])
        self.assertTrue(self.accounts(guard)[A]["counting"])
        # Between the first reading's answer and the last one's question, no second was lost.
        last_asked = time.monotonic()
        self.assertGreaterEqual(before - self.left(guard, A), last_asked - answered - 1.5, "no second lost")
        self.assertLessEqual(before - self.left(guard, A), time.monotonic() - asked + 1.5)
        # A log-on after it is counted.
        self.logind.log_on("b1", 7)
        self.assertTrue(wait_for(lambda: self.accounts(guard)[7]["counting"], 10), guard.stderr()[-3000:])


class SilentPolkitAgentTest(HoldsTestCase):
    def test_checks_polkit_never_answers_do_not_cut_the_guard_off_logind(self):
        polkit = MockPolkit(self.bus, self.bus_folder)
        self.addCleanup(polkit.stop)
        # polkitd handing each check to the child's agent, which never answers.
        polkit.mock.SimulateHang(True)
        guard = self.start_guard()
        self.list_family(guard)
        self.logind.log_on("p1", P)
        self.logind.log_on("a1", A)
        flood = subprocess.Popen(self.as_account_command(A, "/usr/bin/python3", "-c", FLOOD, self.bus.address,
                                                         "4", "50", "Authorize"),
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(flood.kill)
        self.assertEqual(flood.stdout.readline().strip(), "sent")
        # The guard still reads logind: a log-on is counted, and the child out of time is logged off.
        self.logind.log_on("b1", 7)
        self.assertTrue(wait_for(lambda: self.accounts(guard)[7]["counting"], 15), guard.stderr()[-3000:])
        self.assertEqual(guard.methods.Grant("", dbus.UInt32(A), dbus.UInt32(1)), "")
        self.assertEqual(guard.methods.SetAccount("", dbus.UInt32(A), "limited", "00:01", ""), "")
        self.assertTrue(wait_for(lambda: "a1" in self.terminated(), 20), guard.stderr()[-3000:])


class EndIsTheEndTest(HoldsTestCase):
    def test_a_session_that_outlives_its_end_is_killed_and_lingering_switched_off(self):
        # logind's own signatures, which the template's stand-ins lack.
        self.logind.mock.AddMethod(MANAGER, "KillSession", "ssi", "", "")
        self.logind.mock.AddMethod(MANAGER, "SetUserLinger", "ubb", "", "")
        guard = self.start_guard()
        self.list_family(guard, a=("00:02", "00:00-24:00"))
        self.logind.log_on("p1", P)
        self.logind.log_on("a1", A)
        self.assertTrue(wait_for(lambda: "a1" in self.terminated(), 15), guard.stderr()[-3000:])
        # Asked to end, it does not: after a short grace it is killed, and the account's user manager with it.
        killed = lambda: [list(map(str, c[2])) for c in self.logind.calls("KillSession")]
        self.assertTrue(wait_for(lambda: ["a1", "all", str(signal.SIGKILL)] in killed(), 15), guard.stderr()[-3000:])
        self.assertIn([A], [list(map(int, c[2])) for c in self.logind.calls("TerminateUser")])
        self.assertIn([A, 0, 0], [list(map(int, c[2])) for c in self.logind.calls("SetUserLinger")])
        # The parent is left alone.
        self.assertNotIn("p1", self.terminated())
        self.assertNotIn(P, [int(c[2][0]) for c in self.logind.calls("TerminateUser")])
        # The journal says why, without --verbose; and who gave time back.
        self.assertIn("the machine: ending sessions a1", guard.stderr())
        self.assertEqual(guard.methods.Grant("", dbus.UInt32(A), dbus.UInt32(60)), "")
        self.assertTrue(wait_for(lambda: f"account {A} was given 60 seconds for today, by root" in guard.stderr(), 5),
                        guard.stderr()[-2000:])


class ReadFloodTest(HoldsTestCase):
    def test_a_flood_of_history_reads_keeps_neither_the_parent_nor_the_count_waiting(self):
        two_cores = self.on_two_cores()
        guard = self.start_guard(prefix=two_cores)
        self.list_family(guard)
        self.logind.log_on("a1", A)
        self.keeps_pace(guard, A, 2)
        floods = [subprocess.Popen([*two_cores, *self.as_account_command(A, "/usr/bin/python3", "-c", FLOOD,
                                                                         self.bus.address, "40", "100", "History",
                                                                         str(A))],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True) for _ in range(6)]
        for flood in floods:
            self.addCleanup(flood.kill)
        for flood in floods:
            self.assertEqual(flood.stdout.readline().strip(), "sent")
        # The parent (root, as sudo vespractl) is answered, a log-on is counted, the child keeps its pace.
        self.assertIn(A, self.accounts(guard))
        self.logind.log_on("b1", 7)
        self.assertTrue(wait_for(lambda: self.accounts(guard)[7]["counting"], 15), guard.stderr()[-3000:])
        self.keeps_pace(guard, A)


class FullDiskTest(HoldsTestCase):
    def test_a_disk_filled_by_the_child_gives_no_time_back_after_a_restart(self):
        namespace = MountNamespace()
        self.addCleanup(namespace.stop)
        small = self.install.folder / "small"
        small.mkdir()
        namespace.run("mount", "-t", "tmpfs", "-o", "size=8m,nr_inodes=64,mode=0755", "tmpfs", str(small))
        namespace.run("cp", "-a", str(self.install.store), str(small / "set.db"))
        namespace.run("install", "-d", "-o", str(A), "-g", str(A), str(small / "child"))
        store = str(small / "set.db")
        guard = self.start_guard(store=store, prefix=namespace.prefix)
        self.list_family(guard)
        self.logind.log_on("p1", P)
        self.logind.log_on("a1", A)
        self.keeps_pace(guard, A, 3)
        filled = subprocess.run([*namespace.prefix, *self.as_account_command(A, "/usr/bin/python3", "-c", FILL,
                                                                            str(small / "child"))],
                                capture_output=True, text=True, timeout=120)
        self.assertIn("full", filled.stdout, filled.stderr)
        self.assertIn("100%", namespace.run("df", str(small)).stdout)
        self.keeps_pace(guard, A, 3)
        before = self.left(guard, A)
        self.assertEqual(guard.stop(), 0, guard.stderr()[-3000:])
        self.guards.remove(guard)
        again = self.start_guard(store=store, prefix=namespace.prefix)
        # Nothing given back: the count goes on from where it was, or the child is out of time.
        self.assertLessEqual(self.left(again, A), before, again.stderr()[-3000:])
        self.keeps_pace(again, A, 2)


class RestartLoopTest(HoldsTestCase):
    MACHINE = 0xFFFFFFFF  # the machine's row, where an account not listed counts

    def test_a_guard_killed_again_and_again_gives_no_time_back(self):
        # A listed child counts on its own row; an account not listed on the
        # machine's, whether a family is listed or not.
        for session, uid, row, family in (("a1", A, A, True), ("u1", 65534, self.MACHINE, True),
                                          ("u2", 65534, self.MACHINE, False)):
            with self.subTest(row=row, family=family):
                self.killed_again_and_again(session, uid, row, family)

    def killed_again_and_again(self, session, uid, row, family):
        # The guard's own clock, as logind's records and the store's times
        # are (a faked one would disagree with both), away from midnight.
        def seconds_to_midnight():
            now = time.localtime()
            return 24 * 3600 - (now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec)
        self.assertTrue(wait_for(lambda: seconds_to_midnight() > 120, 130))
        guard = self.start_guard(env={})
        if family:
            self.list_family(guard)
        self.logind.log_on(session, uid)
        counting = lambda: self.accounts(guard)[row]["counting"]  # noqa: E731
        # Killed as soon as it counts: before its first save of the session, too.
        self.assertTrue(wait_for(counting, 15), guard.stderr()[-3000:])
        first_asked, first = time.monotonic(), self.left(guard, row)
        first_answered = time.monotonic()
        kills = 5
        for _ in range(kills):
            # Killed as a crash or an OOM kill would end it: no last save.
            guard.kill()
            self.guards.remove(guard)
            # Down for a while, as a guard restarted by systemd after its delay is.
            time.sleep(2)
            guard = self.start_guard(env={})
            # Counting again (what it owes comes with the start of its count).
            self.assertTrue(wait_for(counting, 15), guard.stderr()[-3000:])
        # Every second the session was on is counted, down or not (to the
        # nearest second at each start), and none twice.
        def caught_up():
            asked = time.monotonic()
            return first - self.left(guard, row) >= (asked - first_answered) - 1.5 - 0.5 * kills
        self.assertTrue(wait_for(caught_up, 15), "\n".join(line for line in guard.stderr().splitlines()
                                                            if "counted" in line or "start" in line)[-3000:])
        left = self.left(guard, row)
        self.assertLessEqual(first - left, (time.monotonic() - first_asked) + 1.5 + 0.5 * kills)
        self.assertIn("no guard counted for", guard.stderr())
        guard.kill()
        self.guards.remove(guard)
        self.logind.log_out(session)


if __name__ == "__main__":
    unittest.main()
