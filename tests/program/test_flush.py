# SPDX-License-Identifier: GPL-3.0-or-later
"""The store reaches the disk on a schedule, not on every tick: at most every
30 seconds while counting, before the shutdown command starts, and when the
program is ended by a signal (the store then closed, its journal folded in)."""

import signal
import subprocess
from pathlib import Path

from harness import Install, ProgramTestCase, seconds, wait_for

FLUSHES = ("fsync", "fdatasync", "sync_file_range", "msync")


class FlushScheduleTest(ProgramTestCase):
    def counting(self, remaining):
        self.install.make_store()
        today = self.today_text()
        self.install.set_row(date=today, set_time="60:00", remaining=remaining)
        program = self.start()
        self.assertTrue(wait_for(lambda: seconds(self.install.remaining()) < seconds(remaining), 10),
                        program.stderr())
        return program

    def trace(self, program, name):
        log = self.install.folder / name
        tracer = subprocess.Popen(["strace", "-f", "-qq", "-e", "trace=" + ",".join(FLUSHES) + ",execve",
                                   "-o", str(log), "-p", str(program.process.pid)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # strace writes its log only once a traced call happens; it is attached when the threads are.
        status = Path(f"/proc/{program.process.pid}/status")
        wait_for(lambda: "TracerPid:\t0" not in status.read_text(), 10)
        return tracer, log

    @staticmethod
    def calls(log):
        return [line for line in log.read_text().splitlines() if any(f" {c}(" in f" {line.split(None, 1)[1]}"
                                                                   for c in FLUSHES + ("execve",))]

    def test_seventy_ticks_flush_at_most_three_times(self):
        program = self.counting("50:00")
        tracer, log = self.trace(program, "flushes.log")
        start = seconds(self.install.remaining())
        self.assertTrue(wait_for(lambda: seconds(self.install.remaining()) <= start - 70, 120))
        tracer.terminate()
        tracer.wait(10)
        flushes = [line for line in self.calls(log) if "execve" not in line]
        self.assertLessEqual(len(flushes), 3, flushes)
        self.assertGreaterEqual(len(flushes), 2, "no flush in seventy ticks")

    def test_the_count_is_on_disk_before_the_shutdown_command_starts(self):
        program = self.counting("00:06")
        tracer, log = self.trace(program, "shutdown.log")
        self.assertTrue(wait_for(self.install.shutdown_requests, 20), program.stderr())
        tracer.terminate()
        tracer.wait(10)
        calls = self.calls(log)
        started = next(i for i, line in enumerate(calls) if "execve" in line and "recorder" in line)
        self.assertTrue(any("sync" in line for line in calls[:started]), calls)
        self.assertEqual(self.install.remaining(), "00:00")

    def test_sigterm_closes_the_store_with_the_count_of_that_second(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                self.install.remove()
                self.install = Install()
                program = self.counting("30:00")
                program.process.send_signal(signal.SIGSTOP)
                shown = seconds(self.install.remaining())
                program.process.send_signal(sig)
                program.process.send_signal(signal.SIGCONT)
                self.assertEqual(program.process.wait(20), 0, program.stderr())
                wal = self.install.folder / "set.db-wal"
                self.assertFalse(wal.exists() and wal.stat().st_size > 0, "journal left behind")
                self.assertIn(seconds(self.install.remaining()), (shown, shown - 1))
                self.programs.remove(program)
