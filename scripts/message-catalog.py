#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the messages' patterns of a translation file (TS) as C++ entries.

Usage: message-catalog.py TS_FILE OUTPUT

A message of the engine, the guard or a tool is marked VESPRA_TEXT in the
sources, and lupdate files it under a context named after where it is
("vespra", "vespra::SqlCipherStore"...). Every text of the file becomes
{"context", "source"}, so that a message made of it can be found again
(app/translations.cpp); the windows' own words are among them, which does
no harm: a message that is one of them is translated as they are."""
import sys
import xml.etree.ElementTree as ElementTree


def literal(text):
    out = []
    for byte in text.encode("utf-8"):
        c = chr(byte)
        if c in '"\\?':
            out.append("\\" + c)
        elif 32 <= byte < 127:
            out.append(c)
        else:
            out.append("\\%03o" % byte)
    return '"' + "".join(out) + '"'


def main():
    source, output = sys.argv[1], sys.argv[2]
    lines = ["// Made by scripts/message-catalog.py from " + source.rsplit("/", 1)[-1] + "; not edited by hand."]
    for context in ElementTree.parse(source).getroot().iter("context"):
        name = context.findtext("name") or ""
        for message in context.iter("message"):
            lines.append("{%s, %s}," % (literal(name), literal(message.findtext("source") or "")))
    text = "\n".join(lines) + "\n"
    try:
        with open(output, encoding="utf-8") as kept:
            if kept.read() == text:
                return
    except OSError:
        pass
    with open(output, "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main()
