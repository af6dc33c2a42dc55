"""Runs the Windows build of the shell under Wine for the tests: a private Xvfb display, a private
WINEPREFIX, the stand-in WebView2 runtime and its call log, and closing the window as a user would.

Configuration comes from the environment that ctest sets (see CMakeLists.txt):
  TALVENOR_WINDOWS_EXE          the talvenor-desktop.exe to run
  TALVENOR_FAKE_WEBVIEW2_FOLDER the stand-in runtime folder (holds EBWebView/x64/EmbeddedBrowserWebView.dll)
  TALVENOR_WINE_PREFIX          the prefix prepared by prepare_prefixes.py
  TALVENOR_WINE_LAUNCHER        launch_with_env.exe, which starts the .exe with a value Unix cannot pass
"""

import ctypes
import ctypes.util
import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

# Wine's loader is started directly: the Debian `wine` wrapper prints its own advice on stderr.
WINE64_CANDIDATES = ["wine64", "/usr/lib/wine/wine64", "/usr/lib/x86_64-linux-gnu/wine/wine64"]
WINESERVER_CANDIDATES = ["wineserver", "/usr/lib/wine/wineserver64", "/usr/lib/wine/wineserver",
                         "/usr/lib/x86_64-linux-gnu/wine/wineserver"]

# Large enough for the window at 150 % scaling and its frame.
SCREEN = "2560x1600x24"

# Wine's own diagnostics, which can appear on the program's standard error even with WINEDEBUG=-all.
WINE_NOISE = [re.compile(p) for p in (
    r"^([0-9a-f]{4}:)?(fixme|err|warn|trace)(:|\b)",
    r"^wine: ",
    r"^Wine ",
)]

WINDOW_TITLE = "Talvenor"


def read_call_log(path):
    """The entries of the stand-in runtime's call log at `path`, one JSON object a line. The stand-in
    may be writing a line while the log is read: the part of it already there (cut anywhere, within a
    UTF-8 sequence too) is left until its newline has been written."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return []
    *complete, _ = data.split(b"\n")
    return [json.loads(line.decode("utf-8")) for line in complete]


class SetupError(Exception):
    """A tool or an input the tests need is missing: the test fails with this message."""


def find_tool(candidates, purpose, package):
    for candidate in candidates:
        found = shutil.which(candidate) if os.sep not in candidate else (
            candidate if os.access(candidate, os.X_OK) else None)
        if found:
            return found
    raise SetupError(f"{purpose} not found (tried {', '.join(candidates)}); install the Debian package "
                     f"'{package}' (scripts/setup does)")


def required_path(variable, what):
    value = os.environ.get(variable)
    if not value:
        raise SetupError(f"{variable} is not set: run the Wine tests through ctest in the Linux build")
    if not os.path.exists(value):
        raise SetupError(f"{what} not found at {value}: build the Windows preset first "
                         f"(cmake --preset windows && cmake --build --preset windows)")
    return value


def windows_path(unix_path):
    """The path as the Windows program sees it: Wine maps drive Z: to the Unix root. A path that is
    a Windows path already is returned as it is."""
    if re.match(r"^[A-Za-z]:\\", unix_path):
        return unix_path
    return "Z:" + os.path.abspath(unix_path).replace("/", "\\")


def wine_environment(prefix, display):
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("WEBVIEW2_", "TALVENOR_GAME_URL", "WINE"))}
    env.update({
        "WINEPREFIX": prefix,
        "WINEDEBUG": "-all",
        # No Mono or Gecko installer prompts, no desktop menu entries.
        "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
        "DISPLAY": display,
    })
    return env


class Xvfb:
    """A private X server on a display number it picks itself (-displayfd), so runs never collide."""

    def __init__(self):
        binary = find_tool(["Xvfb"], "Xvfb", "xvfb")
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            [binary, "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    self.stop()
                    raise SetupError("Xvfb exited before it reported its display number")
                number += chunk
        self.display = ":" + number.decode().strip()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class X11:
    """The few Xlib calls the tests need that xdotool does not offer (a WM_DELETE_WINDOW message)."""

    CLIENT_MESSAGE = 33

    class _ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    def __init__(self):
        name = ctypes.util.find_library("X11") or "libX11.so.6"
        try:
            self.lib = ctypes.CDLL(name)
        except OSError as error:
            raise SetupError(f"libX11 not found ({error}); install the Debian package 'libx11-6'")
        lib = self.lib
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XSendEvent.restype = ctypes.c_int
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    def send_delete_window(self, display, window):
        """What a window manager sends when the user clicks the close box (ICCCM WM_DELETE_WINDOW)."""
        connection = self.lib.XOpenDisplay(display.encode())
        if not connection:
            raise SetupError(f"cannot open X display {display}")
        try:
            event = self._ClientMessage()
            event.type = self.CLIENT_MESSAGE
            event.window = window
            event.message_type = self.lib.XInternAtom(connection, b"WM_PROTOCOLS", 0)
            event.format = 32
            event.data[0] = self.lib.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
            event.data[1] = 0  # CurrentTime
            padded = (ctypes.c_long * 24)()  # an XEvent is a union padded to 24 longs
            ctypes.memmove(padded, ctypes.byref(event), ctypes.sizeof(event))
            if not self.lib.XSendEvent(connection, window, 0, 0, padded):
                raise AssertionError("XSendEvent refused the WM_DELETE_WINDOW message")
            self.lib.XFlush(connection)
        finally:
            self.lib.XCloseDisplay(connection)


class Control:
    """The test's end of the stand-in runtime's control channel: a TCP server on 127.0.0.1 that the
    stand-in connects to when its web view is made. A command is "<id> <name> x<hex argument>..." (an
    argument given as bytes goes as it is, any other as its text in UTF-8);
    every answer is a JSON line carrying the command's id."""

    def __init__(self):
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(1)
        self.port = self.server.getsockname()[1]
        self.connection = None
        self.buffer = b""
        self.answers = {}
        self.next_id = 0

    def _connect(self, deadline):
        while self.connection is None:
            self.server.settimeout(max(0.05, deadline - time.monotonic()))
            try:
                self.connection, _ = self.server.accept()
            except socket.timeout:
                if time.monotonic() > deadline:
                    raise AssertionError("the stand-in runtime never connected to the control channel")

    def command(self, name, *arguments, timeout=30):
        """Sends a command and returns its answer (a dict)."""
        deadline = time.monotonic() + timeout
        self._connect(deadline)
        self.next_id += 1
        ident = f"c{self.next_id}"
        words = [ident, name] + ["x" + (a if isinstance(a, bytes) else str(a).encode("utf-8")).hex() for a in arguments]
        self.connection.sendall((" ".join(words) + "\n").encode())
        while ident not in self.answers:
            self.connection.settimeout(max(0.05, deadline - time.monotonic()))
            try:
                chunk = self.connection.recv(65536)
            except socket.timeout:
                chunk = None
            if chunk == b"":
                raise AssertionError(f"the control channel closed before the answer to {name}")
            if chunk:
                self.buffer += chunk
                *lines, self.buffer = self.buffer.split(b"\n")
                for line in lines:
                    answer = json.loads(line)
                    self.answers[answer.get("id")] = answer
            if ident not in self.answers and time.monotonic() > deadline:
                raise AssertionError(f"no answer to {name} after {timeout} s")
        return self.answers.pop(ident)

    def close(self):
        if self.connection is not None:
            self.connection.close()
        self.server.close()


class Run:
    """One start of the .exe: its process, its call log, its standard output and error, and (when asked
    for) the stand-in runtime's control channel."""

    def __init__(self, session, game_url, launcher=None, exe=None, extra_env=None, args=(), cwd=None,
                 control=False):
        self.session = session
        exe = exe or session.exe
        self.folder = tempfile.mkdtemp(prefix="run-", dir=session.work)
        self.log_path = os.path.join(self.folder, "webview2-calls.jsonl")
        self.stderr_path = os.path.join(self.folder, "stderr.txt")
        self.stdout_path = os.path.join(self.folder, "stdout.txt")
        env = dict(session.env)
        env["WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"] = windows_path(session.runtime_folder)
        env["TALVENOR_FAKE_WEBVIEW2_LOG"] = windows_path(self.log_path)
        if game_url is not None:
            env["TALVENOR_GAME_URL"] = game_url
        self.control = Control() if control else None
        if self.control:
            env["TALVENOR_FAKE_WEBVIEW2_CONTROL"] = str(self.control.port)
        # Extra values; None removes a variable (for example the runtime folder, to search the installed ones).
        for key, value in (extra_env or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        # Through a launcher (a program, or a program and its first arguments), the .exe is its child
        # and is named by its Windows path.
        launcher_command = [launcher] if isinstance(launcher, str) else list(launcher or [])
        command = [session.wine64, *launcher_command, windows_path(exe)] if launcher else [session.wine64, exe]
        command += list(args)
        self.through_launcher = bool(launcher)
        self.started = time.monotonic()
        with open(self.stderr_path, "wb") as stderr, open(self.stdout_path, "wb") as stdout:
            self.process = subprocess.Popen(command, cwd=cwd or self.folder, env=env,
                                            stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr)
        self.windows_seen = set()

    def command(self, name, *arguments, timeout=30):
        if not self.control:
            raise AssertionError("this run was started without the control channel")
        return self.control.command(name, *arguments, timeout=timeout)

    def output_bytes(self):
        """Everything the process wrote to standard output and standard error."""
        data = b""
        for path in (self.stdout_path, self.stderr_path):
            with open(path, "rb") as f:
                data += f.read()
        return data

    # Used as `with session.start(...) as run:` the process is ended however the block leaves.
    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    # --- the process -------------------------------------------------------------------------------

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"talvenor-desktop.exe still running after {timeout} s; "
                                 f"calls so far: {self.call_names()}")

    def stderr_lines(self):
        """The program's own lines on standard error, Wine's diagnostics left out."""
        with open(self.stderr_path, "rb") as f:
            text = f.read().decode("utf-8", errors="replace")
        return [line for line in text.splitlines() if not any(p.search(line) for p in WINE_NOISE)]

    # --- the stand-in runtime's log ----------------------------------------------------------------

    def log(self):
        return read_call_log(self.log_path)

    def calls(self, name):
        return [entry for entry in self.log() if entry.get("call") == name]

    def observations(self, name):
        return [entry for entry in self.log() if entry.get("observation") == name]

    def call_names(self):
        return [entry.get("call") or entry.get("callback") or entry.get("observation") for entry in self.log()]

    # --- X windows ---------------------------------------------------------------------------------

    def find_windows(self):
        found = self.session.xdotool("search", "--name", f"^{WINDOW_TITLE}$", check=False)
        windows = [int(line) for line in found.split()]
        self.windows_seen.update(windows)
        return windows

    def geometry(self, window):
        text = self.session.xdotool("getwindowgeometry", "--shell", str(window))
        values = dict(line.split("=", 1) for line in text.split())
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def wait_for(self, what, condition, timeout):
        """Polls `condition` until it returns something true; fails if the process ends first."""
        deadline = time.monotonic() + timeout
        while True:
            self.find_windows()
            result = condition()
            if result:
                return result
            if self.process.poll() is not None:
                raise AssertionError(f"talvenor-desktop.exe exited with {self.process.returncode} while waiting "
                                     f"for {what}; stderr: {self.stderr_lines()}; calls: {self.call_names()}")
            if time.monotonic() > deadline:
                raise AssertionError(f"no {what} after {timeout} s; calls: {self.call_names()}")
            time.sleep(0.05)

    def wait_until_shown(self, timeout):
        """Waits for the page's first navigation (ICoreWebView2.Navigate), then for the window titled
        Talvenor; gives the windows."""
        self.wait_for("ICoreWebView2.Navigate call", lambda: self.calls("ICoreWebView2.Navigate"), timeout)
        return self.wait_for("window titled Talvenor", self.find_windows, timeout)

    def bridge_token(self):
        """The per-run bridge token, read from the page runtime script, the first script the shell
        registers to run on every document (the stand-in answers the control command "scripts")."""
        registered = list(self.command("scripts")["registered"].values())
        if not registered:
            raise AssertionError("no script was registered to run on the page's documents")
        found = re.search(r'const token = "([0-9a-f]{64})";', registered[0])
        if not found:
            raise AssertionError('no bridge token (const token = "<64 hexadecimal digits>";) in the first '
                                 f"registered script, which begins: {registered[0][:200]!r}")
        return found.group(1)

    def watch_until_exit(self, timeout):
        """Waits for the process to end while noting every window titled Talvenor that appears."""
        deadline = time.monotonic() + timeout
        while self.process.poll() is None:
            self.find_windows()
            if time.monotonic() > deadline:
                raise AssertionError(f"talvenor-desktop.exe still running after {timeout} s; "
                                     f"calls: {self.call_names()}")
            time.sleep(0.02)
        return self.process.returncode

    def close_window(self, window):
        self.session.x11.send_delete_window(self.session.display.display, window)

    def stop(self):
        if self.control:
            self.control.close()
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
            # Killing the launcher leaves its child running; only the prefix's server can end that one.
            if self.through_launcher:
                self.session.end_wine_processes()


class WineSession:
    """Xvfb, the prefix's environment and the inputs, for the runs of one test program."""

    def __init__(self, prefix=None):
        """`prefix` replaces the prefix that TALVENOR_WINE_PREFIX names."""
        self.wine64 = find_tool(WINE64_CANDIDATES, "Wine (64-bit loader wine64)", "wine64")
        self.wineserver = find_tool(WINESERVER_CANDIDATES, "wineserver", "wine64")
        self.xdotool_binary = find_tool(["xdotool"], "xdotool", "xdotool")
        self.exe = required_path("TALVENOR_WINDOWS_EXE", "talvenor-desktop.exe")
        self.runtime_folder = required_path("TALVENOR_FAKE_WEBVIEW2_FOLDER", "the stand-in WebView2 runtime folder")
        dll = os.path.join(self.runtime_folder, "EBWebView", "x64", "EmbeddedBrowserWebView.dll")
        if not os.path.exists(dll):
            raise SetupError(f"the stand-in runtime's {dll} is missing: build the Windows preset first")
        self.prefix = prefix or required_path("TALVENOR_WINE_PREFIX", "the Wine prefix (made by the wine.prefixes fixture)")
        self.x11 = X11()
        self.display = Xvfb()
        self.env = wine_environment(self.prefix, self.display.display)
        self.work = tempfile.mkdtemp(prefix="talvenor-wine-")
        self.runs = []

    def xdotool(self, *args, check=True):
        result = subprocess.run([self.xdotool_binary, *args], env={**os.environ, "DISPLAY": self.display.display},
                                capture_output=True, text=True)
        if check and result.returncode != 0:
            raise AssertionError(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout

    def start(self, game_url, launcher=None, exe=None, extra_env=None, args=(), cwd=None, control=False):
        """Starts the .exe (or `exe`), through `launcher` when given; game_url None leaves TALVENOR_GAME_URL unset;
        `extra_env` adds variables to the program's environment (None as a value removes one); `args` follow
        the program on its command line; `cwd` is its working directory (by default a folder of the run);
        `control` opens the stand-in runtime's control channel."""
        run = Run(self, game_url, launcher, exe, extra_env, args, cwd, control)
        self.runs.append(run)
        return run

    def reg(self, *arguments, check=True):
        """Runs Wine's reg.exe in this prefix (for example "add", key, "/v", name, ...); gives its output."""
        # Files, not pipes: a Wine server that this call starts inherits the output handles and would
        # keep a pipe open long after reg.exe has ended.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            result = subprocess.run([self.wine64, "reg", *arguments], env=self.env,
                                    stdin=subprocess.DEVNULL, stdout=out, stderr=err)
            out.seek(0)
            err.seek(0)
            stdout = out.read().decode("utf-8", "replace")
            stderr = err.read().decode("utf-8", "replace")
        if check and result.returncode != 0:
            raise AssertionError(f"reg {' '.join(arguments)} failed: {stderr.strip()}")
        return stdout

    def end_wine_processes(self):
        """Ends every Wine process of this prefix (the program, explorer.exe and the rest) and the server."""
        subprocess.run([self.wineserver, "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run([self.wineserver, "-w"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        for run in self.runs:
            run.stop()
        self.end_wine_processes()
        self.display.stop()
        shutil.rmtree(self.work, ignore_errors=True)


class ScenarioTestCase(unittest.TestCase):
    """A test class whose whole scenario runs once, on one WineSession made in setUpClass: the class
    hook `scenario` runs it and keeps what the tests check on the class. The session is closed if the
    scenario fails (unittest then skips tearDownClass) and after the class's tests."""

    @classmethod
    def setUpClass(cls):
        cls.session = WineSession()
        try:
            cls.scenario()
        except BaseException:
            cls.session.close()
            raise

    @classmethod
    def scenario(cls):
        raise NotImplementedError(f"{cls.__name__} runs no scenario: give it a classmethod scenario()")

    @classmethod
    def tearDownClass(cls):
        cls.session.close()


class WindowToolTestCase(unittest.TestCase):
    """A test class on one WineSession, with the window tool at hand; every run is ended after each test."""

    @classmethod
    def setUpClass(cls):
        # The tool first: tearDownClass does not run when setUpClass fails, so nothing may be started yet.
        cls.tool_exe = required_path("TALVENOR_WINE_WINDOW_TOOL", "window_tool.exe")
        cls.session = WineSession()

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def tearDown(self):
        for run in self.session.runs:
            run.stop()
        self.session.runs.clear()
        self.session.end_wine_processes()

    def tool(self, *args):
        """Runs window_tool.exe with `args` in the session; gives its output, failing the test on an error."""
        result = subprocess.run([self.session.wine64, self.tool_exe, *args], env=self.session.env,
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, f"window_tool {args}: {result.stderr.decode(errors='replace')}")
        return result.stdout.decode().strip()
