"""When the page cannot go on, on Linux: a web process that ended is started again with the page's data
intact, a crash loop (two ends within 30 s) ends on the shell's stopped-game page whose button reloads
the game, a web process the program ends itself is no crash and loads nothing again, a load that failed
is tried again by itself until the server answers and as soon as the network is back, with a pause that
starts again at 2 s once a page has loaded, a certificate that is not trusted is shown, never accepted
and never tried again by itself, and an ended network process is replaced by the engine without the
page noticing."""

import ctypes
import os
import signal
import socket
import ssl
import subprocess
import threading
import time
import unittest

from e2e_support import DisplayTestCase, FixtureServer, Screenshot, colour, geometry, near, wait_until

GAME_BACKGROUND = "#2a6f4e"

# Counts its visits in local storage, reports each load with the count it found, and reports a tick
# every 300 ms (a request that needs the engine's network process).
GAME_PAGE = f"""<!doctype html>
<html lang="en">
  <head><meta charset="utf-8"><title>fixture game</title></head>
  <body style="margin:0;background:{GAME_BACKGROUND}">
    <script>
      const visits = Number(localStorage.getItem("visits") || "0");
      localStorage.setItem("visits", String(visits + 1));
      fetch("/report/loaded?visits=" + visits);
      setInterval(() => fetch("/report/tick"), 300);
    </script>
  </body>
</html>
""".encode()

PAGES = {"/play/": ("text/html; charset=utf-8", GAME_PAGE, [])}

# Reports each load, and closes itself (window.close()) once the test serves /go.
CLOSING_PAGE = f"""<!doctype html>
<html lang="en">
  <head><meta charset="utf-8"><title>fixture game</title></head>
  <body style="margin:0;background:{GAME_BACKGROUND}">
    <script>
      fetch("/report/loaded");
      const poll = setInterval(() => fetch("/go").then((r) => {{
        if (r.ok) {{ clearInterval(poll); window.close(); }}
      }}), 200);
    </script>
  </body>
</html>
""".encode()


def kill(pids):
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class RecoveryTestCase(DisplayTestCase):
    def setUp(self):
        super().setUp()
        # What an earlier test's pages reported is not this test's.
        self.drain()

    def drain(self, server=None):
        server = server or self.server
        while not server.reports.empty():
            server.reports.get_nowait()

    def centre(self, window, name):
        """The colour in the middle of the window now."""
        x, y, width, height = geometry(self.xvfb, window)
        return Screenshot(self.xvfb, self.artifact(name)).pixel(x + width // 2, y + height // 2)

    def wait_for_a_page_of_the_shell(self, window, name):
        """Waits until the window shows neither the game nor an empty page (white, or black before the
        first frame): the shell's own page."""
        others = [near(colour(GAME_BACKGROUND)), near((255, 255, 255)), near((0, 0, 0))]
        shown = wait_until(lambda: not any(other(pixel := self.centre(window, name)) for other in others), 20,
                           interval=0.5)
        self.assertTrue(shown, f"the window still shows the game or an empty page: see {self.artifact(name)}")

    def new_web_process(self, shell, old):
        found = wait_until(lambda: [pid for pid in shell.engine_processes("WebKitWebProcess") if pid not in old], 20)
        self.assertTrue(found, "the engine started no new web process")
        return found


class EndedProcessTest(RecoveryTestCase):
    pages = PAGES

    def test_ended_processes_are_replaced_and_a_crash_loop_stops_on_the_shells_page(self):
        shell = self.start(self.server.origin + "/play/")
        window = shell.find_window()
        loaded, _ = self.server.report("loaded", timeout=30)
        self.assertEqual(loaded["visits"], "0")

        # The web process: the page is loaded again, and finds what it stored.
        first = shell.engine_processes("WebKitWebProcess")
        self.assertTrue(first, "no web process under the program")
        kill(first)
        loaded, _ = self.server.report("loaded", timeout=20)
        self.assertEqual(loaded["visits"], "1", "the page's storage after its process was started again")

        # Ending again at once: no more loads of the game, the shell's own page instead; its web
        # process ending once more shows that page again.
        second = self.new_web_process(shell, first)
        loads = self.server.requests.count("/play/")
        kill(second)
        self.wait_for_a_page_of_the_shell(window, "recovery-stopped-game.png")
        third = self.new_web_process(shell, first + second)
        kill(third)
        self.new_web_process(shell, first + second + third)
        self.wait_for_a_page_of_the_shell(window, "recovery-stopped-game-again.png")
        self.assertEqual(self.server.requests.count("/play/"), loads, "the game was loaded again by itself")

        # Its button, which has the focus, loads the game again.
        self.drain()
        self.xvfb.run("xdotool", "windowfocus", "--sync", str(window))
        self.xvfb.run("xdotool", "key", "--window", str(window), "Return")
        loaded, _ = self.server.report("loaded", timeout=20)
        self.assertEqual(loaded["visits"], "2")

        # The network process (last: what it holds in memory of the page's storage goes with it): the
        # engine starts a new one, and the page goes on without a new load.
        loads = self.server.requests.count("/play/")
        network = shell.engine_processes("WebKitNetworkProcess")
        self.assertTrue(network, "no network process under the program")
        kill(network)
        self.drain()
        self.server.report("tick", timeout=20)
        self.assertEqual(self.server.requests.count("/play/"), loads, "the page was loaded again")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)

    def test_a_second_end_ten_seconds_after_the_first_stops_on_the_shells_page(self):
        shell = self.start(self.server.origin + "/play/")
        window = shell.find_window()
        self.assertEqual(self.server.report("loaded", timeout=30)[0]["visits"], "0")
        first = shell.engine_processes("WebKitWebProcess")
        self.assertTrue(first, "no web process under the program")
        kill(first)
        ended = time.monotonic()
        self.assertEqual(self.server.report("loaded", timeout=20)[0]["visits"], "1")
        second = self.new_web_process(shell, first)
        # Well inside the 30 s after the first end, and far from the moment of it.
        time.sleep(max(0.0, 10 - (time.monotonic() - ended)))
        loads = self.server.requests.count("/play/")
        kill(second)
        self.wait_for_a_page_of_the_shell(window, "recovery-stopped-game-10-s-later.png")
        self.assertEqual(self.server.requests.count("/play/"), loads, "the game was loaded again by itself")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)


def watch_web_processes(shell, until, timeout):
    """The web processes that appear under the program while waiting for `until` (checked between
    looks, every 20 ms): a reload after an end starts one."""
    before = set(shell.engine_processes("WebKitWebProcess"))
    started = set()
    deadline = time.monotonic() + timeout
    while not until():
        if time.monotonic() > deadline:
            raise AssertionError(f"still waiting after {timeout} s; web processes started meanwhile: {started}")
        started |= set(shell.engine_processes("WebKitWebProcess")) - before
        time.sleep(0.02)
    return started


class DeliberateEndTest(RecoveryTestCase):
    """The web process of a page that the program lets go ends on purpose: that is no crash, and the
    game is neither loaded again nor given a new web process."""

    pages = {"/closing/": ("text/html; charset=utf-8", CLOSING_PAGE, [])}

    def end_by_the_close_button(self, shell, window, web):
        shell.close_window(window)
        started = watch_web_processes(shell, lambda: shell.process.poll() is not None, 30)
        self.assertEqual(shell.process.returncode, 0)
        return started

    def end_by_the_page(self, shell, window, web):
        self.server.pages["/go"] = ("text/plain", b"go", [])
        self.addCleanup(self.server.pages.pop, "/go", None)
        started = watch_web_processes(shell, lambda: not set(web) & set(shell.engine_processes("WebKitWebProcess")), 30)
        # A reload follows an end at once: a few seconds more show it.
        ended = time.monotonic()
        started |= watch_web_processes(shell, lambda: time.monotonic() > ended + 3, 10)
        self.assertIsNone(shell.process.poll(), "the program ended with the page")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)
        return started

    ENDS = [
        ("the window's close button", end_by_the_close_button),
        ("window.close() in the page", end_by_the_page),
    ]

    def test_a_web_process_the_program_ends_loads_nothing_again(self):
        for number, (what, end) in enumerate(self.ENDS):
            with self.subTest(what):
                shell = self.start(self.server.origin + "/closing/", home=os.path.join(self.home, f"run-{number}"))
                window = shell.find_window()
                self.drain()
                self.server.report("loaded", timeout=30)
                web = shell.engine_processes("WebKitWebProcess")
                self.assertTrue(web, "no web process under the program")
                loads = self.server.requests.count("/closing/")
                started = end(self, shell, window, web)
                self.assertEqual(self.server.requests.count("/closing/"), loads, "the game was loaded again")
                self.assertEqual(started, set(), "a web process was started after the end")


class FlakyServer(FixtureServer):
    """The fixture server, which can be down: then it reads each request and closes the connection
    without an answer, a load that fails. It notes when each load of the game page came."""

    def __init__(self, pages):
        super().__init__(pages)
        self.answering = False
        self.loads = []  # (monotonic time, answered) of each request for the game page
        fixture, served = self, self.server.RequestHandlerClass

        class Handler(served):
            def handle_one_request(self):
                self.raw_requestline = self.rfile.readline(65537)
                if not self.raw_requestline or not self.parse_request():
                    self.close_connection = True
                    return
                if self.path == "/play/":
                    fixture.loads.append((time.monotonic(), fixture.answering))
                if not fixture.answering:
                    self.close_connection = True
                    return
                self.do_GET()
                self.wfile.flush()

        self.server.RequestHandlerClass = Handler

    def failed_loads(self):
        return [at for at, answered in self.loads if not answered]


class FailedLoadTest(RecoveryTestCase):
    pages = PAGES

    def test_the_pause_between_tries_starts_again_at_two_seconds_once_the_game_loaded(self):
        server = FlakyServer(PAGES)
        self.addCleanup(server.stop)
        shell = self.start(server.origin + "/play/")
        window = shell.find_window()
        # The load, and its tries 2 and 4 s apart, fail: the next pause would be 8 s.
        self.assertTrue(wait_until(lambda: len(server.failed_loads()) >= 3, 30), f"loads: {server.loads}")
        first, second, third = server.failed_loads()[:3]
        self.assertLess(third - second, 6, "the pause grew by more than twice")
        self.assertGreater(third - second, second - first + 1, "the pause did not grow")
        server.answering = True
        self.assertEqual(server.report("loaded", timeout=20)[0]["visits"], "0")
        # The page fails again: F5 while the server is down.
        server.answering = False
        self.xvfb.run("xdotool", "windowfocus", "--sync", str(window))
        failed = len(server.failed_loads())
        self.xvfb.run("xdotool", "key", "--window", str(window), "F5")
        self.assertTrue(wait_until(lambda: len(server.failed_loads()) > failed, 15), "F5 did not load the game")
        self.wait_for_a_page_of_the_shell(window, "recovery-failed-again.png")
        retried = wait_until(lambda: len(server.failed_loads()) > failed + 1, 10)
        pause = server.failed_loads()[failed + 1] - server.failed_loads()[failed] if retried else None
        self.assertIsNotNone(pause, f"no try within 10 s of the new failure; loads: {server.loads}")
        # Timers of whole seconds may fire up to a second late.
        self.assertGreaterEqual(pause, 1.8)
        self.assertLess(pause, 3.5, "the pause of the earlier failures went on")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)

    def test_a_failed_load_shows_the_shells_page_and_loads_by_itself_once_the_server_answers(self):
        port = free_port()
        shell = self.start(f"http://127.0.0.1:{port}/play/")
        window = shell.find_window()
        self.wait_for_a_page_of_the_shell(window, "recovery-failed-load.png")
        # Long enough for a try or two to fail as well.
        time.sleep(3)
        server = FixtureServer(PAGES, port=port)
        self.addCleanup(server.stop)
        loaded, _ = server.report("loaded", timeout=30)
        self.assertEqual(loaded["visits"], "0")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)


def in_network_of(pid, make):
    """Runs `make` on a thread that has joined the network namespace of process `pid`: what it opens
    (a listening socket) belongs to that network."""
    made, failure = [], []

    def run():
        libc = ctypes.CDLL(None, use_errno=True)
        with open(f"/proc/{pid}/ns/net") as namespace:
            if libc.setns(namespace.fileno(), 0x40000000) != 0:  # CLONE_NEWNET
                failure.append(OSError(ctypes.get_errno(), "setns"))
                return
        try:
            made.append(make())
        except Exception as error:  # handed to the test below
            failure.append(error)

    thread = threading.Thread(target=run)
    thread.start()
    thread.join()
    if failure:
        raise failure[0]
    return made[0]


class NetworkBackTest(RecoveryTestCase):
    """The program in a network of its own (unshare --net) whose only interface, loopback, is down."""

    def test_a_failed_load_is_tried_again_as_soon_as_the_network_comes_back(self):
        port = free_port()
        shell = self.start(f"http://127.0.0.1:{port}/play/", program="unshare",
                           args=("--net", "--", os.environ["TALVENOR_DESKTOP"]))
        window = shell.find_window()
        self.wait_for_a_page_of_the_shell(window, "recovery-network-down.png")
        # The tries 2, 6 and 14 s after the first fail too, and the next waits 16 s more. The network
        # comes back in that pause, and the load follows at once instead of at its end.
        time.sleep(17)
        network = f"--net=/proc/{shell.process.pid}/ns/net"
        for command in (["ip", "link", "set", "lo", "up"], ["ip", "route", "add", "default", "dev", "lo"]):
            subprocess.run(["nsenter", network, *command], check=True, capture_output=True)
        back = time.monotonic()
        server = in_network_of(shell.process.pid, lambda: FixtureServer(PAGES, port=port))
        self.addCleanup(server.stop)
        loaded, _ = server.report("loaded", timeout=8)
        self.assertEqual(loaded["visits"], "0")
        self.assertLess(time.monotonic() - back, 8)
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)


TLS_HANDSHAKE_RECORD = b"\x16"  # the content type of the record that carries a ClientHello (RFC 8446)


class UntrustedServer:
    """An https server on 127.0.0.1 with a self-signed certificate: it counts the connections that came,
    the TLS handshakes begun on them (a ClientHello), and the requests that got through the handshake
    (none, while the certificate is not accepted)."""

    # The engine may begin two handshakes for one load a moment apart (it does for the first load, on
    # two connections); the tries of a failed load are seconds apart.
    SAME_TRY_S = 1

    def __init__(self, folder):
        self.key, self.certificate = os.path.join(folder, "key.pem"), os.path.join(folder, "certificate.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                        "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", self.key,
                        "-out", self.certificate], check=True, capture_output=True)
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(self.certificate, self.key)
        self.socket = socket.create_server(("127.0.0.1", 0))
        self.port = self.socket.getsockname()[1]
        self.connections = 0
        self.handshakes = []  # when each began
        self.requests = []
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            self.connections += 1
            try:
                connection.settimeout(5)
                if connection.recv(1, socket.MSG_PEEK) == TLS_HANDSHAKE_RECORD:
                    self.handshakes.append(time.monotonic())
                with self.context.wrap_socket(connection, server_side=True) as secure:
                    secure.settimeout(5)
                    self.requests.append(secure.recv(4096).split(b"\r\n", 1)[0])
            except (OSError, ssl.SSLError):
                pass

    def tries(self):
        """The loads that were tried: the handshakes, taken together where they came within SAME_TRY_S."""
        times = list(self.handshakes)
        return sum(1 for i, at in enumerate(times) if i == 0 or at - times[i - 1] > self.SAME_TRY_S)

    def stop(self):
        self.socket.close()


class UntrustedCertificateTest(RecoveryTestCase):
    def test_an_untrusted_certificate_is_shown_and_never_accepted(self):
        server = UntrustedServer(self.home)
        self.addCleanup(server.stop)
        shell = self.start(f"https://127.0.0.1:{server.port}/play/")
        window = shell.find_window()
        self.wait_for_a_page_of_the_shell(window, "recovery-untrusted-certificate.png")
        self.assertGreater(server.connections, 0, "the engine never connected")
        # Nothing tries again by itself: a failed load's first tries come 2 and 6 s after it.
        time.sleep(7)
        self.assertEqual(server.tries(), 1, f"tries without a key press; handshakes at {server.handshakes}")
        # F5 tries once more, and meets the same check.
        self.xvfb.run("xdotool", "windowfocus", "--sync", str(window))
        self.xvfb.run("xdotool", "key", "--window", str(window), "F5")
        self.assertTrue(wait_until(lambda: server.tries() > 1, 15), "F5 did not try again")
        time.sleep(3)
        self.assertEqual(server.tries(), 2, f"tries after one F5; handshakes at {server.handshakes}")
        self.assertEqual(server.requests, [], "a request got through the untrusted certificate")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)


if __name__ == "__main__":
    unittest.main()
