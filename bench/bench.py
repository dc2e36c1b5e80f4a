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

    # A command put before the program's own (valgrind's, for the instruction counts).
    prefix = []

    def start(self):
        self.started = time.monotonic()
        self.process = subprocess.Popen(self.prefix + self.command(), env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, cwd=self.home)
        return self.process

    def shown(self):
        """Seconds from exec to a mapped window or tray icon of the program."""
        found = wait_for(lambda: self.display.xdotool("search", "--all", "--onlyvisible", "--pid",
                                                      str(self.process.pid), "--name", ""), 15, interval=0.005)
        return time.monotonic() - self.started if found else None

    def ready(self):
        return self.shown()

    def pids(self):
        return [self.process.pid]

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


def side_by_side(groups, seconds):
    """CPU ms per minute, wake-ups per second and bytes written per second of each group of
    process trees, all over the same seconds."""
    before = {name: [snapshot(pid) for pid in pids] for name, pids in groups.items()}
    t0 = time.monotonic()
    time.sleep(seconds)
    after = {name: [snapshot(pid) for pid in pids] for name, pids in groups.items()}
    elapsed = time.monotonic() - t0
    figures = {}
    for name in groups:
        cpu, switches, written = (sum(a[i] - b[i] for a, b in zip(after[name], before[name])) for i in range(3))
        figures[name] = (cpu * 1000 * 60 / elapsed, switches / elapsed, written / elapsed)
    return figures


def system_calls(pids, seconds, home):
    """System calls per second and flushes per minute of these processes, counted by strace in a
    window of its own so that it does not weigh on the other figures."""
    trace = home / "strace.txt"
    command = ["strace", "-f", "-qq", "-c", "-o", str(trace)]
    for pid in pids:
        command += ["-p", str(pid)]
    tracer = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    tracer.send_signal(2)
    tracer.wait(10)
    calls = flushes = 0
    for line in trace.read_text().splitlines() if trace.exists() else []:
        parts = line.split()
        # % time, seconds, usecs/call, calls, [errors], syscall; the total's last word is "total"
        if len(parts) >= 5 and parts[3].isdigit() and parts[-1] != "total":
            calls += int(parts[3])
            if parts[-1] in ("fsync", "fdatasync", "sync_file_range", "syncfs", "sync", "msync"):
                flushes += int(parts[3])
    return calls / seconds, flushes * 60 / seconds  # a tick a second: per second is per tick


def measure(subject, args):
    """What is measured of one program alone: its start-up, memory and system calls."""
    figures = {}
    startups = []
    for _ in range(args.startups):
        subject.start()
        startups.append(subject.shown())
        if type(subject) is Vespra and len(startups) == 1:  # the guard holds its store: not read beside it
            figures["first tick saved (s)"] = subject.first_tick_saved()
        subject.stop()
    figures["start-up (ms)"] = median(startups) * 1000 if median(startups) else None

    subject.start()
    subject.shown()
    time.sleep(args.settle)
    if isinstance(subject, VespraGuarded):
        figures["Pss (MiB)"] = sum(memory(pid)[0] for pid in subject.pids())
        figures["RSS (MiB)"] = sum(memory(pid)[1] for pid in subject.pids())
    else:
        figures["Pss (MiB)"], figures["RSS (MiB)"] = memory(subject.process.pid)
    figures["system calls per tick"], figures["flushes per minute"] = system_calls(
        subject.pids(), args.flush_window, subject.home)
    subject.stop()
    return figures


# The figures measured side by side, shown and hidden, and the peers they are held to.
SIDE_BY_SIDE = {"CPU (ms per minute)": 0, "wake-ups (per second)": 1, "bytes written per tick": 2}


def measure_together(kinds, args):
    """Every program started at once, each on its own display, and measured over the same
    seconds in args.rounds rounds: Vespra's windows shown, then hidden with their "×" (the peers
    measured again beside them). Each figure is the median of its rounds; each ratio to the best
    peer is the median of the rounds' own ratios, so that a host whose load moves from minute to
    minute moves both sides of each ratio alike."""
    displays, subjects = [], {}
    try:
        for kind in kinds:
            display = VirtualDisplay()
            displays.append(display)
            subjects[kind.name] = subject = kind(display)
            subject.start()
            subject.shown()
        time.sleep(args.settle)
        rounds = {"": [], " hidden": []}
        for state in rounds:
            if state:
                for subject in subjects.values():
                    subject.hide()
            for _ in range(args.rounds):
                rounds[state].append(side_by_side({n: s.pids() for n, s in subjects.items()}, args.window))
        return rounds
    finally:
        for subject in subjects.values():
            subject.close()
        for display in displays:
            display.stop()


def instructions_per_second(kind, args):
    """Instructions a second while counting, shown, by callgrind (this machine's virtual CPU
    counts none for perf): over args.instruction_seconds, after a warm-up with its instrumentation on."""
    display = VirtualDisplay()
    subject = kind(display)
    out = subject.home / "callgrind.out"
    subject.prefix = ["valgrind", "--tool=callgrind", "--instr-atstart=no", f"--callgrind-out-file={out}.%p"]
    try:
        subject.start()
        if not wait_for(lambda: subject.shown() is not None, 300, interval=1):
            return None
        time.sleep(10)
        pid = str(subject.process.pid)
        subprocess.run(["callgrind_control", "-i", "on", pid], capture_output=True, check=True)
        time.sleep(5)
        subprocess.run(["callgrind_control", "-z", pid], capture_output=True, check=True)
        t0 = time.monotonic()
        time.sleep(args.instruction_seconds)
        subprocess.run(["callgrind_control", "-d", pid], capture_output=True, check=True)
        elapsed = time.monotonic() - t0
        dumps = sorted(subject.home.glob("callgrind.out.*"), key=lambda f: f.stat().st_mtime)
        for line in dumps[-1].read_text(errors="replace").splitlines() if dumps else []:
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1]) / elapsed
        return None
    finally:
        subject.close()
        display.stop()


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
    parser.add_argument("--quick", action="store_true", help="a short smoke run: one round, no instruction counts")
    parser.add_argument("--build", type=Path, help="measure the programs of this build folder, built already "
                        "(by default a Release build of the benchmark's own, build-release/)")
    args = parser.parse_args()
    if args.build and not args.quick:
        parser.error("--build is for a smoke run: the figures kept in results.md are of a Release build")
    args.startups, args.settle, args.window, args.flush_window, args.accuracy, args.rounds = (
        (2, 3, 5, 3, 10, 1) if args.quick else (7, 30, 60, 60, 600, 3))
    args.instruction_seconds = 30

    subprocess.run([str(ROOT / "scripts" / "deps.sh"), "workrave", "kteatime", "dbus-x11", "strace", "valgrind"],
                   check=True)
    sys.path.insert(0, "/usr/lib/python3/dist-packages")
    if args.build:
        Vespra.build = args.build.resolve()
        for program in ("vespra", "vespra-setup", "vespra-guard"):
            if not (Vespra.build / program).exists():
                parser.error(f"{Vespra.build / program} is not built")
    else:
        build_release()

    kinds = (Vespra, VespraGuarded, KTeaTime, Workrave)
    names = [kind.name for kind in kinds]
    peers = ["KTeaTime", "Workrave"]
    results = {}
    for kind in kinds:
        display = VirtualDisplay()
        subject = kind(display)
        try:
            print(f"measuring {kind.name} alone (start-up, memory, system calls) ...", flush=True)
            results[kind.name] = measure(subject, args)
        finally:
            subject.close()
            display.stop()
    print(f"measuring all {len(kinds)} together, {args.rounds} round(s) of {args.window} s shown and hidden ...",
          flush=True)
    rounds = measure_together(kinds, args)
    # Each figure the median of its rounds; each ratio the median of the rounds' own ratios.
    ratios = {}
    for state, measured in rounds.items():
        for figure, index in SIDE_BY_SIDE.items():
            row = figure.replace(" (", state + " (") if "(" in figure else figure + state
            for name in names:
                results[name][row] = median([m[name][index] for m in measured])
                results[name].setdefault("rounds", {})[row] = [m[name][index] for m in measured]
                best = [min(m[p][index] for p in peers) for m in measured]
                ratios[(name, row)] = median([m[name][index] / b for m, b in zip(measured, best) if b])
    if not args.quick:
        for kind in (Vespra, KTeaTime, Workrave):
            print(f"instructions a second of {kind.name} under callgrind ...", flush=True)
            results[kind.name]["instructions per tick (shown)"] = instructions_per_second(kind, args)
        ours = results["Vespra"]["instructions per tick (shown)"]
        known = [results[p]["instructions per tick (shown)"] for p in peers if results[p]["instructions per tick (shown)"]]
        ratios[("Vespra", "instructions per tick (shown)")] = ours / min(known) if ours and known else None
    display = VirtualDisplay()
    try:
        print(f"accuracy of Vespra over {args.accuracy} s under load ...", flush=True)
        drift = accuracy(args, display)
    finally:
        display.stop()

    # figure, the program, whether it is held to the best peer (else an absolute target), target
    targets = [
        ("CPU (ms per minute)", "Vespra", True, 1.0),
        ("CPU hidden (ms per minute)", "Vespra", True, 0.5),
        ("instructions per tick (shown)", "Vespra", True, 0.5),
        ("wake-ups (per second)", "Vespra", True, 0.5),
        ("bytes written per tick", "Vespra", False, 2048),
        ("flushes per minute", "Vespra", False, 2),
        ("start-up (ms)", "Vespra", True, 0.8),
        ("RSS (MiB)", "Vespra", True, 1.0),
        ("CPU (ms per minute)", "Vespra guard + window", True, 0.8),
        ("CPU hidden (ms per minute)", "Vespra guard + window", True, 0.3),
        ("wake-ups (per second)", "Vespra guard + window", True, 0.5),
        ("bytes written per tick", "Vespra guard + window", False, 1100),
    ]

    def cell(value):
        return "–" if value is None else f"{value:.3g}" if abs(value) < 100 else f"{value:.0f}"

    rows = ["start-up (ms)", "Pss (MiB)", "RSS (MiB)", "CPU (ms per minute)", "CPU hidden (ms per minute)",
            "instructions per tick (shown)", "wake-ups (per second)", "wake-ups hidden (per second)",
            "system calls per tick", "bytes written per tick", "flushes per minute", "first tick saved (s)"]
    lines = ["| figure | " + " | ".join(names) + " |", "|---|" + "---|" * len(names)]
    for row in rows:
        lines.append(f"| {row} | " + " | ".join(cell(results[n].get(row)) for n in names) + " |")
    lines.append(f"| drift over {args.accuracy} s, both cores busy (s) | {drift:+.2f} | – | – | – |")
    # How still each side-by-side figure held: its rounds, lowest to highest.
    lines += ["", "| figure, each round | " + " | ".join(names) + " |", "|---|" + "---|" * len(names)]
    for row in results[names[0]]["rounds"]:
        lines.append(f"| {row} | " + " | ".join(
            " / ".join(cell(v) for v in results[n]["rounds"][row]) for n in names) + " |")
    lines += ["", "| target | measured | best peer | ratio | target | met |", "|---|---|---|---|---|---|"]
    for figure, subject, to_peer, target in targets:
        ours = results[subject].get(figure)
        if not to_peer:
            best, ratio, met = None, None, ours is not None and ours <= target
            goal = f"≤ {target}"
        else:
            known = [results[p].get(figure) for p in peers if results[p].get(figure)]
            best = min(known) if known else None
            ratio = ratios.get((subject, figure))
            if ratio is None and ours is not None and best:
                ratio = ours / best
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
        results_file = ROOT / "bench" / "results.md"
        old = results_file.read_text() if results_file.exists() else ""
        profiles = old[old.index("\n## "):] if "\n## " in old else ""
        results_file.write_text(f"# Benchmark results\n\n{date.today().isoformat()}, {machine}\n\n{table}\n{profiles}")


if __name__ == "__main__":
    main()
