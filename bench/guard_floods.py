#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The guard under a child's floods, held to two cores as a small family's
laptop has them: the guard, the bus, logind's stand-in and the child's
processes all on the same two cores (--cores). For each flood: the guard's
peak memory, the parent's slowest answer (Accounts as root, as `sudo
vespractl status` asks) and how long a log-on made during the flood takes
to be counted. Needs root and a build (--build, default build/).

    sudo /usr/bin/python3 bench/guard_floods.py [--build build] [--cores 0,1] [--seconds 20]
"""

import argparse
import os
import subprocess
import sys
import time
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

# A child's connection sending one 30 MB call after another, asking for no answer.
SENDER = """
import dbus, dbus.lowlevel, sys
bus = dbus.bus.BusConnection(sys.argv[1])
text = "1" * (30 * 1000 * 1000)
print("sending", flush=True)
while True:
    message = dbus.lowlevel.MethodCallMessage("org.vespra.Guard", "/org/vespra/Guard", "org.vespra.Guard", "Pause")
    message.append(text, signature="s")
    message.set_no_reply(True)
    bus.send_message(message)
    bus.flush()
"""

# Many connections of the child, each keeping a History call outstanding.
READER = """
import dbus, sys, threading
address, account, connections = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def read():
    bus = dbus.bus.BusConnection(address)
    guard = dbus.Interface(bus.get_object("org.vespra.Guard", "/org/vespra/Guard", introspect=False),
                           "org.vespra.Guard")
    while True:
        try:
            guard.History("", dbus.UInt32(account), dbus.Int32(400), timeout=60)
        except dbus.exceptions.DBusException:
            pass
threads = [threading.Thread(target=read, daemon=True) for _ in range(connections)]
for thread in threads:
    thread.start()
print("sending", flush=True)
threading.Event().wait()
"""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--cores", default="0,1")
    parser.add_argument("--guard", help="another guard to measure (default: the build's)")
    parser.add_argument("--seconds", type=int, default=20, help="how long each flood runs before its log-on")
    args = parser.parse_args()
    build = Path(args.build).resolve()
    os.environ.update({"VESPRA_BIN": str(build / "vespra"), "VESPRA_SETUP": str(build / "vespra-setup"),
                       "VESPRA_GUARD": args.guard or str(build / "vespra-guard"), "VESPRA_CTL": str(build / "vespractl"),
                       "VESPRA_ARTEFACTS": str(build / "artefacts"), "VESPRA_BUILD_DIR": str(build),
                       "LC_ALL": "C.UTF-8", "LANGUAGE": ""})
    sys.path.insert(0, str(ROOT / "tests" / "program"))
    import dbus
    from guard_family_test import A
    from guard_harness import wait_for
    from guard_holds_test import BIG_MESSAGE, BigMessageTest, HoldsTestCase

    cores = ["taskset", "-c", args.cores]
    rows = []

    class Floods(HoldsTestCase):
        def pin(self, pid):
            subprocess.run(["taskset", "-a", "-p", "-c", args.cores, str(pid)], check=True, capture_output=True)

        def child_on_cores(self, script, *arguments):
            process = subprocess.Popen([*cores, *self.as_account_command(A, "/usr/bin/python3", "-c", script,
                                                                         self.bus.address, *map(str, arguments))],
                                       stdout=subprocess.PIPE, text=True)
            self.addCleanup(process.kill)
            self.assertEqual(process.stdout.readline().strip(), "sending")
            return process

        def parent_answers(self, guard, times=6):
            """The parent's Accounts, one after another: the slowest answer, and how many failed."""
            slowest, failed = 0.0, 0
            for _ in range(times):
                asked = time.monotonic()
                try:
                    guard.methods.Accounts("", timeout=10)
                except dbus.exceptions.DBusException:
                    failed += 1
                slowest = max(slowest, time.monotonic() - asked)
            return slowest, failed

        def log_on_delay(self, guard, session, uid):
            made = time.monotonic()
            self.logind.log_on(session, uid)
            counted = wait_for(lambda: self.accounts(guard)[uid]["counting"], 60)
            return time.monotonic() - made if counted else None

        def test_floods(self):
            self.pin(self.bus.daemon.pid)
            self.pin(self.logind.process.pid)
            guard = self.start_guard(prefix=cores)
            self.list_family(guard)
            self.logind.log_on("a1", A)
            self.assertTrue(wait_for(lambda: self.accounts(guard)[A]["counting"], 20))
            # The largest message of each kind, one at a time.
            for shape, member, _heard in BigMessageTest.CASES:
                Path(f"/proc/{guard.process.pid}/clear_refs").write_text("5")
                self.child(BIG_MESSAGE, shape, member, guard.process.pid)
                BigMessageTest.delivered(self, guard) or wait_for(lambda: BigMessageTest.delivered(self, guard), 60)
                rows.append((f"one 32 MB message ({shape}, {member})", guard.memory_kib("VmHWM"), None, None))
            # The floods, each for a while, with a log-on during it.
            for name, script, arguments, uid in (
                    ("30 MB calls sent without waiting, one connection", SENDER, (), 7),
                    ("History calls outstanding on 240 connections", READER, (A, 40), 7)):
                Path(f"/proc/{guard.process.pid}/clear_refs").write_text("5")
                floods = [self.child_on_cores(script, *arguments) for _ in range(1 if script == SENDER else 6)]
                time.sleep(args.seconds)  # a benchmark's steady state, not a test's wait
                slowest, failed = self.parent_answers(guard)
                delay = self.log_on_delay(guard, f"s{uid}", uid)
                rows.append((name, guard.memory_kib("VmHWM"), (slowest, failed), delay))
                for flood in floods:
                    flood.kill()
                    flood.wait()
                self.logind.log_out(f"s{uid}")

    result = unittest.TextTestRunner(verbosity=0).run(unittest.defaultTestLoader.loadTestsFromTestCase(Floods))
    print(f"\nThe guard under a child's floods, on cores {args.cores} (goals: memory under 64 MiB, "
          "the parent answered within 2 s, a log-on counted within 2 s)\n")
    print("| flood | guard's peak memory | parent's slowest answer (of 6) | log-on counted after |")
    print("|---|---|---|---|")
    for name, peak, answers, delay in rows:
        answered = "" if answers is None else f"{answers[0]:.2f} s" + (f", {answers[1]} failed" if answers[1] else "")
        counted = "" if answers is None else ("not within 60 s" if delay is None else f"{delay:.2f} s")
        print(f"| {name} | {peak / 1024:.0f} MiB | {answered} | {counted} |")
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
