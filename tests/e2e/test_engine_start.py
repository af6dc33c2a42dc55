"""What the program sets up for the web engine's helper processes as it starts: the network process's
TLS set-up begun before the page asks for anything, in that process alone; the game's host looked up by
the program itself before the engine's network process asks, unless a proxy takes the request; and, on
a machine without a session bus, the program's own bus, whose address is good before its daemon runs
and which holds the game up neither when the daemon is slow nor when it never starts.

DESIGN: the pages are plain HTTP, so that nothing of the page itself makes the network process load
GIO's TLS backend; a stand-in `dbus-daemon` first on PATH wraps the real one (slow to start) or never
takes the socket at all. For the lookup the program runs in a mount namespace of its own whose
/etc/resolv.conf names a DNS server of the test's on a loopback address; the server answers after a
moment, long enough to tell from the querying socket which process asked (root only).
"""

import glob
import os
import random
import shutil
import socket
import struct
import threading
import signal
import stat
import subprocess
import tempfile
import time
import unittest

from e2e_support import DisplayTestCase, ProxyRecorder, environment, setting, wait_until

PAGE = b"""<!doctype html><meta charset="utf-8"><title>game</title>
<script>addEventListener("load", () => fetch("/report/loaded"));</script>"""

TLS_MODULE = "libtls-warm-up.so"
TLS_BACKEND = "libgiognutls.so"


def mapped_files(pid):
    """The paths of the files `pid` maps."""
    with open(f"/proc/{pid}/maps") as f:
        return {line.split(None, 5)[5].strip() for line in f if len(line.split(None, 5)) == 6}


def close(test, shell):
    """Ends the program as a desktop's close or a service manager's stop does; it exits with 0."""
    shell.process.send_signal(signal.SIGTERM)
    test.assertEqual(shell.wait(timeout=20), 0)


def bus_call(address, method, *arguments):
    """The reply of the bus daemon at `address` to `method`, as dbus-send prints it."""
    done = subprocess.run(["dbus-send", "--bus=" + address, "--print-reply", "--dest=org.freedesktop.DBus",
                           "/org/freedesktop/DBus", "org.freedesktop.DBus." + method, *arguments],
                          capture_output=True, text=True, timeout=10)
    if done.returncode != 0:
        raise AssertionError(f"{method} on {address}: {done.stderr.strip()}")
    return done.stdout


def maps_a(pid, name):
    return any(os.path.basename(path) == name for path in mapped_files(pid))


class EngineStartTest(DisplayTestCase):
    pages = {"/game/": ("text/html; charset=utf-8", PAGE, [])}

    def helpers(self, shell):
        """(network process, web process) of the program's run, once both are there."""
        found = wait_until(lambda: (shell.engine_processes("WebKitNetworkProcess") or [None])[0] and
                           (shell.engine_processes("WebKitWebProcess") or [None])[0], 30)
        self.assertTrue(found, "the engine's helper processes did not start")
        return shell.engine_processes("WebKitNetworkProcess")[0], shell.engine_processes("WebKitWebProcess")[0]

    def test_the_network_process_alone_sets_tls_up_before_the_page_asks(self):
        program_folder = os.path.dirname(os.path.realpath(setting("TALVENOR_DESKTOP_PROGRAM")))
        ours = os.path.join(program_folder, "network-process")
        users = tempfile.mkdtemp(prefix="gio-modules-", dir=self.home)
        # (the user's GIO_EXTRA_MODULES, what the network process is given, what the web process is given)
        for given, network, web in ((None, ours, None), (users, ours + ":" + users, users)):
            with self.subTest(user_modules=given):
                shell = self.start(self.server.origin + "/game/", extra_env={"GIO_EXTRA_MODULES": given})
                try:
                    self.server.report("loaded", timeout=30)
                    network_pid, web_pid = self.helpers(shell)
                    # The page is plain HTTP: only the module can have loaded the TLS backend there.
                    self.assertTrue(maps_a(network_pid, TLS_MODULE), "the network process has not the module")
                    self.assertTrue(maps_a(network_pid, TLS_BACKEND), "the network process has no TLS backend")
                    self.assertEqual(environment(network_pid).get("GIO_EXTRA_MODULES"), network)
                    self.assertFalse(maps_a(web_pid, TLS_MODULE), "the web process loaded the module")
                    self.assertEqual(environment(web_pid).get("GIO_EXTRA_MODULES"), web)
                    close(self, shell)
                    self.assertEqual(shell.stderr().strip(), b"")
                finally:
                    shell.stop()

    def stand_in_daemon(self, script):
        """A folder holding a `dbus-daemon` that runs `script` (sh), for the front of PATH."""
        folder = tempfile.mkdtemp(prefix="bus-stand-in-", dir=self.home)
        path = os.path.join(folder, "dbus-daemon")
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + script + "\n")
        os.chmod(path, stat.S_IRWXU)
        return folder

    def no_desktop_bus(self):
        if shutil.which("dbus-launch"):
            self.skipTest("dbus-launch is installed: D-Bus clients start the session bus themselves here")

    def test_a_slow_bus_answers_whoever_came_before_it_ran(self):
        self.no_desktop_bus()
        # The daemon takes its socket only when the test lets it.
        real = os.path.realpath(shutil.which("dbus-daemon"))
        go = os.path.join(self.home, "let-the-bus-run")
        folder = self.stand_in_daemon(f'while [ ! -e "{go}" ]; do sleep 0.05; done\nexec "{real}" "$@"')
        shell = self.start(self.server.origin + "/game/",
                           extra_env={"PATH": folder + os.pathsep + os.environ["PATH"]})
        network_pid = wait_until(lambda: (shell.engine_processes("WebKitNetworkProcess") or [None])[0], 20)
        self.assertTrue(network_pid, "the engine's network process did not start")
        address = environment(network_pid).get("DBUS_SESSION_BUS_ADDRESS", "")
        self.assertTrue(address.startswith("unix:path="), f"the network process was given no bus: {address!r}")
        # A client of the address before the daemon runs waits for it and is answered.
        client = subprocess.Popen(["dbus-send", "--bus=" + address, "--print-reply", "--dest=org.freedesktop.DBus",
                                   "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        time.sleep(0.5)
        self.assertIsNone(client.poll(), "the client did not wait for the daemon")
        open(go, "w").close()
        output, errors = client.communicate(timeout=10)
        self.assertIn('string "org.freedesktop.DBus"', output, errors)
        self.server.report("loaded", timeout=30)
        _, web_pid = self.helpers(shell)
        self.assertEqual(environment(web_pid).get("DBUS_SESSION_BUS_ADDRESS"), address)
        close(self, shell)
        self.assertFalse(os.path.exists(os.path.dirname(address[len("unix:path="):])),
                         "the bus's folder was left behind")

    def test_a_bus_that_never_runs_holds_nothing_up(self):
        self.no_desktop_bus()
        for name, script in (("never takes the socket", "exec sleep 120"), ("fails at once", "exit 1")):
            with self.subTest(daemon=name):
                # The stand-in leaves its process id (which exec keeps) beside itself.
                folder = self.stand_in_daemon('echo $$ > "$(dirname "$0")/pid"\n' + script)
                shell = self.start(self.server.origin + "/game/",
                                   extra_env={"PATH": folder + os.pathsep + os.environ["PATH"]})
                try:
                    self.server.report("loaded", timeout=30)
                    network_pid, _ = self.helpers(shell)
                    address = environment(network_pid).get("DBUS_SESSION_BUS_ADDRESS", "")
                    self.assertTrue(address.startswith("unix:path="), f"no address of the program's own: {address!r}")
                    # Given up within seconds: a client is refused at once instead of waiting for good.
                    with self.assertRaisesRegex(AssertionError, "Connection refused|No such file"):
                        bus_call(address, "ListNames")
                    close(self, shell)
                finally:
                    shell.stop()
                with open(os.path.join(folder, "pid")) as f:
                    stand_in = int(f.read())
                self.assertFalse(os.path.exists(f"/proc/{stand_in}"), "the daemon that never ran was left behind")
                self.assertFalse(os.path.exists(os.path.dirname(address[len("unix:path="):])),
                                 "the bus's folder was left behind")

class DnsServer:
    """A DNS server on a loopback address of its own that knows one name (A: 127.0.0.1, AAAA: none) and
    answers after ANSWER_DELAY; each query is kept as (monotonic time, name, the pid that asked)."""

    ANSWER_DELAY = 0.4

    def __init__(self, name):
        self.name = name.lower()
        self.address = f"127.53.{random.randrange(1, 255)}.{random.randrange(1, 255)}"
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind((self.address, 53))
        self.queries = []
        self.lock = threading.Lock()
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                packet, peer = self.socket.recvfrom(4096)
            except OSError:
                return
            name, qtype, end = self._question(packet)
            # The asking socket stays open until the answer comes: its owner is found meanwhile.
            with self.lock:
                self.queries.append((time.monotonic(), name, socket_owner(peer[1])))
            threading.Timer(self.ANSWER_DELAY, self._answer, (packet, peer, name, qtype, end)).start()

    @staticmethod
    def _question(packet):
        labels, at = [], 12
        while packet[at]:
            labels.append(packet[at + 1:at + 1 + packet[at]].decode("ascii", "replace"))
            at += 1 + packet[at]
        qtype = struct.unpack_from(">H", packet, at + 1)[0]
        return ".".join(labels).lower(), qtype, at + 5

    def _answer(self, packet, peer, name, qtype, end):
        known = name == self.name
        flags = 0x8180 if known else 0x8183  # a response, recursion available; NXDOMAIN for others
        records = b""
        if known and qtype == 1:
            records = b"\xc0\x0c" + struct.pack(">HHIH", 1, 1, 60, 4) + socket.inet_aton("127.0.0.1")
        header = packet[:2] + struct.pack(">HHHHH", flags, 1, 1 if records else 0, 0, 0)
        try:
            self.socket.sendto(header + packet[12:end] + records, peer)
        except OSError:
            pass

    def askers(self):
        with self.lock:
            return [(at, pid) for at, name, pid in self.queries if name == self.name]

    def stop(self):
        self.socket.close()


def socket_owner(port):
    """The pid of the process holding the UDP socket bound to local `port`, or None."""
    inode = None
    for table in ("/proc/net/udp", "/proc/net/udp6"):
        try:
            with open(table) as f:
                for line in f.readlines()[1:]:
                    fields = line.split()
                    if int(fields[1].rsplit(":", 1)[1], 16) == port:
                        inode = fields[9]
        except OSError:
            continue
    if inode is None:
        return None
    target = f"socket:[{inode}]"
    for fd_folder in glob.glob("/proc/[0-9]*/fd"):
        try:
            for fd in os.listdir(fd_folder):
                if os.readlink(os.path.join(fd_folder, fd)) == target:
                    return int(fd_folder.split("/")[2])
        except OSError:
            continue
    return None


class EarlyLookupTest(DisplayTestCase):
    pages = {"/game/": ("text/html; charset=utf-8", PAGE, [])}
    host = "game.lookup.talvenor-e2e.test"

    def setUp(self):
        super().setUp()
        if os.geteuid() != 0 or not shutil.which("unshare"):
            self.skipTest("needs root and unshare: the program gets a resolver of the test's in a mount namespace")
        self.dns = DnsServer(self.host)
        self.addCleanup(self.dns.stop)
        self.resolv = os.path.join(self.home, "resolv.conf")
        with open(self.resolv, "w") as f:
            f.write(f"nameserver {self.dns.address}\noptions attempts:1 timeout:5\n")

    def start_resolving(self, extra_env=None):
        """The program in a mount namespace where /etc/resolv.conf names the test's server (the same
        process: unshare and sh exec the next program)."""
        script = 'mount --bind "$0" /etc/resolv.conf && exec "$@"'
        return self.start(f"http://{self.host}:{self.server.port}/game/", extra_env=extra_env, program="unshare",
                          args=("--mount", "--propagation", "private", "sh", "-c", script, self.resolv,
                                setting("TALVENOR_DESKTOP")))

    def test_the_program_asks_for_the_game_host_before_the_engine_does(self):
        shell = self.start_resolving()
        try:
            self.server.report("loaded", timeout=30)
            network = shell.engine_processes("WebKitNetworkProcess")
            askers = self.dns.askers()
            first_of_program = min((at for at, pid in askers if pid == shell.process.pid), default=None)
            first_of_engine = min((at for at, pid in askers if pid in network), default=None)
            self.assertIsNotNone(first_of_program, f"the program did not ask for {self.host}: {askers}")
            self.assertIsNotNone(first_of_engine, f"the engine's network process did not ask: {askers}")
            self.assertLess(first_of_program, first_of_engine)
            close(self, shell)
        finally:
            shell.stop()

    def test_no_lookup_of_the_programs_own_when_a_proxy_takes_the_request(self):
        proxy = ProxyRecorder()
        self.addCleanup(proxy.stop)
        shell = self.start_resolving(extra_env=proxy.environment)
        try:
            # The engine has set out for the game through the proxy: the program is past its start.
            self.assertIn(self.host, proxy.first_request(timeout=30))
            time.sleep(2 * DnsServer.ANSWER_DELAY)
            self.assertEqual([pid for _, pid in self.dns.askers() if pid == shell.process.pid], [],
                             "the program looked up a name that goes through the proxy")
            close(self, shell)
        finally:
            shell.stop()


if __name__ == "__main__":
    unittest.main()
