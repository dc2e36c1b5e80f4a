#!/usr/bin/env python3
"""Measures Vespra beside the daily time limiters people would pick instead
(Workrave, KTeaTime), each the same way: under Xvfb with a tray host, a fresh
home folder and session bus, while counting. Nothing here can shut the
machine down: Vespra's shutdown command is a recorder, KTeaTime runs a
one-hour tea, Workrave's breaks are off.

    bench/bench.py [--quick]

Prints the side-by-side table and writes bench/results.md."""

import argparse
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from datetime import date
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "program"))
from harness import VirtualDisplay, wait_for  # noqa: E402

PAGE = os.sysconf("SC_PAGE_SIZE")
TICKS = os.sysconf("SC_CLK_TCK")


def tree(pid):
    """pid and all its descendants."""
    pids, frontier = [pid], [pid]
    while frontier:
        parent = frontier.pop()
        try:
            children = Path(f"/proc/{parent}/task/{parent}/children").read_text().split()
        except OSError:
            children = []
        for child in map(int, children):
            pids.append(child)
            frontier.append(child)
    return pids


def read_int_fields(path, names):
    values = {}
    try:
        for line in Path(path).read_text().splitlines():
            key, _, rest = line.partition(":")
            if key in names:
                values[key] = int(rest.split()[0])
    except OSError:
        pass
    return values


def snapshot(pid):
    """CPU seconds, voluntary switches (all threads), bytes written, for the tree."""
    cpu = switches = written = 0
    for p in tree(pid):
        try:
            stat = Path(f"/proc/{p}/stat").read_text().rsplit(")", 1)[1].split()
            cpu += (int(stat[11]) + int(stat[12])) / TICKS
            for task in Path(f"/proc/{p}/task").iterdir():
                switches += read_int_fields(task / "status", {"voluntary_ctxt_switches"}).get(
                    "voluntary_ctxt_switches", 0)
            written += read_int_fields(f"/proc/{p}/io", {"write_bytes"}).get("write_bytes", 0)
        except OSError:
            pass
    return cpu, switches, written


def memory(pid):
    pss = rss = 0
    for p in tree(pid):
        values = read_int_fields(f"/proc/{p}/smaps_rollup", {"Pss", "Rss"})
        pss += values.get("Pss", 0)
        rss += values.get("Rss", 0)
    return pss / 1024, rss / 1024  # MiB


class Subject:
    """One program under measurement, in its own home folder and session bus."""

    name = ""

    def __init__(self, display):
        self.display = display
        self.home = Path(tempfile.mkdtemp(prefix=f"bench-{self.name.lower()}-"))
        self.env = dict(display.env, HOME=str(self.home), XDG_CONFIG_HOME=str(self.home / ".config"),
                        XDG_DATA_HOME=str(self.home / ".local/share"), XDG_CACHE_HOME=str(self.home / ".cache"),
                        XDG_RUNTIME_DIR=str(self.home / "runtime"), LC_ALL="C.UTF-8")
        (self.home / "runtime").mkdir(mode=0o700)
        bus = subprocess.run(["dbus-launch", "--sh-syntax"], env=self.env, capture_output=True, text=True,
                             check=True).stdout
        for line in bus.splitlines():
            if line.startswith("DBUS_SESSION_BUS_ADDRESS="):
                self.env["DBUS_SESSION_BUS_ADDRESS"] = line.split("=", 1)[1].strip("';")
            if line.startswith("DBUS_SESSION_BUS_PID="):
                self.bus_pid = int(line.split("=", 1)[1].strip("';"))
        self.process = None
        self.prepare()

    def prepare(self):
        pass

    def command(self):
        raise NotImplementedError

    def start(self):
        self.started = time.monotonic()
        self.process = subprocess.Popen(self.command(), env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, cwd=self.home)
        return self.process

    def shown(self):
        """Seconds from exec to a mapped window or tray icon of the program."""
        found = wait_for(lambda: self.display.xdotool("search", "--all", "--onlyvisible", "--pid",
                                                      str(self.process.pid), "--name", ""), 15, interval=0.005)
        return time.monotonic() - self.started if found else None

    def ready(self):
        return self.shown()

    def stop(self):
        if self.process and self.process.poll() is None:
            for p in reversed(tree(self.process.pid)):
                try:
                    os.kill(p, 9)
                except ProcessLookupError:
                    pass
            self.process.wait(10)
        self.process = None

    def close(self):
        self.stop()
        try:
            os.kill(self.bus_pid, 15)
        except (ProcessLookupError, AttributeError):
            pass
        shutil.rmtree(self.home, ignore_errors=True)

    def count(self):
        """Seconds counted so far, where the program lets them be read."""
        return None


class Vespra(Subject):
    name = "Vespra"

    def prepare(self):
        build = ROOT / "build-release"
        self.folder = self.home / "vespra"
        self.folder.mkdir()
        for tool in ("vespra", "vespra-setup"):
            shutil.copy2(build / tool, self.folder / tool)
        (self.folder / "vespra.ini").write_text(
            f"ShutdownCommand='{ROOT / 'scripts' / 'shutdown-recorder'}' '{self.folder / 'shutdown-requests.log'}'\n")
        self.env["XDG_CONFIG_DIRS"] = str(self.home / "xdg")

    def fresh_store(self):
        for name in ("set.db", "set.db-wal", "set.db-shm"):
            (self.folder / name).unlink(missing_ok=True)
        subprocess.run([str(self.folder / "vespra-setup"), str(self.folder)], check=True, capture_output=True)
        subprocess.run(["sqlcipher", "-batch", str(self.folder / "set.db")], check=True, capture_output=True, text=True,
                       input="PRAGMA key='kestr_vy';\nupdate 设置 set 设置时间='99:99', 剩余时间='99:99';\n")

    def command(self):
        return [str(self.folder / "vespra")]

    def remaining(self):
        out = subprocess.run(["sqlcipher", "-batch", str(self.folder / "set.db")], capture_output=True, text=True,
                             input=".timeout 5000\nPRAGMA key='kestr_vy';\nselect 剩余时间 from 设置;\n").stdout
        text = [line for line in out.splitlines() if ":" in line][0]
        minutes, seconds = text.split(":")
        return int(minutes) * 60 + int(seconds)

    def start(self):
        self.fresh_store()
        return super().start()

    def shown(self):
        """Exec to the main window mapped: the tray icon comes earlier, but only the
        window's mapping says that the store was read and the start-up write is on disk."""
        def mapped():
            for window in self.display.xdotool("search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
                                               "--name", "^钟卫$").split():
                if "WIDTH=285" in self.display.xdotool("getwindowgeometry", "--shell", window):
                    return True
            return False
        found = wait_for(mapped, 15, interval=0.005)
        return time.monotonic() - self.started if found else None

    def first_tick_saved(self):
        start = 99 * 60 + 99
        found = wait_for(lambda: self.remaining() < start, 10, interval=0.01)
        return time.monotonic() - self.started if found else None

    def count(self):
        return 99 * 60 + 99 - self.remaining()


class KTeaTime(Subject):
    name = "KTeaTime"

    def command(self):
        return ["kteatime", "-t", "3600", "-n", "bench"]


class Workrave(Subject):
    name = "Workrave"

    def prepare(self):
        for timer in ("micro-pause", "rest-break"):
            subprocess.run(["gsettings", "set", f"org.workrave.breaks.{timer}", "enabled", "false"], env=self.env,
                           capture_output=True)
        subprocess.run(["gsettings", "set", "org.workrave.breaks.daily-limit", "enabled", "true"], env=self.env,
                       capture_output=True)

    def command(self):
        return ["workrave"]


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def measure(subject, args):
    figures = {}
    startups = []
    for _ in range(args.startups):
        subject.start()
        startups.append(subject.shown())
        if isinstance(subject, Vespra) and len(startups) == 1:
            figures["first tick saved (s)"] = subject.first_tick_saved()
        subject.stop()
    figures["start-up (ms)"] = median(startups) * 1000 if median(startups) else None

    subject.start()
    subject.shown()
    time.sleep(args.settle)
    figures["Pss (MiB)"], figures["RSS (MiB)"] = memory(subject.process.pid)
    cpu0, switches0, written0 = snapshot(subject.process.pid)
    count0, t0 = subject.count(), time.monotonic()
    time.sleep(args.window)
    cpu1, switches1, written1 = snapshot(subject.process.pid)
    elapsed = time.monotonic() - t0
    figures["CPU (ms per minute)"] = (cpu1 - cpu0) * 1000 * 60 / elapsed
    figures["wake-ups (per second)"] = (switches1 - switches0) / elapsed
    figures["bytes written per tick"] = (written1 - written0) / elapsed
    if count0 is not None:
        figures["counted s per wall s"] = (subject.count() - count0) / elapsed

    # Flushes, counted by strace in a window of their own so that it does not weigh on the figures above.
    trace = subject.home / "strace.txt"
    tracer = subprocess.Popen(["strace", "-f", "-qq", "-c", "-o", str(trace), "-e",
                               "trace=fsync,fdatasync,sync_file_range,syncfs,sync,msync", "-p",
                               str(subject.process.pid)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(args.flush_window)
    tracer.send_signal(2)
    tracer.wait(10)
    calls = 0
    for line in trace.read_text().splitlines() if trace.exists() else []:
        parts = line.split()
        if parts and parts[-1] in ("fsync", "fdatasync", "sync_file_range", "syncfs", "sync", "msync"):
            calls += int(parts[3])  # % time, seconds, usecs/call, calls, [errors], syscall
    figures["flushes per tick"] = calls / args.flush_window
    subject.stop()
    return figures


def accuracy(args, display):
    """Vespra's count against the monotonic clock, both cores kept busy."""
    subject = Vespra(display)
    hogs = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(os.cpu_count() or 2)]
    try:
        subject.start()
        subject.first_tick_saved()
        count0, t0 = subject.count(), time.monotonic()
        time.sleep(args.accuracy)
        count1, t1 = subject.count(), time.monotonic()
        return (count1 - count0) - (t1 - t0)
    finally:
        for hog in hogs:
            hog.kill()
            hog.wait()
        subject.close()


def have(program):
    return shutil.which(program) is not None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="a short smoke run")
    args = parser.parse_args()
    args.startups, args.settle, args.window, args.flush_window, args.accuracy = (
        (2, 3, 5, 3, 10) if args.quick else (7, 30, 60, 60, 600))

    subprocess.run([str(ROOT / "scripts" / "deps.sh"), "workrave", "kteatime", "dbus-x11", "strace"], check=True)
    subprocess.run(["cmake", "-S", str(ROOT), "-B", str(ROOT / "build-release"), "-DCMAKE_BUILD_TYPE=Release",
                    "-DBUILD_TESTING=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(ROOT / "build-release"), "-j", str(os.cpu_count() or 2)], check=True,
                   stdout=subprocess.DEVNULL)

    results = {}
    for kind in (Vespra, KTeaTime, Workrave):
        display = VirtualDisplay()
        subject = kind(display)
        try:
            print(f"measuring {kind.name} ...", flush=True)
            results[kind.name] = measure(subject, args)
        finally:
            subject.close()
            display.stop()
    display = VirtualDisplay()
    try:
        print(f"accuracy of Vespra over {args.accuracy} s under load ...", flush=True)
        drift = accuracy(args, display)
    finally:
        display.stop()

    rows = ["start-up (ms)", "Pss (MiB)", "RSS (MiB)", "CPU (ms per minute)", "wake-ups (per second)",
            "bytes written per tick", "flushes per tick"]
    peers = ["KTeaTime", "Workrave"]

    def cell(value):
        return "–" if value is None else f"{value:.3g}" if abs(value) < 100 else f"{value:.0f}"

    lines = ["| figure | Vespra | " + " | ".join(peers) + " | Vespra ÷ best peer |",
             "|---|---|" + "---|" * len(peers) + "---|"]
    for row in rows:
        ours = results["Vespra"].get(row)
        theirs = [results[p].get(row) for p in peers]
        known = [t for t in theirs if t]
        ratio = f"{ours / min(known):.2f}" if ours is not None and known and row not in (
            "bytes written per tick", "flushes per tick") else "–"
        lines.append(f"| {row} | {cell(ours)} | " + " | ".join(cell(t) for t in theirs) + f" | {ratio} |")
    lines.append(f"| first tick saved (s) | {cell(results['Vespra'].get('first tick saved (s)'))} | – | – | – |")
    lines.append(f"| drift over {args.accuracy} s, both cores busy (s) | {drift:+.2f} | – | – | – |")
    machine = f"{platform.node()}, {os.cpu_count()} cores, {platform.platform()}"
    table = "\n".join(lines)
    print(table)
    if not args.quick:
        (ROOT / "bench" / "results.md").write_text(
            f"# Benchmark results\n\n{date.today().isoformat()}, {machine}{' (quick run)' if args.quick else ''}\n\n"
            f"{table}\n")


if __name__ == "__main__":
    main()
