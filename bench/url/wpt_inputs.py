#!/usr/bin/env python3
"""Writes the inputs (and bases) of the web-platform-tests urltestdata.json in the benchmark's line
format: the input, optionally a TAB and the base; backslash, TAB, CR and LF escaped. Run at build
time, so the conformance data is read where it lives and never copied into the tree."""

import json
import sys


def escape(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")
            .encode("utf-8", "replace").decode("utf-8"))


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        cases = [c for c in json.load(f) if isinstance(c, dict)]
    with open(target, "w", encoding="utf-8", errors="replace") as out:
        for c in cases:
            line = escape(c["input"])
            if c.get("base") is not None:
                line += "\t" + escape(c["base"])
            out.write(line + "\n")


if __name__ == "__main__":
    main()
