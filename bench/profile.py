#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Profiles Vespra while it counts, with perf's call graphs: the window shown, the
window hidden with its "×", and the guard with its window (both processes). Set up as
bench.py sets up its runs (Xvfb with a tray host, a shutdown recorder, the guard on a
private system bus with a mock logind), on the release build bench.py makes.

    /usr/bin/python3 bench/profile.py LABEL [--seconds N]

Writes the top entries, by their own time and with their callees, into the section
"Profile: LABEL" of bench/results.md (replacing one of that name)."""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import bench  # noqa: E402
from harness import VirtualDisplay  # noqa: E402

TOP = 12


def report(data, children):
    """perf report's top symbols (shared object, symbol, percent), flat."""
    out = subprocess.run(["perf", "report", "-i", str(data), "--stdio", "-g", "none", "--percent-limit", "0.5",
                          "--sort", "dso,symbol", "--children" if children else "--no-children"],
                         capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        fields = line.split()
        # children: "Children Self dso [.] symbol"; self: "Self dso [.] symbol"
        percents = [f for f in fields if f.endswith("%")]
        rest = fields[len(percents):]
        if not percents or len(rest) < 3:
            continue
        symbol = re.sub(r"(\s+-)+$", "", " ".join(rest[2:]))  # perf's empty srcline columns
        rows.append((percents[0], rest[0], symbol))
    if children:
        # Leave out the event loop's frames, which every sample passes through, and show what
        # the loop runs; and every frame of Vespra's own, however small.
        share = lambda row: float(row[0].rstrip("%"))  # noqa: E731
        loop = [r for r in rows if share(r) < 60]
        own = [r for r in rows if r[1] in ("vespra", "vespra-guard") and r not in loop[:TOP]]
        return loop[:TOP] + own[:TOP]
    return rows[:TOP]


def profile(pids, seconds, folder):
    data = folder / "perf.data"
    # DWARF call graphs: Debian's libraries have no frame pointers, but their unwind tables serve.
    subprocess.run(["perf", "record", "-q", "-F", "4999", "--call-graph", "dwarf,16384", "-o", str(data), "-p",
                    ",".join(map(str, pids)), "--", "sleep", str(seconds)], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    count = subprocess.run(["perf", "report", "-i", str(data), "--stdio", "-q", "-g", "none", "--sort", "comm"],
                           capture_output=True, text=True).stdout.strip()
    return report(data, False), report(data, True), count


def section(title, seconds, own, children, count):
    lines = [f"### {title}", "", f"{seconds} s at 4,999 samples a second; share of samples by command:", "",
             "```", count, "```", "", "| self | in | symbol |", "|---|---|---|"]
    lines += [f"| {p} | {dso} | `{sym}` |" for p, dso, sym in own]
    lines += ["", "| with callees (the event loop's own frames left out) | in | symbol |", "|---|---|---|"]
    lines += [f"| {p} | {dso} | `{sym}` |" for p, dso, sym in children]
    return "\n".join(lines) + "\n"


def write(label, text):
    results = Path(bench.ROOT) / "bench" / "results.md"
    old = results.read_text() if results.exists() else "# Benchmark results\n"
    heading = f"## Profile: {label}\n"
    parts = re.split(r"(?m)^(?=## )", old)
    kept = [p for p in parts if not p.startswith(heading)]
    results.write_text("".join(kept).rstrip("\n") + "\n\n" + heading + "\n" + text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("label")
    parser.add_argument("--seconds", type=int, default=60)
    args = parser.parse_args()
    subprocess.run([str(bench.ROOT / "scripts" / "deps.sh"), "linux-perf", "dbus-x11"], check=True)
    bench.build_release()
    folder = Path(tempfile.mkdtemp(prefix="vespra-profile-"))
    text = [f"{time.strftime('%Y-%m-%d')}, {os.cpu_count()} cores; `bench/profile.py {args.label}`.\n"]
    for kind in (bench.Vespra, bench.VespraGuarded):
        display = VirtualDisplay()
        subject = kind(display)
        try:
            subject.start()
            subject.shown()
            time.sleep(5)
            pids = subject.pids() if kind is bench.VespraGuarded else [subject.process.pid]
            print(f"profiling {kind.name}, shown ...", flush=True)
            text.append(section(f"{kind.name}, window shown", args.seconds, *profile(pids, args.seconds, folder)))
            if kind is bench.Vespra and subject.hide():
                print(f"profiling {kind.name}, hidden ...", flush=True)
                text.append(section(f"{kind.name}, window hidden", args.seconds,
                                    *profile(pids, args.seconds, folder)))
        finally:
            subject.close()
            display.stop()
    write(args.label, "\n".join(text))


if __name__ == "__main__":
    main()
