#!/usr/bin/env python3
"""Start-up time of the shell, side by side with a trivial process launch and a bare engine launcher.

Linux: the time from exec until the web engine asks the local server for the game page (the navigation
has been made and the engine has started), for the shell and for a bare WebKitGTK launcher in the same
run; the shell's own share is the difference of the medians. Windows (under Wine, with the stand-in
WebView2 runtime): the time from process creation to the shell's Navigate call as the stand-in runtime
logs it, next to a trivial .exe under the same Wine.

    bench/startup/startup.py [--runs N] [--windows]
"""
import argparse
import http.server
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class PageServer:
    """Serves a small page on 127.0.0.1 and records when each request for it arrived."""

    def __init__(self):
        self.arrivals = []
        self.event = threading.Event()
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                outer.arrivals.append(time.monotonic_ns())
                outer.event.set()
                body = b"<!doctype html><title>start-up</title><p>ready</p>"
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/page"

    def close(self):
        self.httpd.shutdown()


def start_xvfb():
    display = 90
    while os.path.exists(f"/tmp/.X{display}-lock") or os.path.exists(f"/tmp/.X11-unix/X{display}"):
        display += 1
    proc = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        if os.path.exists(f"/tmp/.X11-unix/X{display}"):
            break
        time.sleep(0.02)
    time.sleep(0.2)
    return proc, f":{display}"


def time_trivial(command, runs, env=None):
    samples = []
    for _ in range(runs):
        start = time.perf_counter_ns()
        subprocess.run(command, check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        samples.append((time.perf_counter_ns() - start) / 1e6)
    return samples


def time_until_request(command, server, env, runs, probe):
    """Per run: (exec to the navigation call, exec to the page request reaching the server), in ms."""
    samples = []
    marker = os.path.join(env["XDG_DATA_HOME"], "navigation-call")
    env = dict(env, LD_PRELOAD=probe, STARTUP_PROBE_FILE=marker)
    for _ in range(runs):
        server.event.clear()
        server.arrivals.clear()
        if os.path.exists(marker):
            os.remove(marker)
        start = time.monotonic_ns()
        proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not server.event.wait(30):
            proc.kill()
            raise SystemExit(f"{command[0]} never requested the page")
        arrival = server.arrivals[0]
        proc.terminate()
        proc.wait(10)
        with open(marker) as f:
            navigation = int(f.read())
        samples.append(((navigation - start) / 1e6, (arrival - start) / 1e6))
    return samples


def describe(name, samples):
    return f"{name:<34} median {statistics.median(samples):8.2f} ms   min {min(samples):8.2f} ms"


def linux(runs):
    shell = os.path.join(ROOT, "build/linux/bin/talvenor-desktop")
    baseline = os.path.join(ROOT, "build/linux/bin/startup-webkit-baseline")
    probe = os.path.join(ROOT, "build/linux/bin/startup-navigation-probe.so")
    for path in (shell, baseline, probe):
        if not os.path.exists(path):
            raise SystemExit(f"{path} is missing: build the linux preset first")
    xvfb, display = start_xvfb()
    server = PageServer()
    home = tempfile.mkdtemp(prefix="talvenor-bench-")
    try:
        env = dict(os.environ, DISPLAY=display, TALVENOR_GAME_URL=server.url, XDG_DATA_HOME=home,
                   XDG_CACHE_HOME=home)
        if os.geteuid() == 0:
            env["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"
        # One warm-up run of each, so that both start from a warm file cache.
        time_until_request([shell], server, env, 1, probe)
        time_until_request([baseline, server.url], server, env, 1, probe)
        trivial = time_trivial(["/bin/true"], runs)
        engine, ours = [], []
        for _ in range(runs):  # interleaved, so that both see the same machine
            engine += time_until_request([baseline, server.url], server, env, 1, probe)
            ours += time_until_request([shell], server, env, 1, probe)
    finally:
        server.close()
        xvfb.terminate()
        shutil.rmtree(home, ignore_errors=True)
    nav_ours, nav_engine = [s[0] for s in ours], [s[0] for s in engine]
    req_ours, req_engine = [s[1] for s in ours], [s[1] for s in engine]
    share = statistics.median(nav_ours) - statistics.median(nav_engine)
    print(describe("trivial process (/bin/true)", trivial))
    print("exec to the navigation call:")
    print(describe("  bare WebKitGTK launcher", nav_engine))
    print(describe("  talvenor-desktop", nav_ours))
    print("exec to the page request reaching the server:")
    print(describe("  bare WebKitGTK launcher", req_engine))
    print(describe("  talvenor-desktop", req_ours))
    print(f"navigation call, talvenor-desktop / trivial process  {statistics.median(nav_ours) / statistics.median(trivial):8.1f}x")
    print(f"navigation call, talvenor-desktop / bare launcher    {statistics.median(nav_ours) / statistics.median(nav_engine):8.3f}x")
    print(f"the shell's own share of start-up (difference of the navigation-call medians) "
          f"{share:6.2f} ms  (goal: under 10 ms)")


def windows(runs):
    exe = os.path.join(ROOT, "build/windows/bin/talvenor-desktop.exe")
    runtime = os.path.join(ROOT, "build/windows/fake-webview2")
    for path in (exe, runtime):
        if not os.path.exists(path):
            raise SystemExit(f"{path} is missing: build the windows preset first")
    # Wine's 64-bit loader, started directly (the wine wrapper may look for a 32-bit Wine first).
    wine = "/usr/lib/wine/wine64" if os.path.exists("/usr/lib/wine/wine64") else shutil.which("wine64") or "wine"
    xvfb, display = start_xvfb()
    prefix = tempfile.mkdtemp(prefix="talvenor-bench-wine-")
    # The trivial launch: an empty GUI program built with the same toolchain and flags.
    trivial_exe = os.path.join(prefix, "trivial.exe")
    with open(os.path.join(prefix, "trivial.c"), "w") as source:
        source.write("#include <windows.h>\nint WINAPI WinMain(HINSTANCE a, HINSTANCE b, LPSTR c, int d) { return 0; }\n")
    subprocess.run(["x86_64-w64-mingw32-gcc-posix", "-O2", "-mwindows", "-static", "-o", trivial_exe,
                    os.path.join(prefix, "trivial.c")], check=True)
    try:
        env = dict(os.environ, DISPLAY=display, WINEPREFIX=prefix, WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        folder = subprocess.run(["winepath", "-w", runtime], env=env, capture_output=True, text=True).stdout.strip()
        samples = []
        for index in range(runs + 1):
            log = os.path.join(prefix, f"calls-{index}.jsonl")
            run_env = dict(env, WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=folder, TALVENOR_FAKE_WEBVIEW2_LOG=log,
                           TALVENOR_GAME_URL="http://127.0.0.1:9/")
            start_us = time.time_ns() // 1000  # the stand-in runtime stamps its lines in Unix-epoch µs
            proc = subprocess.Popen([wine, exe], env=run_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            navigate = None
            for _ in range(600):
                if os.path.exists(log):
                    for line in open(log, encoding="utf-8"):
                        call = json.loads(line)
                        if call.get("call", "").endswith(".Navigate"):
                            navigate = call
                if navigate or proc.poll() is not None:
                    break
                time.sleep(0.05)
            proc.kill()
            proc.wait()
            if not navigate:
                raise SystemExit("the shell made no Navigate call under Wine")
            if index:  # the first run warms Wine up
                samples.append((navigate["t_us"] - start_us) / 1000)
        print(describe("talvenor-desktop.exe: exec to Navigate", samples))
        trivial = time_trivial([wine, trivial_exe], runs, env)
        print(describe("trivial .exe under the same Wine", trivial))
        print(f"talvenor-desktop.exe / trivial .exe  {statistics.median(samples) / statistics.median(trivial):.3f}x")
        size = os.path.getsize(exe)
        print(f"talvenor-desktop.exe size: {size} bytes ({size / 1048576:.3f} MiB; goal: at most 1 MiB)")
    finally:
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix), stderr=subprocess.DEVNULL)
        xvfb.terminate()
        shutil.rmtree(prefix, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=15)
    parser.add_argument("--windows", action="store_true")
    args = parser.parse_args()
    (windows if args.windows else linux)(args.runs)


if __name__ == "__main__":
    sys.exit(main())
