#!/usr/bin/env python3
"""Start-up time and memory of the shell, side by side with Chromium's app window.

Linux: each contender is launched on the same page served on 127.0.0.1, in alternating rounds, each
run with a fresh profile. Measured per run: exec to the page's `load` event (the page reports its
Date.now() to the fixture server; exec is the benchmark's wall clock just before it starts the
program) and the memory of the whole process tree 1.5 s after that report: the sum of the
proportional set sizes (PSS, /proc/<pid>/smaps_rollup) of every process of the launch, beside its
private pages (USS) and the number of distinct physical pages the tree maps (which, unlike PSS, does
not depend on what else runs on the machine). Two pages: a small canvas page and a heavier one with a
few MB of script and images, generated here. Printed: medians, ratios to `chromium --app`, and the
ratios of the paired runs of each round.

    bench/startup/startup.py [--runs N] [--pages light,heavy] [--shell LABEL=PATH] [--variant LABEL:VAR=VALUE,...]
    bench/startup/startup.py --timeline [N]     the milestones of N launches of the shell (medians)
    bench/startup/startup.py --windows          exec to Navigate under Wine, and the .exe size

Windows (under Wine, with the stand-in WebView2 runtime): the time from process creation to the
shell's Navigate call as the stand-in runtime logs it, next to a trivial GUI .exe under the same Wine.
"""
import argparse
import array
import http.server
import json
import os
import queue
import random
import re
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import typing
import urllib.parse
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BIN = os.path.join(ROOT, "build/linux/bin")
SETTLE_SECONDS = 1.5  # memory is read this long after the page reported `load`
PAGE_SIZE = os.sysconf("SC_PAGE_SIZE")
MIB = 1024 * 1024

# ---------------------------------------------------------------------------------------------------
# The pages

# Reports `load` at once, then (once a frame has been drawn after it) the page's own view of its
# start: navigation timing, paint timing and its first animation frame, all as epoch milliseconds.
REPORTER = """<script>
  let firstFrame = 0;
  requestAnimationFrame(() => { firstFrame = performance.timeOrigin + performance.now(); });
  addEventListener("load", () => {
    fetch("/report/load?t=" + Date.now());
    requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => {
      const origin = performance.timeOrigin, q = new URLSearchParams({timeOrigin: origin, firstFrame});
      const nav = performance.getEntriesByType("navigation")[0] || {};
      for (const k of ["requestStart", "responseStart", "responseEnd", "domInteractive", "domContentLoadedEventEnd"])
        if (nav[k]) q.set(k, origin + nav[k]);
      for (const p of performance.getEntriesByType("paint")) q.set(p.name, origin + p.startTime);
      fetch("/report/paint?" + q);
    }, 0)));
  });
</script>"""

# A small game-like page: one canvas that fills the window, animated every frame.
LIGHT_PAGE = f"""<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>start-up: canvas</title>{REPORTER}
<style>html,body{{margin:0;height:100%;overflow:hidden;background:#102030}}canvas{{display:block}}</style></head>
<body><canvas id="c"></canvas><script>
  const canvas = document.getElementById("c"), g = canvas.getContext("2d");
  const fit = () => {{ canvas.width = innerWidth; canvas.height = innerHeight; }};
  addEventListener("resize", fit); fit();
  const sprites = Array.from({{length: 64}}, (_, i) => ({{x: i * 37 % 1200, y: i * 91 % 700, dx: 1 + i % 5, dy: 1 + i % 3}}));
  (function frame(t) {{
    g.fillStyle = "#102030"; g.fillRect(0, 0, canvas.width, canvas.height);
    for (const s of sprites) {{
      s.x = (s.x + s.dx) % canvas.width; s.y = (s.y + s.dy) % canvas.height;
      g.fillStyle = `hsl(${{(s.x + t / 10) % 360}},70%,60%)`; g.fillRect(s.x, s.y, 24, 24);
    }}
    g.fillStyle = "#fff"; g.font = "20px sans-serif"; g.fillText("score " + Math.floor(t), 20, 40);
    requestAnimationFrame(frame);
  }})(0);
</script></body></html>
""".encode()

HEAVY_IMAGES = 4
HEAVY_IMAGE_SIZE = 512


def encode_png(width, height, color_type, scanlines, level):
    """A PNG file of 8-bit samples: `scanlines` are the image's rows, each led by its filter byte."""

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(scanlines, level)) + chunk(b"IEND", b""))


def png(width, height, rng):
    """An RGB PNG of noise: it does not compress, so the engine reads and decodes every byte."""
    raw = b"".join(b"\0" + rng.randbytes(width * 3) for _ in range(height))
    return encode_png(width, height, 2, raw, 1)


def game_script(rng, functions=5000):
    """A game bundle's shape: a few thousand small functions in a table, level data, and a start
    routine that runs a tenth of them."""
    parts = ["'use strict';\nconst handlers = [];\n"]
    for i in range(functions):
        a, b, c = rng.randrange(1, 997), rng.randrange(1, 997), rng.randrange(1, 31)
        parts.append(
            f"handlers.push(function entity{i}(state, step) {{\n"
            f"  let acc = state.seed ^ {a};\n"
            f"  for (let k = 0; k < {c}; k++) {{ acc = (acc * {b} + k) % 1000003; state.cells[(acc + {i}) % state.cells.length] += k; }}\n"
            f"  if (acc % {a} === {b % a}) state.events.push({{kind: 'spawn{i}', at: step, value: acc}});\n"
            f"  return acc;\n}});\n")
    levels = ",".join(str(rng.randrange(0, 65536)) for _ in range(150000))
    parts.append(f"const LEVELS = [{levels}];\n")
    parts.append("""
const state = {seed: 7, cells: new Int32Array(4096), events: []};
for (let i = 0; i < handlers.length; i += 10) handlers[i](state, i);
let checksum = 0;
for (let i = 0; i < LEVELS.length; i += 97) checksum = (checksum + LEVELS[i]) | 0;
window.gameReady = {checksum, events: state.events.length};
""")
    return "".join(parts).encode()


def heavy_pages():
    rng = random.Random(11)
    images = "".join(f'<img src="tex{i}.png" width="128" height="128" alt="">' for i in range(HEAVY_IMAGES))
    html = f"""<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>start-up: heavy</title>{REPORTER}
<script src="game.js"></script>
<style>html,body{{margin:0;height:100%;overflow:hidden;background:#201008}}canvas{{display:block}}
#strip{{position:fixed;left:0;bottom:0}}</style></head>
<body><canvas id="c" width="1280" height="640"></canvas><div id="strip">{images}</div><script>
  addEventListener("load", () => {{
    const g = document.getElementById("c").getContext("2d");
    document.querySelectorAll("#strip img").forEach((img, i) => g.drawImage(img, i * 320, 0, 320, 320));
    g.fillStyle = "#fff"; g.font = "20px sans-serif"; g.fillText("checksum " + window.gameReady.checksum, 20, 400);
  }});
</script></body></html>
""".encode()
    pages = {"/heavy/": ("text/html; charset=utf-8", html), "/heavy/game.js": ("text/javascript", game_script(rng))}
    for i in range(HEAVY_IMAGES):
        pages[f"/heavy/tex{i}.png"] = ("image/png", png(HEAVY_IMAGE_SIZE, HEAVY_IMAGE_SIZE, rng))
    return pages


def all_pages():
    pages = {"/light/": ("text/html; charset=utf-8", LIGHT_PAGE)}
    pages.update(heavy_pages())
    return pages


PAGE_PATHS = {"light": "/light/", "heavy": "/heavy/"}


def page_weight(pages, name):
    prefix = PAGE_PATHS[name]
    return sum(len(body) for path, (_, body) in pages.items() if path.startswith(prefix))


class Report(typing.NamedTuple):
    kind: str  # the <kind> of /report/<kind>
    fields: dict  # the query of a GET report, the JSON body of a POST report
    at: int  # the server's clock (nanoseconds) as the report arrived
    extra: object  # what the server's `on_report` hook returned for it, or None


class FixtureServer:
    """Serves the pages on 127.0.0.1; records when each page request arrived and what pages report,
    by GET /report/<kind>?field=value... or POST /report/<kind> with a JSON object.

    Time stamps are read from `clock` (nanoseconds): by default the wall clock, which a page's
    Date.now() can be compared with; a benchmark that only takes differences may pass a monotonic one.
    `on_report(kind)`, when set, is called on the server's thread as a report arrives, before it is
    answered, and what it returns is kept with the report: it reads what must be read at that moment."""

    def __init__(self, pages, clock=time.time_ns):
        self.pages = pages
        self.clock = clock
        self.on_report = None
        self.reports = queue.Queue()
        self.passed = []  # reports that report() took from the queue while it waited for another kind
        self.arrivals = {}
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                now = outer.clock()
                target = urllib.parse.urlsplit(self.path)
                if target.path.startswith("/report/"):
                    fields = {k: v[0] for k, v in urllib.parse.parse_qs(target.query).items()}
                    self.take_report(target.path, fields, now)
                    return
                outer.arrivals.setdefault(target.path, now)
                page = outer.pages.get(target.path)
                if page is None:
                    self.send_error(404)
                    return
                content_type, body = page
                self.send_response(200)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def do_POST(self):
                now = outer.clock()
                target = urllib.parse.urlsplit(self.path)
                body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
                if not target.path.startswith("/report/"):
                    self.send_error(404)
                    return
                try:
                    fields = json.loads(body or b"{}")
                except ValueError:
                    fields = {}
                self.take_report(target.path, fields if isinstance(fields, dict) else {}, now)

            def take_report(self, path, fields, now):
                kind = path[len("/report/"):]
                extra = outer.on_report(kind) if outer.on_report else None
                outer.reports.put(Report(kind, fields, now, extra))
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.origin = f"http://127.0.0.1:{self.httpd.server_address[1]}"

    def reset(self):
        """Forgets the page arrivals and the reports so far: the next launch starts clean."""
        self.arrivals.clear()
        self.passed = []
        while not self.reports.empty():
            self.reports.get_nowait()

    def report(self, kind, timeout):
        """The first `Report` of `kind` since the last reset, waiting up to `timeout` seconds for it (0:
        only what has arrived), or None; reports of other kinds are kept for a later call."""
        for index, got in enumerate(self.passed):
            if got.kind == kind:
                return self.passed.pop(index)
        deadline = time.monotonic() + timeout
        while True:
            try:
                got = self.reports.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                return None
            if got.kind == kind:
                return got
            self.passed.append(got)

    def close(self):
        self.httpd.shutdown()


# ---------------------------------------------------------------------------------------------------
# Processes and their memory


def process_table():
    """{pid: (ppid, session id, name)} of every live (not zombie) process on the machine."""
    table = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                stat = f.read().decode(errors="replace")
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        if name.startswith("chrom"):  # Chromium's processes share one name; their role is an argument
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    # it rewrites its command line into one string, so search it whole
                    role = re.search(rb"--type=([\w-]+)", f.read())
                name += ":" + (role.group(1).decode() if role else "browser")
            except OSError:
                pass
        fields = stat[stat.rindex(")") + 2:].split()
        if fields[0] != "Z":
            table[int(entry)] = (int(fields[1]), int(fields[3]), name)
    return table


def launch_tree(root):
    """The processes of one launch: the root's session (it was started as a session leader) and every
    descendant of the root, should one have left the session."""
    table = process_table()
    members = {pid for pid, (_, sid, _) in table.items() if sid == root}
    grew = True
    while grew:
        grew = False
        for pid, (ppid, _, _) in table.items():
            if ppid in members and pid not in members:
                members.add(pid)
                grew = True
    return {pid: table[pid][2] for pid in members}


def rollup(pid):
    values = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                key, _, rest = line.partition(":")
                if rest.strip().endswith("kB"):
                    values[key] = int(rest.split()[0]) * 1024
    except OSError:
        pass
    return values


def resident_frames(pid):
    """The physical page frames that `pid` maps now (needs root: others read zeroed frame numbers)."""
    frames = set()
    try:
        ranges = []
        with open(f"/proc/{pid}/smaps") as smaps:
            start = end = None
            for line in smaps:
                head = line.split(None, 1)[0]
                if "-" in head and not head.endswith(":"):
                    start, end = (int(x, 16) for x in head.split("-"))
                elif head == "Rss:" and int(line.split()[1]) > 0:
                    ranges.append((start, end))
        with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
            for start, end in ranges:
                pagemap.seek(start // PAGE_SIZE * 8)
                entries = array.array("Q")
                entries.frombytes(pagemap.read((end - start) // PAGE_SIZE * 8))
                frames.update(e & ((1 << 55) - 1) for e in entries if e >> 63)
    except OSError:
        pass
    return frames


def tree_memory(root):
    """PSS, USS and distinct resident bytes of the launch's tree, and PSS by process name."""
    tree = launch_tree(root)
    pss = uss = 0
    by_name = {}
    frames = set()
    for pid, name in tree.items():
        values = rollup(pid)
        pss += values.get("Pss", 0)
        uss += values.get("Private_Clean", 0) + values.get("Private_Dirty", 0)
        by_name[name] = by_name.get(name, 0) + values.get("Pss", 0)
        frames |= resident_frames(pid)
    frames.discard(0)
    return {"pss": pss, "uss": uss, "distinct": len(frames) * PAGE_SIZE, "processes": len(tree), "by_name": by_name}


def stop_tree(proc):
    """Ends the launch's whole process group (the program and its helpers) and waits until no process
    of its session is left."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            pass
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            proc.poll()
            if not launch_tree(proc.pid):
                return
            time.sleep(0.02)
    for pid in launch_tree(proc.pid):  # helpers that left the process group but stayed in the session
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    proc.wait(5)


def foreign_engines(exclude):
    """Web-engine processes on the machine outside our launches: they share library pages with ours
    and lower everyone's PSS."""
    names = ("WebKitWebProces", "WebKitNetworkPr", "chromium", "chrome")
    return sum(1 for pid, (_, _, name) in process_table().items()
               if pid not in exclude and any(name.startswith(n) for n in names))


# ---------------------------------------------------------------------------------------------------
# The contenders


class Contender:
    def __init__(self, label, command, env=None, chromium=False):
        self.label, self.command, self.env, self.chromium = label, command, dict(env or {}), chromium

    def argv(self, url, profile):
        if self.chromium:
            argv = ["chromium", "--app=" + url, "--user-data-dir=" + os.path.join(profile, "chromium"),
                    "--no-first-run"]
            if os.geteuid() == 0:
                argv.append("--no-sandbox")  # Chromium refuses to run as root otherwise
            return argv
        return [arg.replace("{url}", url) for arg in self.command]


def base_environment(display, home, profile, url):
    """What a desktop session hands a program, less what this machine lacks; the profile (data and
    configuration folders) is new for every run, the user's cache folder (font and shader caches,
    the media framework's registry) is kept between runs as on a player's machine."""
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": home,
        "DISPLAY": display,
        "LANG": "C.UTF-8",
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_DATA_HOME": os.path.join(profile, "data"),
        "XDG_CONFIG_HOME": os.path.join(profile, "config"),
        "XDG_RUNTIME_DIR": os.path.join(profile, "run"),
        "TALVENOR_GAME_URL": url,
    }
    if os.geteuid() == 0:
        env["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"  # the engine's sandbox refuses root
    for name in ("data", "config"):
        os.makedirs(os.path.join(profile, name), exist_ok=True)
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    return env


def spawn(argv, env):
    """Starts one launch as the leader of a new session (which is how launch_tree and stop_tree find
    every process of it), its output discarded."""
    return subprocess.Popen(argv, env=env, start_new_session=True, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Harness:
    """What every run of a benchmark shares: a private Xvfb display, the fixture server serving
    `pages` (its time stamps from `clock`), and a work folder for the runs' profiles with a home
    whose cache folder is kept from run to run."""

    def __init__(self, prefix, pages, clock=time.time_ns):
        self.work = tempfile.mkdtemp(prefix=prefix)
        self.home = os.path.join(self.work, "home")
        os.makedirs(os.path.join(self.home, ".cache"))
        self.xvfb, self.display = start_xvfb()
        self.server = FixtureServer(pages, clock)
        self.runs = 0

    def close(self):
        self.server.close()
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.work, ignore_errors=True)


class Bench(Harness):
    def __init__(self):
        self.pages = all_pages()
        super().__init__("talvenor-startup-", self.pages)

    def launch(self, contender, page, extra_env=None, measure=True):
        """One launch with a fresh profile: exec to `load` (ms), exec to the page request (ms), memory."""
        self.runs += 1
        profile = os.path.join(self.work, f"profile-{self.runs}")
        url = self.server.origin + PAGE_PATHS[page]
        env = base_environment(self.display, self.home, profile, url)
        env.update(contender.env)
        env.update(extra_env or {})
        self.server.reset()
        exec_ns = time.time_ns()
        proc = spawn(contender.argv(url, profile), env)
        try:
            load = self.server.report("load", 60)
            if load is None:
                raise SystemExit(f"{contender.label} never reported `load` on the {page} page")
            sample = {"exec_ns": exec_ns, "load": (int(load.fields["t"]) * 1_000_000 - exec_ns) / 1e6,
                      "request": (self.server.arrivals[PAGE_PATHS[page]] - exec_ns) / 1e6}
            if measure:
                time.sleep(max(0.0, load.at / 1e9 + SETTLE_SECONDS - time.time()))
                sample.update(tree_memory(proc.pid))
                sample["foreign"] = foreign_engines(set(launch_tree(proc.pid)))
            paint = self.server.report("paint", 10)
            sample["paint"] = paint.fields if paint else {}
        finally:
            stop_tree(proc)
            shutil.rmtree(profile, ignore_errors=True)
        return sample


def start_xvfb():
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as reader:
        number = reader.readline().strip().decode()
    if not number.isdigit():
        raise SystemExit("Xvfb did not start")
    return proc, ":" + number


def median(values):
    return statistics.median(values) if values else float("nan")


def compare(bench, contenders, pages, runs):
    """Alternating rounds: every round launches each contender once, in an order that rotates."""
    results = {(c.label, p): [] for c in contenders for p in pages}
    for page in pages:  # one warm-up launch each: file cache and the user's caches are warm for all
        for contender in contenders:
            bench.launch(contender, page, measure=False)
    load_before = os.getloadavg()[0]
    for round_index in range(runs):
        for page in pages:
            order = contenders[round_index % len(contenders):] + contenders[:round_index % len(contenders)]
            for contender in order:
                results[(contender.label, page)].append(bench.launch(contender, page))
    load_after = os.getloadavg()[0]

    reference = next(c for c in contenders if c.chromium)
    print(f"{runs} alternating runs per contender and page, fresh profile per run; "
          f"load average {load_before:.2f} before, {load_after:.2f} after")
    for page in pages:
        print(f"\n{page} page ({page_weight(bench.pages, page) / 1024:.0f} KiB served)")
        print(f"  {'contender':<40}{'load ms':>9}{'(min':>8}{'max)':>7}{'request':>9}{'PSS MiB':>9}"
              f"{'USS':>7}{'distinct':>9}{'procs':>6}")
        for contender in contenders:
            samples = results[(contender.label, page)]
            loads = [s["load"] for s in samples]
            print(f"  {contender.label:<40}{median(loads):9.0f}{min(loads):8.0f}{max(loads):7.0f}"
                  f"{median([s['request'] for s in samples]):9.0f}"
                  f"{median([s['pss'] for s in samples]) / MIB:9.1f}{median([s['uss'] for s in samples]) / MIB:7.1f}"
                  f"{median([s['distinct'] for s in samples]) / MIB:9.1f}{median([s['processes'] for s in samples]):6.0f}")
        ref = results[(reference.label, page)]
        for contender in contenders:
            if contender is reference:
                continue
            ours = results[(contender.label, page)]
            ratio = {k: median([s[k] for s in ours]) / median([s[k] for s in ref]) for k in ("load", "pss", "distinct")}
            paired = {k: median([a[k] / b[k] for a, b in zip(ours, ref)]) for k in ("load", "pss")}
            print(f"  {contender.label} / {reference.label}: load {ratio['load']:.2f}x (paired {paired['load']:.2f}x), "
                  f"PSS {ratio['pss']:.2f}x (paired {paired['pss']:.2f}x), distinct pages {ratio['distinct']:.2f}x")
        print("  PSS by process name (MiB, medians):")
        for contender in contenders:
            samples = results[(contender.label, page)]
            names = sorted({n for s in samples for n in s["by_name"]})
            shares = sorted(((median([s["by_name"].get(n, 0) for s in samples]) / MIB, n) for n in names), reverse=True)
            print(f"    {contender.label}: " + ", ".join(f"{n} {v:.1f}" for v, n in shares if v >= 0.05))
        foreign = max(s["foreign"] for c in contenders for s in results[(c.label, page)])
        if foreign:
            print(f"  note: up to {foreign} other web-engine processes ran on the machine meanwhile; "
                  "they share library pages and lower the PSS figures (distinct pages do not depend on them)")
    print_markdown(contenders, reference, pages, results)
    return results


def print_markdown(contenders, reference, pages, results):
    """The same medians once more as one Markdown table, for the README."""
    head = "| contender |" + "".join(f" {p}: load ms | × | paired × | PSS MiB | × | distinct × |" for p in pages)
    print("\n" + head)
    print("|---|" + "---:|" * 6 * len(pages))
    for contender in contenders:
        row = f"| {contender.label} |"
        for page in pages:
            ours, ref = results[(contender.label, page)], results[(reference.label, page)]
            load, pss = median([s["load"] for s in ours]), median([s["pss"] for s in ours])
            row += f" {load:.0f} |"
            if contender is reference:
                row += f" 1 | 1 | {pss / MIB:.0f} | 1 | 1 |"
                continue
            paired = median([a["load"] / b["load"] for a, b in zip(ours, ref)])
            distinct = median([s["distinct"] for s in ours]) / median([s["distinct"] for s in ref])
            row += (f" {load / median([s['load'] for s in ref]):.2f} | {paired:.2f} | {pss / MIB:.0f} |"
                    f" {pss / median([s['pss'] for s in ref]):.2f} | {distinct:.2f} |")
        print(row)


# ---------------------------------------------------------------------------------------------------
# The time line of one launch


def timeline(bench, contender, launches, page="light"):
    probe = os.path.join(BIN, "startup-timeline-probe.so")
    if not os.path.exists(probe):
        raise SystemExit(f"{probe} is missing: build the linux preset first")
    bench.launch(contender, page, measure=False)  # warm-up
    per_event = {}
    for index in range(launches):
        marks = os.path.join(bench.work, f"timeline-{bench.runs + 1}.txt")
        sample = bench.launch(contender, page, {"LD_PRELOAD": probe, "STARTUP_PROBE_FILE": marks}, measure=False)
        exec_ns = sample["exec_ns"]
        events = {}
        names = {}
        with open(marks) as f:
            for line in f:
                stamp, pid, name, event = line.rstrip("\n").split(" ", 3)
                names.setdefault(pid, name)
                key = event if names[pid] == names[next(iter(names))] else f"{name}: {event}"
                events.setdefault(key, (int(stamp) - exec_ns) / 1e6)
        events["server: page request arrived"] = sample["request"]
        for key, value in sample["paint"].items():
            if key != "timeOrigin" and float(value) > 0:
                events[f"page: {key}"] = float(value) - exec_ns / 1e6
        if "timeOrigin" in sample["paint"]:
            events["page: navigation start (timeOrigin)"] = float(sample["paint"]["timeOrigin"]) - exec_ns / 1e6
        events["page: load event"] = sample["load"]
        for key, value in events.items():
            per_event.setdefault(key, []).append(value)
    print(f"time line of {contender.label} on the {page} page, ms after exec, median of {launches} launches")
    for key, values in sorted(per_event.items(), key=lambda item: median(item[1])):
        print(f"  {median(values):8.1f}  {key}")


# ---------------------------------------------------------------------------------------------------
# Windows


TRIVIAL_GUI = r"""#include <stdio.h>
#include <windows.h>
/* Shows a window, notes when it exists (Unix-epoch microseconds, as the stand-in runtime stamps its
   log) in the file named by TRIVIAL_STAMP, and ends. */
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR line, int show) {
  HWND window = CreateWindowExW(0, L"STATIC", L"trivial", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 200,
                                NULL, NULL, instance, NULL);
  FILETIME now;
  GetSystemTimePreciseAsFileTime(&now);
  unsigned long long ticks = ((unsigned long long)now.dwHighDateTime << 32) | now.dwLowDateTime;
  char path[MAX_PATH];
  if (window && GetEnvironmentVariableA("TRIVIAL_STAMP", path, MAX_PATH)) {
    FILE* file = fopen(path, "w");
    if (file) {
      fprintf(file, "%llu\n", (ticks - 116444736000000000ULL) / 10);
      fclose(file);
    }
  }
  DestroyWindow(window);
  return 0;
}
"""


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
    # The trivial launch: a GUI program built with the same toolchain that shows a window, so both
    # pay for Wine's process start and its first window.
    trivial_exe = os.path.join(prefix, "trivial.exe")
    with open(os.path.join(prefix, "trivial.c"), "w") as source:
        source.write(TRIVIAL_GUI)
    subprocess.run(["x86_64-w64-mingw32-gcc-posix", "-O2", "-mwindows", "-static", "-o", trivial_exe,
                    os.path.join(prefix, "trivial.c")], check=True)

    def until_stamp(command, env, read_stamp):
        start_us = time.time_ns() // 1000
        proc = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        stamp = None
        for _ in range(3000):
            stamp = read_stamp()
            if stamp is not None or proc.poll() is not None:
                break
            time.sleep(0.005)
        stamp = stamp if stamp is not None else read_stamp()
        proc.kill()
        proc.wait()
        if stamp is None:
            raise SystemExit(f"{os.path.basename(command[-1])} left no time stamp under Wine")
        return (stamp - start_us) / 1000

    def navigate_stamp(log):
        if not os.path.exists(log):
            return None
        for line in open(log, encoding="utf-8"):
            try:
                call = json.loads(line)
            except ValueError:
                continue  # a line still being written
            if call.get("call", "").endswith(".Navigate"):
                return call["t_us"]
        return None

    def trivial_stamp(path):
        try:
            with open(path) as f:
                return int(f.read())
        except (OSError, ValueError):
            return None

    try:
        env = dict(os.environ, DISPLAY=display, WINEPREFIX=prefix, WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        folder = subprocess.run(["winepath", "-w", runtime], env=env, capture_output=True, text=True).stdout.strip()
        ours, trivial = [], []
        for index in range(runs + 1):  # alternating; the first round warms Wine up
            log = os.path.join(prefix, f"calls-{index}.jsonl")
            run_env = dict(env, WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=folder, TALVENOR_FAKE_WEBVIEW2_LOG=log,
                           TALVENOR_GAME_URL="http://127.0.0.1:9/")
            navigate = until_stamp([wine, exe], run_env, lambda: navigate_stamp(log))
            stamp = os.path.join(prefix, f"trivial-{index}.txt")
            shown = until_stamp([wine, trivial_exe], dict(env, TRIVIAL_STAMP=winepath(env, stamp)),
                                lambda: trivial_stamp(stamp))
            if index:
                ours.append(navigate)
                trivial.append(shown)
        print(f"talvenor-desktop.exe: exec to Navigate          median {median(ours):8.1f} ms   min {min(ours):8.1f} ms")
        print(f"trivial GUI .exe: exec to its window created    median {median(trivial):8.1f} ms   min {min(trivial):8.1f} ms")
        print(f"talvenor-desktop.exe / trivial .exe  {median(ours) / median(trivial):.3f}x "
              f"(difference {median(ours) - median(trivial):.1f} ms)")
        size = os.path.getsize(exe)
        print(f"talvenor-desktop.exe size: {size} bytes ({size / MIB:.3f} MiB; goal: under 1 MiB)")
    finally:
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix), stderr=subprocess.DEVNULL)
        xvfb.terminate()
        shutil.rmtree(prefix, ignore_errors=True)


def winepath(env, path):
    return subprocess.run(["winepath", "-w", path], env=env, capture_output=True, text=True).stdout.strip()


# ---------------------------------------------------------------------------------------------------


def shell_commands(args, default):
    """(label, command, extra environment) of each build of the shell that --shell LABEL=PATH names
    (`default` when none is named), then of each --variant LABEL:VAR=VALUE,... of the first one."""
    shells = []
    for spec in args.shell or [f"talvenor-desktop={default}"]:
        label, _, path = spec.partition("=")
        shells.append((label, [path], {}))
    for spec in args.variant or []:
        label, _, assignments = spec.partition(":")
        env = dict(a.split("=", 1) for a in assignments.split(",") if a)
        shells.append((label, [shells[0][1][0]], env))
    return shells


def contenders_from(args):
    shell = os.path.join(BIN, "talvenor-desktop")
    baseline = os.path.join(BIN, "startup-webkit-baseline")
    found = [Contender("chromium --app", None, chromium=True)]
    found += [Contender(label, command, env) for label, command, env in shell_commands(args, shell)]
    if args.baseline:
        found.append(Contender("bare WebKitGTK launcher", [baseline, "{url}"]))
    for contender in found:
        if contender.command and not os.access(contender.command[0], os.X_OK):
            raise SystemExit(f"{contender.command[0]} is missing: build the linux preset first")
    if shutil.which("chromium") is None:
        raise SystemExit("chromium is missing: run scripts/setup")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--pages", default="light,heavy")
    parser.add_argument("--shell", action="append", help="LABEL=PATH: a build of the shell to compare (repeatable)")
    parser.add_argument("--variant", action="append", help="LABEL:VAR=VALUE,...: the first shell with extra environment")
    parser.add_argument("--baseline", action="store_true", help="also the bare WebKitGTK launcher")
    parser.add_argument("--timeline", type=int, nargs="?", const=5, help="the time line of N launches instead")
    parser.add_argument("--windows", action="store_true")
    args = parser.parse_args()
    if args.windows:
        return windows(args.runs)
    contenders = contenders_from(args)
    pages = [p for p in args.pages.split(",") if p]
    for page in pages:
        if page not in PAGE_PATHS:
            raise SystemExit(f"unknown page {page}: light or heavy")
    bench = Bench()
    try:
        if args.timeline:
            for contender in contenders[1:]:
                timeline(bench, contender, args.timeline, pages[0])
        else:
            compare(bench, contenders, pages, args.runs)
    finally:
        bench.close()


if __name__ == "__main__":
    sys.exit(main())
