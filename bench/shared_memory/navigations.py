#!/usr/bin/env python3
"""What giving isolated pages shared memory costs a view's navigations, side by side in one run.

One view walks plain -> plain -> isolated (COOP same-origin + COEP require-corp) -> plain -> plain,
each page reporting to the benchmark's server on 127.0.0.1 and going on to the next once the report
is in. Measured per step: the time from the previous page's report to this page's (the navigation,
the load and the first script). The plain page after the isolated one is first loaded in a process
that may share memory, which is stopped and replaced (the page is loaded twice): that step is the
cost. The same walk runs with the program as built and with a copy of the real program in a folder
without its web process extension (shared memory off), in alternating runs with a fresh profile each.

    bench/shared_memory/navigations.py [--runs N]
"""
import argparse
import json
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from e2e_support import FixtureServer, Shell, Xvfb  # noqa: E402

PROGRAM = os.path.join(ROOT, "build/linux/lib/talvenor-desktop/talvenor-desktop")
ISOLATION = [("Cross-Origin-Opener-Policy", "same-origin"), ("Cross-Origin-Embedder-Policy", "require-corp")]
PAGE = """<!doctype html><html lang="en"><head><meta charset="utf-8"><title>step</title></head><body><script>
fetch("/report/step?path=" + location.pathname).then(() => { if (%s) location.href = %s; });
</script></body></html>"""
STEPS = [("/plain-1/", []), ("/plain-2/", []), ("/isolated-3/", ISOLATION), ("/plain-4/", []), ("/plain-5/", [])]
NAMES = {"/plain-2/": "plain -> plain", "/isolated-3/": "plain -> isolated",
         "/plain-4/": "isolated -> plain", "/plain-5/": "plain -> plain, after"}


class StampedRequests(list):
    """The server's request list, each request also kept with the time it arrived."""

    def __init__(self):
        super().__init__()
        self.stamps = []

    def append(self, item):
        self.stamps.append((time.monotonic(), item))
        super().append(item)


def walk(xvfb, server, program):
    """One walk: {step path: milliseconds from the previous report}, and the loads of each page."""
    server.requests = StampedRequests()
    home = tempfile.mkdtemp(prefix="talvenor-bench-")
    shell = Shell(xvfb, home, server.origin + STEPS[0][0], program=program)
    try:
        for _ in STEPS:
            server.report("step", timeout=60)
    finally:
        shell.stop()
        shutil.rmtree(home, ignore_errors=True)
    stamps = server.requests.stamps

    def reported(path):
        return min(at for at, request in stamps if request == "/report/step?path=" + path)

    times = {path: (reported(path) - reported(STEPS[index][0])) * 1000 for index, (path, _) in enumerate(STEPS[1:])}
    loads = {path: sum(1 for _, request in stamps if request == path) for path, _ in STEPS}
    return times, loads


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=7)
    arguments = parser.parse_args()
    if not os.access(PROGRAM, os.X_OK):
        sys.exit(f"{PROGRAM} not found: cmake --preset linux && cmake --build --preset linux")
    # The real program alone in a folder of its own: it finds no extension beside it.
    bare = tempfile.mkdtemp(prefix="talvenor-bare-")
    bare_program = os.path.join(bare, os.path.basename(PROGRAM))
    shutil.copy2(PROGRAM, bare_program)
    pages = {}
    for index, (path, headers) in enumerate(STEPS):
        following = json.dumps(STEPS[index + 1][0]) if index + 1 < len(STEPS) else "null"
        pages[path] = ("text/html; charset=utf-8", (PAGE % (following, following)).encode(), headers)
    xvfb = Xvfb()
    server = FixtureServer(pages)
    contenders = {"shared memory on": PROGRAM, "off (no extension)": bare_program}
    results = {label: {path: [] for path in NAMES} for label in contenders}
    loads_seen = {label: set() for label in contenders}
    try:
        for _ in range(arguments.runs):
            for label, program in contenders.items():
                times, loads = walk(xvfb, server, program)
                for path in NAMES:
                    results[label][path].append(times[path])
                loads_seen[label].add(loads["/plain-4/"])
    finally:
        server.stop()
        xvfb.stop()
        shutil.rmtree(bare, ignore_errors=True)
    on, off = contenders
    print(f"median ms from the previous page's report, {arguments.runs} runs each")
    print(f"| step | {on} | {off} | ratio |")
    print("|---|---|---|---|")
    for path, name in NAMES.items():
        a, b = statistics.median(results[on][path]), statistics.median(results[off][path])
        print(f"| {name} | {a:.0f} | {b:.0f} | {a / b:.2f} |")
    for label in contenders:
        print(f"{label}: the plain page after the isolated one was loaded {sorted(loads_seen[label])} times")


if __name__ == "__main__":
    main()
