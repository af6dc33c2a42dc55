#!/usr/bin/env python3
"""Start-up over a delayed link: the shell beside `chromium --app`, the game served over HTTPS from a
host a round trip of 60 ms away, cold (fresh profile) and warm (the same profile again).

    bench/startup/network.py [--rounds 5] [--servers h2,cdn,h1] [--rtt 60] [--shell LABEL=PATH ...]

Needs root (network and mount namespaces) and Debian's vde-switch, vde-wirefilter, nginx-light,
libnss3-tools, tcpdump and openssl (scripts/setup installs them). Everything runs in namespaces of its
own, removed at the end: nothing on the machine's network, trust store or /etc/hosts changes.

    client namespace  --veth--  link namespace: bridge - tap - vde_switch - wirefilter - tap - bridge  --veth--  server namespace
    (the programs,               (each direction delayed by half the round trip; this kernel has        (nginx: game.test,
     Xvfb, this script)           no netem)                                                               cdn.test, game-h1.test)

The programs run in a private mount namespace in which /etc/hosts names the three hosts and
/etc/ssl/certs/ca-certificates.crt (what GnuTLS, and so the engine's network process, trusts) is the
system's bundle with the benchmark's own certificate authority added; Chromium trusts it through the NSS database in
the benchmark's home ($HOME/.pki/nssdb), which is what Chromium reads on Linux.

Measured per launch: exec to the page's `load` event (the page reports Date.now() to the game host,
whose access log the benchmark reads; exec is the wall clock just before the program is started), and
the server side's time line: the first SYN and the first TLS ClientHello that reach the server
(tcpdump in the server namespace), the page's request, the first and the last asset, and how many
connections each host saw. A warm launch follows each cold one on the same profile, after the program
was closed 0.3 s after the page had loaded everything (its 1 MiB WebAssembly file included): it should
ask only for the page, answered 304.
"""
import argparse
import hashlib
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import startup  # noqa: E402  (Xvfb, process trees, profiles, the pages' PNG encoder)
from startup import median  # noqa: E402

# Namespace and interface names of this run (tvb<pid>c, ...s, ...l): runs side by side do not meet.
PREFIX = f"tvb{os.getpid() & 0xFFFF:04x}"
SUBNET = "10.236.36"
CLIENT = f"{SUBNET}.1"
HOSTS = {"game.test": f"{SUBNET}.2", "cdn.test": f"{SUBNET}.3", "game-h1.test": f"{SUBNET}.4"}
# The server variants: the page's address and where its assets come from.
SERVERS = {
    "h2": ("HTTP/2, one host", "https://game.test/one/"),
    "cdn": ("HTTP/2, assets on a CDN host", "https://game.test/cdn/"),
    "h1": ("HTTP/1.1, one host", "https://game-h1.test/one/"),
}
SETTLE = 0.3  # the close comes this long after the page has loaded everything
# With --dns: the names' server, a round trip away (the game host's address), and the caching resolver
# beside the programs, as a desktop's stub resolver (systemd-resolved's address).
NAME_SERVER = HOSTS["game.test"]
STUB_RESOLVER = "127.0.0.53"
IMMUTABLE = "public, max-age=31536000, immutable"

# ---------------------------------------------------------------------------------------------------
# The game: a CDN's cache headers (no-cache HTML, immutable hashed assets), a 1 MiB WebAssembly file
# fetched by the page's script, images that the load event waits for.


def asset_bodies():
    rng = random.Random(36)
    functions = "".join(f"function f{i}(s){{return (s*{rng.randrange(1, 997)}+{i})%1000003;}}\n" for i in range(6000))
    bodies = {
        "app": ("js", functions.encode() + b"window.gameReady = true;\n"),
        "style": ("css", b"html,body{margin:0;background:#102030;color:#fff}\n" + b"".join(
            f".c{i}{{color:#{rng.randrange(1 << 24):06x}}}\n".encode() for i in range(1500))),
        "game": ("wasm", b"\0asm\x01\0\0\0" + rng.randbytes(1024 * 1024 - 8)),  # fetched, not compiled
    }
    for i in range(4):
        raw = b"".join(b"\0" + rng.randbytes(256 * 3) for _ in range(256))
        bodies[f"tex{i}"] = ("png", startup.encode_png(256, 256, 2, raw, 1))
    return {name: (f"{name}.{hashlib.sha256(body).hexdigest()[:10]}.{ext}", body) for name, (ext, body) in bodies.items()}


def page(assets, base):
    """The game page with its assets under `base`. It reports `load` and the WebAssembly file's
    arrival to its own host, each with Date.now()."""
    a = {name: base + file for name, (file, _) in assets.items()}
    images = "".join(f'<img src="{a[f"tex{i}"]}" width="64" height="64" alt="">' for i in range(4))
    return f"""<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>start-up over the network</title>
<script>
  const report = (kind, extra) => fetch(location.origin + "/report/" + kind + "?t=" + Date.now() + (extra || ""));
  const wasm = fetch("{a['game']}").then(r => r.arrayBuffer());
  addEventListener("load", () => {{
    const nav = performance.getEntriesByType("navigation")[0] || {{}};
    report("load", "&origin=" + performance.timeOrigin + "&request=" + (nav.requestStart || 0) + "&response=" + (nav.responseStart || 0));
    wasm.then(bytes => report("wasm", "&bytes=" + bytes.byteLength));
  }});
</script>
<link rel="stylesheet" href="{a['style']}">
<script src="{a['app']}" defer></script>
</head><body><canvas id="c" width="640" height="360"></canvas><div>{images}</div></body></html>
""".encode()


def write_site(folder):
    assets = asset_bodies()
    os.makedirs(os.path.join(folder, "assets"))
    for file, body in assets.values():
        with open(os.path.join(folder, "assets", file), "wb") as f:
            f.write(body)
    for name, base in (("one", "/assets/"), ("cdn", "https://cdn.test/assets/")):
        os.makedirs(os.path.join(folder, name))
        with open(os.path.join(folder, name, "index.html"), "wb") as f:
            f.write(page(assets, base))
    return assets


# ---------------------------------------------------------------------------------------------------
# The certificate authority and the server


def make_certificates(folder):
    run = lambda *argv: subprocess.run(argv, check=True, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    run("openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Talvenor start-up benchmark CA",
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
        "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=game.test")
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("subjectAltName=" + ",".join(f"DNS:{h}" for h in HOSTS) + "\n"
                "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n")
    run("openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
        "-out", "server.pem", "-days", "2", "-extfile", "server.ext")


NGINX = """worker_processes 1;
pid {w}/nginx.pid;
error_log {w}/nginx-error.log;
events {{ worker_connections 256; }}
http {{
  types {{ text/html html; text/javascript js; text/css css; image/png png; application/wasm wasm; }}
  log_format timed '$msec $request_time $connection $connection_requests $server_protocol $host $remote_port '
                   '"$request_uri" $status $body_bytes_sent "$http_if_none_match"';
  access_log {w}/access.log timed;
  ssl_certificate {w}/server.pem;
  ssl_certificate_key {w}/server.key;
  ssl_protocols TLSv1.2 TLSv1.3;
  sendfile on; tcp_nopush off; tcp_nodelay on; keepalive_timeout 65s; gzip off; etag on;
  client_body_temp_path {w}/tmp; proxy_temp_path {w}/tmp; fastcgi_temp_path {w}/tmp; uwsgi_temp_path {w}/tmp; scgi_temp_path {w}/tmp;
{servers}
}}
"""

SERVER = """  server {{
    listen {ip}:443 ssl{http2};
    server_name {host};
    root {w}/site;
    location / {{ add_header Cache-Control "no-cache" always; }}
    location /assets/ {{ add_header Cache-Control "{immutable}" always; add_header Access-Control-Allow-Origin "*" always; }}
    location /report/ {{ add_header Cache-Control "no-store" always; return 204; }}
  }}
"""


def nginx_config(work):
    servers = "".join(SERVER.format(ip=ip, host=host, w=work, immutable=IMMUTABLE,
                                    http2="" if host == "game-h1.test" else " http2") for host, ip in HOSTS.items())
    return NGINX.format(w=work, servers=servers)


# ---------------------------------------------------------------------------------------------------
# The namespaces and the delayed link


def sh(*argv, check=True):
    return subprocess.run(argv, check=check, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


class Network:
    def __init__(self, work, rtt_ms):
        self.work = work
        self.daemons = []  # (Popen or pid) started here, ended in close()
        self.c, self.s, self.l = (PREFIX + x for x in "csl")
        try:
            self.build(rtt_ms)
        except BaseException:
            self.close()
            raise

    def build(self, rtt_ms):
        work = self.work
        for ns in (self.c, self.s, self.l):
            sh("ip", "netns", "add", ns)
            sh("ip", "-n", ns, "link", "set", "lo", "up")
        for end, ns in (("c", self.c), ("s", self.s)):
            sh("ip", "link", "add", f"{PREFIX}{end}0", "type", "veth", "peer", "name", f"{PREFIX}{end}1")
            sh("ip", "link", "set", f"{PREFIX}{end}0", "netns", ns)
            sh("ip", "link", "set", f"{PREFIX}{end}1", "netns", self.l)
        link = lambda *argv: sh("ip", "-n", self.l, *argv)
        for tap, bridge, veth in (("tapa", "bra", f"{PREFIX}c1"), ("tapb", "brb", f"{PREFIX}s1")):
            link("tuntap", "add", tap, "mode", "tap")
            link("link", "add", bridge, "type", "bridge")
            link("link", "set", veth, "master", bridge)
            link("link", "set", tap, "master", bridge)
            for device in (veth, tap, bridge):
                link("link", "set", device, "up")
        sh("ip", "-n", self.c, "addr", "add", f"{CLIENT}/24", "dev", f"{PREFIX}c0")
        for ip in HOSTS.values():
            sh("ip", "-n", self.s, "addr", "add", f"{ip}/24", "dev", f"{PREFIX}s0")
        for ns in (self.c, self.s):
            sh("ip", "-n", ns, "link", "set", f"{PREFIX}{ns[-1]}0", "up")
        # Static neighbours: no ARP exchange (itself delayed) before a launch's first packet.
        mac = lambda ns: sh("ip", "-n", ns, "-j", "link", "show", f"{PREFIX}{ns[-1]}0").stdout
        client_mac = json.loads(mac(self.c))[0]["address"]
        server_mac = json.loads(mac(self.s))[0]["address"]
        for ip in HOSTS.values():
            sh("ip", "-n", self.c, "neigh", "replace", ip, "lladdr", server_mac, "dev", f"{PREFIX}c0", "nud", "permanent")
        sh("ip", "-n", self.s, "neigh", "replace", CLIENT, "lladdr", client_mac, "dev", f"{PREFIX}s0", "nud", "permanent")
        switch = os.path.join(work, "switch")
        log = open(os.path.join(work, "vde.log"), "wb")
        sh("ip", "netns", "exec", self.l, "vde_switch", "--daemon", "--hub", "--tap", "tapa", "--sock", switch,
           "--pidfile", os.path.join(work, "vde.pid"))
        # wirefilter reads commands on its standard input: an open pipe that never speaks keeps it running.
        self.daemons.append(subprocess.Popen(
            ["ip", "netns", "exec", self.l, "wirefilter", "-v", f"{switch}:tap://tapb", "-d", str(rtt_ms / 2)],
            stdin=subprocess.PIPE, stdout=log, stderr=log, start_new_session=True))
        self.wait_for_link()

    def in_server(self, argv, **kwargs):
        proc = subprocess.Popen(["ip", "netns", "exec", self.s, *argv], start_new_session=True, **kwargs)
        self.daemons.append(proc)
        return proc

    def wait_for_link(self):
        probe = "import socket,sys\ntry:\n socket.create_connection((sys.argv[1], 9), timeout=0.5)\nexcept ConnectionRefusedError: sys.exit(0)\nexcept OSError: sys.exit(1)\n"
        for _ in range(50):
            if subprocess.run(["ip", "netns", "exec", self.c, sys.executable, "-c", probe, HOSTS["game.test"]]).returncode == 0:
                return
            time.sleep(0.1)
        raise SystemExit("the delayed link did not come up (see vde.log)")

    def round_trip(self):
        """The TCP connect time to the game host, ms (one round trip), median of 5."""
        code = ("import socket,time,sys,statistics\nt=[]\nfor i in range(5):\n a=time.monotonic()\n"
                " try: socket.create_connection((sys.argv[1],9),timeout=2)\n except ConnectionRefusedError: pass\n"
                " t.append((time.monotonic()-a)*1000)\nprint(statistics.median(t))")
        return float(sh("ip", "netns", "exec", self.c, sys.executable, "-c", code, HOSTS["game.test"]).stdout)

    def close(self):
        for proc in getattr(self, "daemons", []):
            try:
                os.killpg(proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            proc.wait(5)
        pidfile = os.path.join(self.work, "vde.pid")
        if os.path.exists(pidfile):
            try:
                os.kill(int(open(pidfile).read()), signal.SIGTERM)
            except (ProcessLookupError, ValueError):
                pass
        for ns in (self.c, self.s, self.l):
            sh("ip", "netns", "del", ns, check=False)


# ---------------------------------------------------------------------------------------------------
# Inside the client namespace


class AccessLog:
    """nginx's access log, read from where the previous launch left it."""

    LINE = re.compile(r'(\S+) (\S+) (\d+) (\d+) (\S+) (\S+) (\d+) "([^"]*)" (\d+) (\d+) "([^"]*)"')

    def __init__(self, path):
        self.path, self.offset, self.entries = path, 0, []

    def mark(self):
        self.read()
        self.entries = []

    def read(self):
        with open(self.path) as f:
            f.seek(self.offset)
            text = f.read()
        complete = text[:text.rfind("\n") + 1]
        self.offset += len(complete.encode())
        for line in complete.splitlines():
            m = self.LINE.match(line)
            if m:
                done, took, conn, _, proto, host, port, uri, status, size, tag = m.groups()
                self.entries.append({"done": float(done), "start": float(done) - float(took), "connection": int(conn),
                                     "protocol": proto, "host": host, "uri": uri, "status": int(status)})
        return self.entries

    def report(self, kind, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for entry in self.read():
                if entry["uri"].startswith(f"/report/{kind}?"):
                    return dict(part.split("=", 1) for part in entry["uri"].split("?", 1)[1].split("&"))
            time.sleep(0.01)
        return None


# SYNs and TLS ClientHellos reaching the server (tcpdump in the server namespace prints them, epoch seconds).
CAPTURE_FILTER = ("tcp dst port 443 and ((tcp[tcpflags] & (tcp-syn|tcp-ack) == tcp-syn) or "
                  "(tcp[((tcp[12] & 0xf0) >> 2)] = 0x16 and tcp[((tcp[12] & 0xf0) >> 2) + 5] = 0x01))")


def captured(path, since):
    """(time, 'SYN' or 'ClientHello', destination address) of what reached the server since `since`."""
    found = []
    with open(path) as f:
        for line in f:
            m = re.match(r"(\d+\.\d+) IP \S+ > (\d+\.\d+\.\d+\.\d+)\.443: Flags \[(\S+)\]", line)
            if m and float(m.group(1)) >= since:
                found.append((float(m.group(1)), "SYN" if m.group(3) == "S" else "ClientHello", m.group(2)))
    return found


def chromium_argv(url, profile):
    argv = ["chromium", "--app=" + url, "--user-data-dir=" + os.path.join(profile, "chromium"), "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync"]
    if os.geteuid() == 0:
        argv.append("--no-sandbox")
    return argv


class Inside:
    def __init__(self, work):
        self.work = work
        self.home = os.path.join(work, "home")
        os.makedirs(os.path.join(self.home, ".cache"), exist_ok=True)
        self.xvfb, self.display = startup.start_xvfb()
        self.log = AccessLog(os.path.join(work, "access.log"))
        self.capture_path = os.path.join(work, "capture.txt")
        self.runs = 0

    def close(self):
        self.xvfb.terminate()
        self.xvfb.wait()

    def launch(self, contender, url, profile):
        """One launch on `profile`; closed SETTLE s after it loaded everything. Its measures."""
        label, argv_of, extra = contender
        env = startup.base_environment(self.display, self.home, profile, url)
        env.update(extra)
        self.log.mark()
        exec_ns = time.time_ns()
        proc = startup.spawn(argv_of(url, profile), env)
        try:
            load = self.log.report("load", 60)
            if load is None:
                raise SystemExit(f"{label} never reported `load` on {url}")
            wasm = self.log.report("wasm", 30)
            time.sleep(SETTLE)
            # The program alone, as a desktop's close or a service manager's stop reaches it: it ends
            # its helpers itself (a signal to the whole group would end them first).
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(15)
            except subprocess.TimeoutExpired:
                pass
        finally:
            startup.stop_tree(proc)
        entries = self.log.read()
        exec_s = exec_ns / 1e9
        ms = lambda t: (t - exec_s) * 1000
        capture = captured(self.capture_path, exec_s)
        page_entries = [e for e in entries if not e["uri"].startswith("/report/")]
        html = next((e for e in page_entries if e["uri"].endswith("/")), None)
        assets = [e for e in page_entries if e["uri"].startswith("/assets/")]
        sample = {
            "load": int(load["t"]) - exec_ns / 1e6,
            "wasm": (int(wasm["t"]) - exec_ns / 1e6) if wasm else float("nan"),
            "syn": ms(capture[0][0]) if capture else float("nan"),
            "hello": next((ms(t) for t, kind, _ in capture if kind == "ClientHello"), float("nan")),
            "syns": [ms(t) for t, kind, _ in capture if kind == "SYN"],
            "connections": {host: sum(1 for _, kind, ip in capture if kind == "SYN" and ip == address)
                            for host, address in HOSTS.items()},
            "html": ms(html["start"]) if html else float("nan"),
            "html_status": html["status"] if html else None,
            "first_asset": ms(min(e["start"] for e in assets)) if assets else float("nan"),
            "last_asset": ms(max(e["done"] for e in assets)) if assets else float("nan"),
            "assets_fetched": sum(1 for e in assets if e["status"] == 200),
            "requests": len(page_entries),
        }
        return sample


def contenders(args):
    shells = startup.shell_commands(args, os.path.join(startup.BIN, "talvenor-desktop"))
    found = [("chromium --app", chromium_argv, {})]
    for label, command, env in shells:
        if not os.access(command[0], os.X_OK):
            raise SystemExit(f"{command[0]} is missing: build the linux preset first")
        found.append((label, lambda url, profile, command=command: list(command), env))
    return found


def inside(args):
    work = args.inside
    # This mount namespace alone: the hosts and the certificate authority the programs see.
    subprocess.run(["mount", "--make-rprivate", "/"], check=True)
    with open(os.path.join(work, "hosts"), "w") as f:
        f.write("127.0.0.1 localhost\n" + ("" if args.dns else "".join(f"{ip} {host}\n" for host, ip in HOSTS.items())))
    with open(os.path.join(work, "resolv.conf"), "w") as f:
        f.write(f"nameserver {STUB_RESOLVER}\n")
    stub = None
    if args.dns:
        # The caching resolver: every cold launch finds it empty (SIGHUP empties dnsmasq's cache), the
        # warm launch right after finds what the cold one asked for, as a player's machine would.
        stub = subprocess.Popen(["dnsmasq", "--keep-in-foreground", "--no-resolv", "--no-hosts", "--pid-file=",
                                 "--bind-interfaces", f"--listen-address={STUB_RESOLVER}", f"--server={NAME_SERVER}",
                                 "--cache-size=1000", "--neg-ttl=300"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.3)
    # The system's authorities and ours: the engine loads the whole bundle, as on a player's machine.
    with open(os.path.join(work, "ca-bundle.crt"), "wb") as bundle:
        for source in ("/etc/ssl/certs/ca-certificates.crt", os.path.join(work, "ca.pem")):
            with open(source, "rb") as f:
                bundle.write(f.read())
    mounts = [("hosts", "/etc/hosts"), ("ca-bundle.crt", "/etc/ssl/certs/ca-certificates.crt")]
    if args.dns:
        mounts.append(("resolv.conf", "/etc/resolv.conf"))
    for source, target in mounts:
        subprocess.run(["mount", "--bind", os.path.join(work, source), target], check=True)
    bench = Inside(work)
    nssdb = os.path.join(bench.home, ".pki", "nssdb")
    os.makedirs(nssdb, exist_ok=True)
    subprocess.run(["certutil", "-d", "sql:" + nssdb, "-N", "--empty-password"], check=True)
    subprocess.run(["certutil", "-d", "sql:" + nssdb, "-A", "-n", "benchmark CA", "-t", "C,,", "-i",
                    os.path.join(work, "ca.pem")], check=True)
    racers = contenders(args)
    servers = [s for s in args.servers.split(",") if s]
    results = {}
    try:
        for server in servers:  # one warm-up pair each: the file cache holds both programs
            for racer in racers:
                profile = tempfile.mkdtemp(dir=work, prefix="warmup-")
                bench.launch(racer, SERVERS[server][1], profile)
                shutil.rmtree(profile, ignore_errors=True)
        load_before = os.getloadavg()[0]
        for round_index in range(args.rounds):
            for server in servers:
                shift = round_index % len(racers)
                for racer in racers[shift:] + racers[:shift]:
                    profile = tempfile.mkdtemp(dir=work, prefix="profile-")
                    for kind in ("cold", "warm"):
                        if stub is not None and kind == "cold":
                            stub.send_signal(signal.SIGHUP)
                            time.sleep(0.1)
                        sample = bench.launch(racer, SERVERS[server][1], profile)
                        results.setdefault((server, racer[0], kind), []).append(sample)
                        print(f"round {round_index + 1} {server} {racer[0]} {kind}: load {sample['load']:.0f} ms, "
                              f"SYN {sample['syn']:.0f}, hello {sample['hello']:.0f}, html {sample['html']:.0f} "
                              f"({sample['html_status']}), assets {sample['first_asset']:.0f}-{sample['last_asset']:.0f} "
                              f"({sample['assets_fetched']} fetched), wasm {sample['wasm']:.0f}, "
                              f"connections {sample['connections']}", flush=True)
                    shutil.rmtree(profile, ignore_errors=True)
        load_after = os.getloadavg()[0]
    finally:
        bench.close()
        if stub is not None:
            stub.terminate()
            stub.wait(5)
    with open(os.path.join(work, "results.json"), "w") as f:
        json.dump({"results": {"|".join(k): v for k, v in results.items()}, "load": [load_before, load_after]}, f)


def summarise(results, racers, servers, rtt, load):
    reference = racers[0]
    print(f"\nround trip {rtt:.1f} ms; load average {load[0]:.2f} before, {load[1]:.2f} after")
    print("\n| server | contender | cold load ms | × | paired × | warm load ms | × | paired × | warm: assets fetched, page status |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---|")
    for server in servers:
        for racer in racers:
            row = f"| {SERVERS[server][0]} | {racer} |"
            for kind in ("cold", "warm"):
                ours, ref = results[(server, racer, kind)], results[(server, reference, kind)]
                value = median([s["load"] for s in ours])
                ratio = value / median([s["load"] for s in ref])
                paired = median([a["load"] / b["load"] for a, b in zip(ours, ref)])
                row += f" {value:.0f} | {ratio:.2f} | {paired:.2f} |"
            warm = results[(server, racer, "warm")]
            row += (f" {'/'.join(str(s['assets_fetched']) for s in warm)}, "
                    f"{'/'.join(str(s['html_status']) for s in warm)} |")
            print(row)
    print("\nServer-side time line, ms after exec (medians): first SYN, first ClientHello, page request, first asset"
          " request, last asset done, load, WebAssembly file in; connections per host, and when each was opened")
    print("\n| server | contender | run | SYN | ClientHello | page | first asset | last asset | load | wasm | connections | SYNs at |")
    print("|---|---|---|---:|---:|---:|---:|---:|---:|---:|---|---|")
    for server in servers:
        for racer in racers:
            for kind in ("cold", "warm"):
                samples = results[(server, racer, kind)]
                cells = " | ".join(f"{median([s[k] for s in samples]):.0f}" for k in
                                   ("syn", "hello", "html", "first_asset", "last_asset", "load", "wasm"))
                conns = {h: median([s["connections"][h] for s in samples]) for h in HOSTS}
                conns = ", ".join(f"{h} {n:g}" for h, n in conns.items() if n)
                # When each connection was opened: the median of the n-th SYN over the launches that made n.
                opened = [median([s["syns"][i] for s in samples if len(s["syns"]) > i])
                          for i in range(max(len(s["syns"]) for s in samples))]
                print(f"| {SERVERS[server][0]} | {racer} | {kind} | {cells} | {conns} |"
                      f" {', '.join(f'{t:.0f}' for t in opened)} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--servers", default="h2,cdn,h1")
    parser.add_argument("--rtt", type=float, default=60.0, help="the link's round trip, ms")
    parser.add_argument("--shell", action="append", help="LABEL=PATH: a build of the shell to compare (repeatable)")
    parser.add_argument("--variant", action="append", help="LABEL:VAR=VALUE,...: the first shell with extra environment")
    parser.add_argument("--keep", action="store_true", help="keep the work folder (logs, capture)")
    parser.add_argument("--dns", action="store_true",
                        help="names from a DNS server a round trip away through a caching resolver, not /etc/hosts")
    parser.add_argument("--inside", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.inside:
        return inside(args)
    if os.geteuid() != 0:
        raise SystemExit("needs root: network and mount namespaces")
    tools = [("vde_switch", "vde-switch"), ("wirefilter", "vde-wirefilter"), ("nginx", "nginx-light"),
             ("certutil", "libnss3-tools"), ("tcpdump", "tcpdump"), ("openssl", "openssl"),
             ("chromium", "chromium"), ("Xvfb", "xvfb")] + ([("dnsmasq", "dnsmasq-base")] if args.dns else [])
    for tool, package in tools:
        if shutil.which(tool) is None and not os.path.exists(f"/usr/sbin/{tool}"):
            raise SystemExit(f"{tool} is missing (Debian package {package}): run scripts/setup")
    work = tempfile.mkdtemp(prefix="talvenor-network-")
    os.chmod(work, 0o755)  # nginx's workers read the site as an unprivileged user
    os.makedirs(os.path.join(work, "tmp"))
    network = None
    try:
        make_certificates(work)
        write_site(os.path.join(work, "site"))
        with open(os.path.join(work, "nginx.conf"), "w") as f:
            f.write(nginx_config(work))
        open(os.path.join(work, "access.log"), "w").close()
        network = Network(work, args.rtt)
        network.in_server(["nginx", "-c", os.path.join(work, "nginx.conf"), "-g", "daemon off;"],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        capture = open(os.path.join(work, "capture.txt"), "w")
        network.in_server(["tcpdump", "-i", f"{PREFIX}s0", "-n", "-tt", "-l", "-U", CAPTURE_FILTER],
                          stdout=capture, stderr=subprocess.DEVNULL)
        time.sleep(1.0)  # nginx listening, tcpdump capturing
        rtt = network.round_trip()
        print(f"link up: round trip {rtt:.1f} ms", flush=True)
        if args.dns:
            records = [f"--host-record={host},{ip}" for host, ip in HOSTS.items()]
            network.in_server(["dnsmasq", "--keep-in-foreground", "--no-resolv", "--no-hosts", "--pid-file=",
                               "--bind-interfaces", f"--listen-address={NAME_SERVER}", "--local-ttl=300",
                               # a name without an IPv6 address answered "no data", as a zone's server does
                               "--auth-zone=test", f"--auth-server=ns.test,{NAME_SERVER}", "--auth-ttl=300", *records],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        argv = [sys.executable, os.path.abspath(__file__), "--inside", work, "--rounds", str(args.rounds),
                "--servers", args.servers] + (["--dns"] if args.dns else [])
        for spec in args.shell or []:
            argv += ["--shell", spec]
        for spec in args.variant or []:
            argv += ["--variant", spec]
        subprocess.run(["ip", "netns", "exec", network.c, "unshare", "--mount", "--propagation", "private", *argv],
                       check=True)
        with open(os.path.join(work, "results.json")) as f:
            saved = json.load(f)
        results = {tuple(k.split("|")): v for k, v in saved["results"].items()}
        racers = ["chromium --app"] + [label for label, _, _ in startup.shell_commands(args, "")]
        summarise(results, racers, [s for s in args.servers.split(",") if s], rtt, saved["load"])
    finally:
        if network:
            network.close()
        if args.keep:
            print(f"work folder kept: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
