#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every translation file is whole and up to date.

Usage: translations_check.py LUPDATE TS_FILE... -- LUPDATE_ARGUMENTS...

Each text of each file has a finished translation with the same "%1".."%9"
as its source; and lupdate, run again on the sources, finds no text the file
lacks and none it has that the sources no longer do (a text added to the
program without a translation is shown untranslated, which this catches)."""
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path


def texts(path):
    found = {}
    for context in ElementTree.parse(path).getroot().iter("context"):
        for message in context.iter("message"):
            translation = message.find("translation")
            found[(context.findtext("name"), message.findtext("source"))] = translation
    return found


def placeholders(text):
    return sorted(re.findall(r"%[1-9]", text or ""))


def main():
    split = sys.argv.index("--")
    lupdate, files, arguments = sys.argv[1], sys.argv[2:split], sys.argv[split + 1:]
    faults = []
    for ts in files:
        name = Path(ts).name
        kept = texts(ts)
        for (context, source), translation in kept.items():
            where = f"{name}: {context}: {source!r}"
            if translation is None or not (translation.text or "").strip() or translation.get("type") == "unfinished":
                faults.append(f"{where} has no finished translation")
            elif placeholders(translation.text) != placeholders(source):
                faults.append(f"{where}: the translation's placeholders {placeholders(translation.text)} are not "
                              f"the source's {placeholders(source)}")
        with tempfile.TemporaryDirectory() as folder:
            again = Path(folder) / name
            shutil.copy(ts, again)
            subprocess.run([lupdate, *arguments, "-ts", str(again)], check=True, capture_output=True)
            fresh = texts(again)
        for key in sorted(set(fresh) - set(kept), key=str):
            faults.append(f"{name} lacks {key[0]}: {key[1]!r} (run the target update-translations and translate it)")
        for key in sorted(set(kept) - set(fresh), key=str):
            faults.append(f"{name} has {key[0]}: {key[1]!r}, which the program no longer says")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
