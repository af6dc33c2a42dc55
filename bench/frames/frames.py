#!/usr/bin/env python3
"""While a game plays: the CPU that each frame costs and how evenly frames come, side by side with Chromium.

Linux: each contender shows the same scene (pages/: a 2D canvas, a DOM/CSS and a WebGL game), served on
127.0.0.1, at the same window size on a private Xvfb display, in alternating runs with a fresh profile
each. The page warms up, posts /report/start, draws for the measured time and then posts every
requestAnimationFrame time stamp of that window to /report/frames. Between the two reports the
benchmark reads the CPU time (utime + stime of /proc/<pid>/stat) of every process of the launch.

Per run: frames per second (the page's frames over its own clock), CPU time per frame of the whole
process tree and of each process (CPU seconds per wall second over frames per second), and the
distribution of the page's frame intervals (median, p95, p99, the share over 25 ms). Printed: medians
of the runs, ratios to `chromium --app`, the per-run ("paired") ratios, and one Markdown table.

    bench/frames/frames.py [--runs N] [--scenes canvas,dom,webgl,video] [--measure S] [--warmup S]
                           [--shell LABEL=PATH] [--variant LABEL:VAR=VALUE,...]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "bench", "startup"))
import startup  # noqa: E402  (the fixture server, process-tree, Xvfb and profile helpers of the start-up benchmark)
from startup import median  # noqa: E402

BIN = os.path.join(ROOT, "build/linux/bin")
WINDOW = (1280, 800)  # the shell's window, in logical pixels; Chromium's app window is given the same
SLOW_FRAME_MS = 25
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
SCENES = ("canvas", "dom", "webgl", "video")

# Flags that keep Chromium's background work (component updates, sync, network look-ups that this
# machine's closed network refuses) out of the measured window; none of them changes how it renders.
CHROMIUM_QUIET = ["--no-first-run", "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--disable-default-apps"]


# ---------------------------------------------------------------------------------------------------
# The pages


def sprite_sheet():
    """A 256 × 256 RGBA PNG of 4 × 4 sprites (discs and rings with transparent corners)."""
    rows = []
    for y in range(256):
        row = bytearray(b"\0")
        for x in range(256):
            cell, cx, cy = (y // 64) * 4 + x // 64, x % 64 - 31.5, y % 64 - 31.5
            d = (cx * cx + cy * cy) ** 0.5
            inside = d < 30 and (cell % 2 == 0 or d > 18)
            r, g, b = (cell * 53) % 256, (cell * 97 + 80) % 256, (255 - cell * 31) % 256
            shade = max(0.3, 1 - d / 40)
            row += bytes((int(r * shade), int(g * shade), int(b * shade), 255 if inside else 0))
        rows.append(bytes(row))
    return startup.encode_png(256, 256, 6, b"".join(rows), 6)


def video_clip():
    """Ten seconds of a moving test pattern, 960 × 600 at 30 frames a second, H.264 in MP4, made with the
    machine's GStreamer (Debian's gstreamer1.0-tools and -plugins-bad, which scripts/setup installs)."""
    launcher = shutil.which("gst-launch-1.0")
    if launcher is None:
        raise SystemExit("the video scene needs gst-launch-1.0: run scripts/setup")
    folder = tempfile.mkdtemp(prefix="talvenor-frames-clip-")
    try:
        path = os.path.join(folder, "clip.mp4")
        done = subprocess.run([launcher, "-q", "videotestsrc", "pattern=ball", "num-buffers=300", "!",
                               "video/x-raw,width=960,height=600,framerate=30/1", "!", "openh264enc", "!",
                               "h264parse", "!", "mp4mux", "!", "filesink", f"location={path}"],
                              capture_output=True, text=True, timeout=120)
        if done.returncode != 0 or not os.path.exists(path):
            raise SystemExit("cannot make the video scene's clip: " + done.stderr)
        with open(path, "rb") as reader:
            return reader.read()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def all_pages(scenes=SCENES):
    pages = {"/sprites.png": ("image/png", sprite_sheet())}
    if "video" in scenes:
        pages["/clip.mp4"] = ("video/mp4", video_clip())
    for name, content_type in (("report.js", "text/javascript"),) + tuple((f"{s}.html", "text/html; charset=utf-8")
                                                                          for s in SCENES):
        with open(os.path.join(HERE, "pages", name), "rb") as f:
            body = f.read()
        pages["/" + name.replace(".html", "/")] = (content_type, body)
    return pages


# ---------------------------------------------------------------------------------------------------
# CPU times and frame intervals


def process_cpu(pid):
    """The CPU seconds (user and system, all threads) that `pid` has used, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            stat = f.read().decode(errors="replace")
    except OSError:
        return None
    fields = stat[stat.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def cpu_times(root):
    """{pid: (name, CPU seconds)} of every process of the launch."""
    times = {}
    for pid, name in startup.launch_tree(root).items():
        seconds = process_cpu(pid)
        if seconds is not None:
            times[pid] = (name, seconds)
    return times


def cpu_used(before, after):
    """CPU seconds per process name between two readings; a process that started in between counts whole."""
    used = {}
    for pid, (name, seconds) in after.items():
        used[name] = used.get(name, 0.0) + seconds - (before[pid][1] if pid in before else 0.0)
    return used


def percentile(values, share):
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    rank = share * (len(ordered) - 1)
    low = int(rank)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (rank - low)


def frame_figures(stamps):
    intervals = [b - a for a, b in zip(stamps, stamps[1:])]
    span = stamps[-1] - stamps[0]
    return {"frames": len(intervals), "fps": len(intervals) / (span / 1000) if span > 0 else float("nan"),
            "median_ms": percentile(intervals, 0.5), "p95_ms": percentile(intervals, 0.95),
            "p99_ms": percentile(intervals, 0.99),
            "slow": sum(1 for i in intervals if i > SLOW_FRAME_MS) / len(intervals) if intervals else float("nan")}


# ---------------------------------------------------------------------------------------------------
# The contenders and their runs


class Contender:
    def __init__(self, label, command=None, env=None, chromium_flags=None):
        self.label, self.command, self.env = label, command, dict(env or {})
        self.chromium_flags = chromium_flags  # None: not Chromium
        # Chromium's --window-size is the outer size, its own title bar included: what it adds is learnt
        # from the warm-up run, so that the page gets the same view in every contender
        self.frame = (0, 0)

    @property
    def chromium(self):
        return self.chromium_flags is not None

    def argv(self, url, profile):
        if self.chromium:
            argv = ["chromium", "--app=" + url, "--user-data-dir=" + os.path.join(profile, "chromium"),
                    f"--window-size={WINDOW[0] + self.frame[0]},{WINDOW[1] + self.frame[1]}", "--window-position=0,0"] + CHROMIUM_QUIET
            if os.geteuid() == 0:
                argv.append("--no-sandbox")  # Chromium refuses to run as root otherwise
            return argv + self.chromium_flags
        return list(self.command)


class Bench(startup.Harness):
    def __init__(self, warmup, measure, scenes=SCENES):
        # only differences of the server's time stamps are taken: the monotonic clock
        super().__init__("talvenor-frames-", all_pages(scenes), clock=time.monotonic_ns)
        self.warmup, self.measure = warmup, measure
        self.root = None
        self.server.on_report = lambda kind: (cpu_times(self.root), process_cpu(self.xvfb.pid)) if self.root and kind in (
            "start", "frames") else None

    def run(self, contender, scene):
        """One launch with a fresh profile; the figures of its measured window."""
        self.runs += 1
        profile = os.path.join(self.work, f"profile-{self.runs}")
        url = f"{self.server.origin}/{scene}/?warmup={int(self.warmup * 1000)}&measure={int(self.measure * 1000)}"
        env = startup.base_environment(self.display, self.home, profile, url)
        env.update(contender.env)
        self.server.reset()
        proc = startup.spawn(contender.argv(url, profile), env)
        self.root = proc.pid
        try:
            limit = 60 + self.warmup
            start = self.server.report("start", limit)
            if start is None:
                raise SystemExit(f"{contender.label} never started measuring the {scene} scene")
            frames = self.server.report("frames", limit + self.measure)
            if frames is None:
                raise SystemExit(f"{contender.label} never finished measuring the {scene} scene")
            view, before, after = start.fields, start.extra, frames.extra
            sample = frame_figures(frames.fields["stamps"])
            used = cpu_used(before[0], after[0])
            wall = (frames.at - start.at) / 1e9
            sample["cpu_per_s"] = sum(used.values()) / wall
            sample["cpu_ms"] = sample["cpu_per_s"] / sample["fps"] * 1000
            # The display server draws what the program sends it; it is no part of the tree, so apart
            sample["x_ms"] = (after[1] - before[1]) / wall / sample["fps"] * 1000
            sample["by_name"] = {name: seconds / wall / sample["fps"] * 1000 for name, seconds in used.items()}
            sample["view"] = (view.get("width"), view.get("height"), view.get("devicePixelRatio"))
            webgl = self.server.report("webgl", 0) if scene == "webgl" else None
            sample["webgl"] = bool(webgl and webgl.fields.get("available"))
            video = self.server.report("video", 5) if scene == "video" else None
            sample["video_callbacks"] = (video.fields["callbacks"] / video.fields["seconds"]) if video else float("nan")
        finally:
            self.root = None
            startup.stop_tree(proc)
            shutil.rmtree(profile, ignore_errors=True)
        return sample


FIGURES = (("fps", "fps", ".1f"), ("cpu_ms", "CPU ms/frame", ".2f"), ("median_ms", "median ms", ".1f"),
           ("p95_ms", "p95 ms", ".1f"), ("p99_ms", "p99 ms", ".1f"), ("slow", f">{SLOW_FRAME_MS} ms", ".1%"),
           ("x_ms", "Xvfb ms/frame", ".2f"))


def compare(bench, contenders, scenes, runs):
    """Alternating runs: every round runs each contender once per scene, in an order that rotates."""
    results = {(c.label, s): [] for c in contenders for s in scenes}
    for contender in contenders:  # one warm-up launch each: the file cache and the user's caches are warm
        width, height, _ = bench.run(contender, scenes[0])["view"]
        if contender.chromium:
            contender.frame = (WINDOW[0] - width, WINDOW[1] - height)
    load_before = os.getloadavg()
    started = time.strftime("%H:%M", time.gmtime())
    for round_index in range(runs):
        for scene in scenes:
            shift = round_index % len(contenders)
            for contender in contenders[shift:] + contenders[:shift]:
                results[(contender.label, scene)].append(bench.run(contender, scene))
    load_after = os.getloadavg()
    reference = next(c for c in contenders if c.chromium)
    print(f"{runs} alternating runs per contender and scene, {bench.measure:.0f} s measured after {bench.warmup:.0f} s, "
          f"fresh profile per run, {started}-{time.strftime('%H:%M', time.gmtime())} UTC; load average (1/5/15 min) "
          f"{'/'.join(f'{v:.1f}' for v in load_before)} before, {'/'.join(f'{v:.1f}' for v in load_after)} after")
    for scene in scenes:
        views = {s["view"] for c in contenders for s in results[(c.label, scene)]}
        print(f"\n{scene} scene (page's view: {', '.join(f'{w}x{h} at {d}x' for w, h, d in sorted(views, key=str))})")
        print(f"  {'contender':<36}" + "".join(f"{title:>14}" for _, title, _ in FIGURES))
        for contender in contenders:
            samples = results[(contender.label, scene)]
            print(f"  {contender.label:<36}" + "".join(f"{median([s[k] for s in samples]):>14{fmt}}"
                                                       for k, _, fmt in FIGURES) + webgl_note(scene, samples)
                  + video_note(scene, samples))
        ref = results[(reference.label, scene)]
        for contender in contenders:
            if contender is reference:
                continue
            ours = results[(contender.label, scene)]
            ratio = {k: median([s[k] for s in ours]) / median([s[k] for s in ref]) for k in ("cpu_ms", "fps", "p99_ms")}
            paired = median([a["cpu_ms"] / b["cpu_ms"] for a, b in zip(ours, ref)])
            print(f"  {contender.label} / {reference.label}: CPU per frame {ratio['cpu_ms']:.2f}x (paired {paired:.2f}x), "
                  f"frame rate {ratio['fps']:.2f}x, p99 frame time {ratio['p99_ms']:.2f}x")
        print("  CPU ms per frame by process (medians):")
        for contender in contenders:
            samples = results[(contender.label, scene)]
            names = sorted({n for s in samples for n in s["by_name"]})
            shares = sorted(((median([s["by_name"].get(n, 0.0) for s in samples]), n) for n in names), reverse=True)
            print(f"    {contender.label}: " + ", ".join(f"{n} {v:.2f}" for v, n in shares if v >= 0.005))
    print_markdown(contenders, reference, scenes, results)
    return results


def webgl_note(scene, samples):
    if scene != "webgl":
        return ""
    return "  WebGL " + ("available" if all(s["webgl"] for s in samples) else
                         "unavailable (nothing drawn)" if not any(s["webgl"] for s in samples) else "in some runs")


def video_note(scene, samples):
    if scene != "video":
        return ""
    return f"  requestVideoFrameCallback {median([s['video_callbacks'] for s in samples]):.1f}/s"


def print_markdown(contenders, reference, scenes, results):
    print("\n| scene | contender | fps | CPU ms/frame | × | paired × | median ms | p95 ms | p99 ms | frames > 25 ms |"
          " Xvfb ms/frame |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for scene in scenes:
        ref = results[(reference.label, scene)]
        for contender in contenders:
            ours = results[(contender.label, scene)]
            m = {k: median([s[k] for s in ours]) for k, _, _ in FIGURES}
            ratio = m["cpu_ms"] / median([s["cpu_ms"] for s in ref])
            paired = median([a["cpu_ms"] / b["cpu_ms"] for a, b in zip(ours, ref)])
            note = " (no WebGL)" if scene == "webgl" and not any(s["webgl"] for s in ours) else ""
            if scene == "video":
                note = f" (video frame callbacks {median([s['video_callbacks'] for s in ours]):.1f}/s)"
            print(f"| {scene} | {contender.label}{note} | {m['fps']:.1f} | {m['cpu_ms']:.2f} | {ratio:.2f} | {paired:.2f} |"
                  f" {m['median_ms']:.1f} | {m['p95_ms']:.1f} | {m['p99_ms']:.1f} | {m['slow']:.1%} | {m['x_ms']:.2f} |")


def contenders_from(args):
    shell = os.path.join(BIN, "talvenor-desktop")
    found = [Contender("chromium --app", chromium_flags=[]),
             Contender("chromium --app --disable-gpu", chromium_flags=["--disable-gpu"])]
    shells = [Contender(label, command, env) for label, command, env in startup.shell_commands(args, shell)]
    for contender in shells:
        if not os.access(contender.command[0], os.X_OK):
            raise SystemExit(f"{contender.command[0]} is missing: build the linux preset first")
    if shutil.which("chromium") is None:
        raise SystemExit("chromium is missing: run scripts/setup")
    return found + shells


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--scenes", default=",".join(SCENES))
    parser.add_argument("--warmup", type=float, default=2.0, help="seconds drawn before the measured window")
    parser.add_argument("--measure", type=float, default=6.0, help="seconds measured")
    parser.add_argument("--shell", action="append", help="LABEL=PATH: a build of the shell to compare (repeatable)")
    parser.add_argument("--variant", action="append", help="LABEL:VAR=VALUE,...: the first shell with extra environment")
    args = parser.parse_args()
    scenes = [s for s in args.scenes.split(",") if s]
    for scene in scenes:
        if scene not in SCENES:
            raise SystemExit(f"unknown scene {scene}: {', '.join(SCENES)}")
    contenders = contenders_from(args)
    bench = Bench(args.warmup, args.measure, scenes)
    try:
        compare(bench, contenders, scenes, args.runs)
    finally:
        bench.close()


if __name__ == "__main__":
    sys.exit(main())
