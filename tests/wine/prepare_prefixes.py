#!/usr/bin/env python3
"""Makes the Wine prefixes the Wine tests share in one ctest run (the wine.prefixes fixture):
<root>/dpi96, a fresh prefix from `wineboot -i`, and <root>/dpi144, a copy of it whose user setting
HKCU\\Control Panel\\Desktop\\LogPixels is 144 (Wine's system DPI, as the Display control panel sets it),
and <root>/installer and <root>/installer_checks, plain copies that the installer tests copy again for
each of their cases.

    prepare_prefixes.py --root DIR     make both (removing what DIR held)
    prepare_prefixes.py --remove DIR   remove them again (the cleanup fixture)
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

import wine_session

BASE = "dpi96"
# Copies of the base prefix with another system DPI.
SCALED = {"dpi144": 144}
# Plain copies of the base prefix.
COPIES = ["installer", "installer_checks"]


def run(command, env, what):
    result = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if result.returncode != 0:
        raise wine_session.SetupError(f"{what} failed with {result.returncode}: {result.stderr.strip()}")


def make(root):
    wine64 = wine_session.find_tool(wine_session.WINE64_CANDIDATES, "Wine (64-bit loader wine64)", "wine64")
    wineserver = wine_session.find_tool(wine_session.WINESERVER_CANDIDATES, "wineserver", "wine64")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    display = wine_session.Xvfb()
    try:
        base = os.path.join(root, BASE)
        env = wine_session.wine_environment(base, display.display)
        started = time.monotonic()
        run([wine64, "wineboot", "-i"], env, "wineboot -i")
        run([wineserver, "-w"], env, "waiting for wineserver")
        print(f"{base}: created in {time.monotonic() - started:.1f} s")
        for name, dpi in SCALED.items():
            prefix = os.path.join(root, name)
            # A copy is much quicker than a second wineboot; nothing in a prefix names its own path.
            shutil.copytree(base, prefix, symlinks=True)
            env = wine_session.wine_environment(prefix, display.display)
            run([wine64, "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                 "/d", str(dpi), "/f"], env, "reg add LogPixels")
            run([wineserver, "-w"], env, "waiting for wineserver")
            print(f"{prefix}: LogPixels {dpi}")
        for name in COPIES:
            shutil.copytree(base, os.path.join(root, name), symlinks=True)
    finally:
        display.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--root")
    group.add_argument("--remove")
    args = parser.parse_args()
    try:
        if args.remove:
            shutil.rmtree(args.remove, ignore_errors=True)
        else:
            make(args.root)
    except wine_session.SetupError as error:
        print(f"error: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
