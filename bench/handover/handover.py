#!/usr/bin/env python3
"""How long a second launch of the shell takes to hand over to the running instance and end: from the
benchmark's exec of the second launch to its exit, beside trivial launches of the same kind made in
the same run, in alternating rounds. Printed: medians and ratios.

Linux (build/linux): a first instance runs on a private Xvfb display with a private runtime folder;
the second launch is what users start, the front program (bin/talvenor-desktop), which hands over
without loading the toolkit; the baselines are a process that only starts and ends (handover-bare)
and one linked to the shell's libraries that initialises GTK on the display and ends
(handover-gtk-baseline). Goal: the second launch at most 3x the bare launch of the same kind. For
comparison, the real program (lib/talvenor-desktop/talvenor-desktop) started directly as a second
launch, which loads the toolkit before its guard hands over; and what the front adds to a first
launch: a copy of the front with handover-bare in the real program's place, while no instance runs,
takes the lock and starts it.

Windows (--windows, build/windows, under Wine with the stand-in WebView2 runtime): a first instance
runs in a private prefix; the baseline is a trivial GUI-subsystem .exe built with the same toolchain
that starts and ends.

    bench/handover/handover.py [--runs N] [--windows]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LINUX_BIN = os.path.join(ROOT, "build/linux/bin")
LINUX_PROGRAM = os.path.join(ROOT, "build/linux/lib/talvenor-desktop/talvenor-desktop")
WINDOWS_BUILD = os.path.join(ROOT, "build/windows")
IDENTIFIER = "com.vornhaldt.talvenor"


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        display = ":" + pipe.readline().strip()
    return xvfb, display


def timed(command, env, expect=0):
    start = time.perf_counter_ns()
    code = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode
    elapsed = (time.perf_counter_ns() - start) / 1e6
    if code != expect:
        raise SystemExit(f"{command[-1]} exited with {code}")
    return elapsed


def wait_for(path, process, what, timeout=60):
    deadline = time.monotonic() + timeout
    while not os.path.exists(path):
        if process.poll() is not None or time.monotonic() > deadline:
            raise SystemExit(f"the first instance did not {what}")
        time.sleep(0.05)


def report(rows, runs, compared=None):
    """rows: [(label, samples)], the first being the second launch, which is compared with the next
    `compared` rows (all by default)."""
    width = max(len(label) for label, _ in rows)
    for label, samples in rows:
        print(f"{label:<{width}}  median {statistics.median(samples):8.2f} ms   min {min(samples):8.2f} ms   ({runs} runs)")
    launch = statistics.median(rows[0][1])
    for label, samples in rows[1:1 + (compared or len(rows))]:
        print(f"second launch / {label}: {launch / statistics.median(samples):.2f}x")


def linux(runs):
    program = os.path.join(LINUX_BIN, "talvenor-desktop")
    bare = os.path.join(LINUX_BIN, "handover-bare")
    gtk = os.path.join(LINUX_BIN, "handover-gtk-baseline")
    for path in (program, LINUX_PROGRAM, bare, gtk):
        if not os.path.exists(path):
            raise SystemExit(f"{path} is missing: build the linux preset first")
    xvfb, display = start_xvfb()
    home = tempfile.mkdtemp(prefix="talvenor-bench-handover-")
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = {"PATH": os.environ["PATH"], "DISPLAY": display, "GDK_BACKEND": "x11", "HOME": home,
           "XDG_RUNTIME_DIR": runtime, "XDG_DATA_HOME": os.path.join(home, "data"),
           "XDG_CACHE_HOME": os.path.join(home, "cache"), "NO_AT_BRIDGE": "1", "LIBGL_ALWAYS_SOFTWARE": "1",
           "TALVENOR_GAME_URL": "about:blank", "LANG": "C.UTF-8"}
    if os.geteuid() == 0:
        env["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"
    first = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(os.path.join(runtime, IDENTIFIER + "-sic"), first, "listen")
        time.sleep(1)
        # The front's own share of a first launch: it takes the lock and starts handover-bare instead.
        alone = os.path.join(home, "alone")
        for folder in ("bin", "lib/talvenor-desktop", "runtime"):
            os.makedirs(os.path.join(alone, folder), mode=0o700)
        front_copy = os.path.join(alone, "bin/talvenor-desktop")
        shutil.copy(program, front_copy)
        shutil.copy(bare, os.path.join(alone, "lib/talvenor-desktop/talvenor-desktop"))
        alone_env = dict(env, XDG_RUNTIME_DIR=os.path.join(alone, "runtime"))
        launches = {
            "second launch (front)": ([program, "--bench", "x"], env),
            "bare launch": ([bare], env),
            "GTK launch": ([gtk], env),
            "second launch of the program itself": ([LINUX_PROGRAM, "--bench", "x"], env),
            "first launch: front + bare": ([front_copy, "--bench", "x"], alone_env),
        }
        samples = {label: [] for label in launches}
        for _ in range(3):  # warm the file cache
            for command, launch_env in launches.values():
                timed(command, launch_env)
        for _ in range(runs):
            for label, (command, launch_env) in launches.items():
                samples[label].append(timed(command, launch_env))
        if first.poll() is not None:
            raise SystemExit("the first instance ended during the benchmark")
        print("Linux: exec to exit")
        report(list(samples.items()), runs, compared=2)
        median = {label: statistics.median(values) for label, values in samples.items()}
        print(f"second launch of the program itself / bare launch: "
              f"{median['second launch of the program itself'] / median['bare launch']:.2f}x")
        print(f"what the front adds to a first launch: {median['first launch: front + bare'] - median['bare launch']:.2f} ms "
              "(front + bare minus bare)")
    finally:
        first.kill()
        first.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)


def windows(runs):
    exe = os.path.join(WINDOWS_BUILD, "bin/talvenor-desktop.exe")
    runtime = os.path.join(WINDOWS_BUILD, "fake-webview2")
    for path in (exe, runtime):
        if not os.path.exists(path):
            raise SystemExit(f"{path} is missing: build the windows preset first")
    wine = "/usr/lib/wine/wine64" if os.path.exists("/usr/lib/wine/wine64") else shutil.which("wine64") or "wine"
    xvfb, display = start_xvfb()
    prefix = tempfile.mkdtemp(prefix="talvenor-bench-handover-wine-")
    trivial_exe = os.path.join(prefix, "trivial.exe")
    with open(os.path.join(prefix, "trivial.c"), "w") as source:
        source.write("#include <windows.h>\nint WINAPI WinMain(HINSTANCE a, HINSTANCE b, LPSTR c, int d) { return 0; }\n")
    subprocess.run(["x86_64-w64-mingw32-gcc-posix", "-O2", "-mwindows", "-static", "-o", trivial_exe,
                    os.path.join(prefix, "trivial.c")], check=True)
    env = dict(os.environ, DISPLAY=display, WINEPREFIX=prefix, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    first = None
    try:
        subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        folder = subprocess.run(["winepath", "-w", runtime], env=env, capture_output=True, text=True).stdout.strip()
        log = os.path.join(prefix, "first-calls.jsonl")
        first_env = dict(env, WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=folder, TALVENOR_FAKE_WEBVIEW2_LOG=
                         subprocess.run(["winepath", "-w", log], env=env, capture_output=True, text=True).stdout.strip(),
                         TALVENOR_GAME_URL="http://127.0.0.1:9/")
        first = subprocess.Popen([wine, exe], env=first_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(log, first, "create its web view")
        time.sleep(2)
        samples = {"second launch": [], "trivial GUI .exe": []}
        timed([wine, exe, "--warm-up"], env), timed([wine, trivial_exe], env)
        for _ in range(runs):
            samples["second launch"].append(timed([wine, exe, "--bench"], env))
            samples["trivial GUI .exe"].append(timed([wine, trivial_exe], env))
        if first.poll() is not None:
            raise SystemExit("the first instance ended during the benchmark")
        print("Windows under Wine: exec to exit")
        report(list(samples.items()), runs)
    finally:
        if first is not None:
            first.kill()
        subprocess.run(["wineserver", "-k"], env=env, stderr=subprocess.DEVNULL)
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(prefix, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--windows", action="store_true")
    args = parser.parse_args()
    windows(args.runs) if args.windows else linux(args.runs)


if __name__ == "__main__":
    sys.exit(main())
