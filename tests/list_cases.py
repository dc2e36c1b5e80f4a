# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints module.Class for each test class in the given files, one a line:
the classes that define test methods, read from the source (nothing is
imported, so listing needs none of what the tests need)."""

import ast
import sys
from pathlib import Path

for name in sys.argv[1:]:
    path = Path(name)
    for node in ast.parse(path.read_text(encoding="utf-8")).body:
        if isinstance(node, ast.ClassDef) and any(
                isinstance(item, ast.FunctionDef) and item.name.startswith("test_") for item in node.body):
            print(f"{path.stem}.{node.name}")
