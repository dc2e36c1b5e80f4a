#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Measures Vespra beside the daily time limiters people would pick instead
(Workrave, KTeaTime), each the same way: under Xvfb with a tray host, a fresh
home folder and session bus, while counting. Vespra is measured on its own
(window shown, then hidden with its "×") and as the guard with its window
(both processes together; the guard on a private system bus with a mock
logind). Nothing here can shut the machine down: Vespra's shutdown command is
a recorder, the guard's logind is a mock, KTeaTime runs a one-hour tea,
Workrave's breaks are off.

    /usr/bin/python3 bench/bench.py [--quick]

Prints the side-by-side table and writes bench/results.md."""

import argparse
import os
import platform
import re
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
    """CPU seconds, voluntary switches (all threads), bytes written, for the tree. CPU is the
    scheduler's own count in nanoseconds (schedstat), not the 10 ms ticks of /proc/PID/stat."""
    cpu = switches = written = 0
    for p in tree(pid):
        try:
            for task in Path(f"/proc/{p}/task").iterdir():
                cpu += int((task / "schedstat").read_text().split()[0]) / 1e9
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
        self.home = Path(tempfile.mkdtemp(prefix=f"bench-{re.sub('[^a-z]+', '-', self.name.lower())}-"))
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

    def hide(self):
        """Hides the window as its user would; False where there is no window to hide."""
        return False


class Vespra(Subject):
    name = "Vespra"
    # The programs measured: a Release build of the benchmark's own, or for a
    # smoke run the build the tests made (--build), so that CI compiles nothing twice.
    build = ROOT / "build-release"

    def prepare(self):
        build = self.build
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
        found = wait_for(self.main_window, 15, interval=0.005)
        return time.monotonic() - self.started if found else None

    def first_tick_saved(self):
        start = 99 * 60 + 99
        found = wait_for(lambda: self.remaining() < start, 10, interval=0.01)
        return time.monotonic() - self.started if found else None

    def count(self):
        return 99 * 60 + 99 - self.remaining()

    def main_window(self):
        """The main window's position while it is shown, else None (the tray icon is left out)."""
        found = self.display.program_window(self.process.pid, "^钟卫$")
        return found[1:] if found else None

    def hide(self):
        """Clicks "×", as a child hiding the window would."""
        shown = self.main_window()
        if not shown:
            return False
        x, y = shown
        self.display.xdotool("mousemove", str(x + 1 + 255 + 11), str(y + 1 + 5 + 11), "click", "1")
        return bool(wait_for(lambda: self.main_window() is None, 5))


class VespraGuarded(Vespra):
    """The guard (root, private system bus, mock logind, one graphical session) and its window."""

    name = "Vespra guard + window"

    def prepare(self):
        super().prepare()
        from guard_harness import MockLogind, PrivateBus  # needs Debian's python3 (dbus)
        shutil.copy2(self.build / "vespra-guard", self.folder / "vespra-guard")
        self.window_folder = self.home / "window"
        self.window_folder.mkdir()
        shutil.copy2(self.build / "vespra", self.window_folder / "vespra")
        self.bus = PrivateBus(self.home)
        self.logind = MockLogind(self.bus, self.home)
        self.logind.log_on("bench", 1000)
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = self.bus.address
        self.guard = None

    def start(self):
        self.fresh_store()
        (self.folder / "vespra.ini").write_text("# the guard's settings\n")
        self.guard = subprocess.Popen([str(self.folder / "vespra-guard"), "--bus", self.bus.address, "--store",
                                       str(self.folder / "set.db"), "--settings", str(self.folder / "vespra.ini")],
                                      env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: self.bus.owner("org.vespra.Guard"), 20)
        self.started = time.monotonic()
        self.process = subprocess.Popen([str(self.window_folder / "vespra")], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=self.home)
        return self.process

    def pids(self):
        return [self.guard.pid, self.process.pid]

    def stop(self):
        super().stop()
        if self.guard and self.guard.poll() is None:
            self.guard.kill()
            self.guard.wait(10)
        self.guard = None

    def close(self):
        super().close()
        self.logind.stop()
        self.bus.stop()


def measure_guarded(subject, args):
    """Guard and window together, while counting: the figures a machine pays for the guarded install."""
    figures = {}
    subject.start()
    subject.shown()
    time.sleep(args.settle)
    guard_pss, _ = memory(subject.guard.pid)
    window_pss, _ = memory(subject.process.pid)
    figures["Pss (MiB)"] = guard_pss + window_pss
    figures["CPU (ms per minute)"], figures["wake-ups (per second)"], figures["bytes written per tick"] = steady(
        subject.pids(), args.window)
    if subject.hide():
        figures["CPU hidden (ms per minute)"], figures["wake-ups hidden (per second)"], _ = steady(
            subject.pids(), args.window)
    subject.stop()
    return figures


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


def steady(pids, seconds):
    """CPU ms per minute, wake-ups per second and bytes written per second of these process trees."""
    before = [snapshot(pid) for pid in pids]
    t0 = time.monotonic()
    time.sleep(seconds)
    after = [snapshot(pid) for pid in pids]
    elapsed = time.monotonic() - t0
    cpu = sum(a[0] - b[0] for a, b in zip(after, before))
    switches = sum(a[1] - b[1] for a, b in zip(after, before))
    written = sum(a[2] - b[2] for a, b in zip(after, before))
    return cpu * 1000 * 60 / elapsed, switches / elapsed, written / elapsed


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
    figures["CPU (ms per minute)"], figures["wake-ups (per second)"], figures["bytes written per tick"] = steady(
        [subject.process.pid], args.window)
    if subject.hide():
        figures["CPU hidden (ms per minute)"], figures["wake-ups hidden (per second)"], _ = steady(
            [subject.process.pid], args.window)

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
    figures["flushes per minute"] = calls * 60 / args.flush_window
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


def build_release():
    subprocess.run(["cmake", "-S", str(ROOT), "-B", str(ROOT / "build-release"), "-DCMAKE_BUILD_TYPE=Release",
                    "-DBUILD_TESTING=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(ROOT / "build-release"), "-j", str(os.cpu_count() or 2)], check=True,
                   stdout=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="a short smoke run")
    parser.add_argument("--build", type=Path, help="measure the programs of this build folder, built already "
                        "(by default a Release build of the benchmark's own, build-release/)")
    args = parser.parse_args()
    if args.build and not args.quick:
        parser.error("--build is for a smoke run: the figures kept in results.md are of a Release build")
    args.startups, args.settle, args.window, args.flush_window, args.accuracy = (
        (2, 3, 5, 3, 10) if args.quick else (7, 30, 60, 60, 600))

    subprocess.run([str(ROOT / "scripts" / "deps.sh"), "workrave", "kteatime", "dbus-x11", "strace"], check=True)
    sys.path.insert(0, "/usr/lib/python3/dist-packages")
    if args.build:
        Vespra.build = args.build.resolve()
        for program in ("vespra", "vespra-setup", "vespra-guard"):
            if not (Vespra.build / program).exists():
                parser.error(f"{Vespra.build / program} is not built")
    else:
        build_release()

    results = {}
    for kind in (Vespra, VespraGuarded, KTeaTime, Workrave):
        display = VirtualDisplay()
        subject = kind(display)
        try:
            print(f"measuring {kind.name} ...", flush=True)
            results[kind.name] = measure_guarded(subject, args) if kind is VespraGuarded else measure(subject, args)
        finally:
            subject.close()
            display.stop()
    display = VirtualDisplay()
    try:
        print(f"accuracy of Vespra over {args.accuracy} s under load ...", flush=True)
        drift = accuracy(args, display)
    finally:
        display.stop()

    peers = ["KTeaTime", "Workrave"]
    # figure, the row of the peers it is held to (None: an absolute target), target
    targets = [
        ("wake-ups (per second)", "Vespra", "wake-ups (per second)", 0.5),
        ("wake-ups hidden (per second)", "Vespra", "wake-ups (per second)", 0.4),
        ("CPU (ms per minute)", "Vespra", "CPU (ms per minute)", 0.8),
        ("CPU hidden (ms per minute)", "Vespra", "CPU (ms per minute)", 0.5),
        ("bytes written per tick", "Vespra", None, 2048),
        ("flushes per minute", "Vespra", None, 2),
        ("start-up (ms)", "Vespra", "start-up (ms)", 1.0),
        ("Pss (MiB)", "Vespra", "Pss (MiB)", 1.0),
        ("wake-ups (per second)", "Vespra guard + window", "wake-ups (per second)", 0.8),
        ("CPU (ms per minute)", "Vespra guard + window", "CPU (ms per minute)", 0.8),
        ("bytes written per tick", "Vespra guard + window", None, 1100),
    ]

    def cell(value):
        return "–" if value is None else f"{value:.3g}" if abs(value) < 100 else f"{value:.0f}"

    lines = ["| figure | " + " | ".join(["Vespra", "Vespra guard + window"] + peers) + " |",
             "|---|" + "---|" * (2 + len(peers))]
    for row in ["start-up (ms)", "Pss (MiB)", "RSS (MiB)", "CPU (ms per minute)", "CPU hidden (ms per minute)",
                "wake-ups (per second)", "wake-ups hidden (per second)", "bytes written per tick",
                "flushes per minute", "first tick saved (s)"]:
        lines.append(f"| {row} | " + " | ".join(cell(results[n].get(row)) for n in
                                               ["Vespra", "Vespra guard + window"] + peers) + " |")
    lines.append(f"| drift over {args.accuracy} s, both cores busy (s) | {drift:+.2f} | – | – | – |")
    lines += ["", "| target | measured | best peer | ratio | target | met |", "|---|---|---|---|---|---|"]
    for figure, subject, peer_row, target in targets:
        ours = results[subject].get(figure)
        if peer_row is None:
            best, ratio, met = None, None, ours is not None and ours <= target
            goal = f"≤ {target}"
        else:
            known = [results[p].get(peer_row) for p in peers if results[p].get(peer_row)]
            best = min(known) if known else None
            ratio = ours / best if ours is not None and best else None
            met = ratio is not None and ratio <= target
            goal = f"≤ {target} × best peer"
        lines.append(f"| {subject}: {figure} | {cell(ours)} | {cell(best)} | "
                     f"{'–' if ratio is None else f'{ratio:.2f}'} | {goal} | {'yes' if met else 'no'} |")
    lines.append(f"| Vespra: drift over {args.accuracy} s, both cores busy (s) | {drift:+.2f} | – | – | ≤ 1 s | "
                 f"{'yes' if abs(drift) <= 1 else 'no'} |")
    machine = f"{platform.node()}, {os.cpu_count()} cores, {platform.platform()}"
    table = "\n".join(lines)
    print(table)
    if not args.quick:
        # The profiles (bench/profile.py's sections) stay below the new table.
        results = ROOT / "bench" / "results.md"
        old = results.read_text() if results.exists() else ""
        profiles = old[old.index("\n## "):] if "\n## " in old else ""
        results.write_text(f"# Benchmark results\n\n{date.today().isoformat()}, {machine}\n\n{table}\n{profiles}")


if __name__ == "__main__":
    main()
