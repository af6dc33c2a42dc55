"""The end-to-end harness: a private display, fixture pages on 127.0.0.1, and the real program.

The display is an X server (Xvfb) or a Wayland compositor (GNOME's mutter, headless), as
TALVENOR_E2E_DISPLAY says ("x11", the default, or "wayland"; tests/e2e/CMakeLists.txt registers each
driver once per display). A test that rests on an X11 tool says so with x11_only(reason); the
fixture's `xvfb` is then an X server, and on Wayland it refuses every X11 tool with that advice.

Everything started here is stopped here; a missing tool fails the test with the tool's name.
"""

import glob
import http.server
import os
import queue
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse

TOOLS = {
    "Xvfb": "xvfb",
    "xdotool": "xdotool",
    "xwininfo": "x11-utils",
    "xprop": "x11-utils",
    "import": "imagemagick",
    "convert": "imagemagick",
    "dbus-daemon": "dbus-daemon",
    "openbox": "openbox",
    "openssl": "openssl",
    "ip": "iproute2",
    "unshare": "util-linux",
    "nsenter": "util-linux",
}

SCREEN = (1920, 1080)

# Which display the tests run on: "x11" or "wayland".
DISPLAY_SERVER = os.environ.get("TALVENOR_E2E_DISPLAY", "x11")
if DISPLAY_SERVER not in ("x11", "wayland"):
    raise AssertionError(f"TALVENOR_E2E_DISPLAY={DISPLAY_SERVER}: expected x11 or wayland")
WAYLAND_TOOLS = {"mutter": "mutter", "dbus-daemon": "dbus-daemon"}


def x11_only(reason):
    """Marks a test (or a test class) that rests on an X11 tool: skipped on Wayland, with `reason`."""
    return unittest.skipIf(DISPLAY_SERVER != "x11", "X11 only: " + reason)


def wayland_only(reason):
    """Marks a test (or a test class) of what only a Wayland compositor shows: skipped on X11."""
    return unittest.skipIf(DISPLAY_SERVER != "wayland", "Wayland only: " + reason)


def setting(name):
    """A path or value handed over by the build (see tests/e2e/CMakeLists.txt)."""
    value = os.environ.get(name)
    if not value:
        raise AssertionError(f"{name} is not set: run the end-to-end tests through ctest")
    return value


def require_tools():
    tools = {**TOOLS, **(WAYLAND_TOOLS if DISPLAY_SERVER == "wayland" else {})}
    missing = [f"{tool} (Debian package {package})" for tool, package in tools.items() if shutil.which(tool) is None]
    if missing:
        raise AssertionError("the end-to-end tests need " + ", ".join(missing) + ": run scripts/setup")
    for name in ("TALVENOR_DESKTOP", "TALVENOR_X11_PROBE"):
        path = setting(name)
        if not os.access(path, os.X_OK):
            raise AssertionError(f"{name}={path} is not an executable: build it first")


def wait_until(predicate, timeout, interval=0.05):
    """Polls `predicate` until it gives a true value (returned) or `timeout` seconds pass (None)."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def end_process(process, grace=10):
    """Asks `process` to end, and kills it if it is still there after `grace` seconds."""
    process.terminate()
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Xvfb:
    """A private X display; Xvfb picks a free display number itself and reports it."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as reader:
            while not number.endswith(b"\n"):
                chunk = reader.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            self.process.kill()
            _, error = self.process.communicate()
            raise AssertionError("Xvfb did not start: " + error.decode(errors="replace"))
        self.display = ":" + number.strip().decode()

    def stop(self):
        end_process(self.process)
        self.process.stderr.close()

    def environment(self):
        """What the program needs to open this display."""
        return {"DISPLAY": self.display, "GDK_BACKEND": "x11"}

    def run(self, *command, check=True):
        """Runs an X client on this display and gives its standard output."""
        done = subprocess.run(command, env={"DISPLAY": self.display, "PATH": os.environ["PATH"]},
                              capture_output=True, text=True, timeout=30)
        if check and done.returncode != 0:
            raise AssertionError(f"{command[0]} failed ({done.returncode}): {done.stderr.strip()}")
        return done.stdout


class Mutter:
    """GNOME's compositor, headless, with one virtual monitor of `size` physical pixels at `scale`, on
    a private runtime folder (where its socket is) and a private session bus, where its remote-desktop
    interface gives it a virtual keyboard (headless, it has no input device of its own; it has no
    pointer either, which needs a screen-cast stream). No X server."""

    SOCKET = "wayland-e2e"

    def __init__(self, folder, size=SCREEN, scale=1):
        self.folder = folder
        self.size, self.scale = size, scale
        self.runtime = os.path.join(folder, "runtime")
        config = os.path.join(folder, "config")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        os.makedirs(config, exist_ok=True)
        if scale != 1:
            # The monitor configuration a user's display settings would have saved.
            with open(os.path.join(config, "monitors.xml"), "w") as writer:
                writer.write(f"""<monitors version="2">
  <configuration>
    <logicalmonitor>
      <x>0</x><y>0</y><scale>{scale}</scale><primary>yes</primary>
      <monitor>
        <monitorspec><connector>Meta-0</connector><vendor>MetaVendor</vendor><product>MetaVirtualMonitor</product><serial>0x00</serial></monitorspec>
        <mode><width>{size[0]}</width><height>{size[1]}</height><rate>60.000</rate></mode>
      </monitor>
    </logicalmonitor>
  </configuration>
</monitors>
""")
        bus_folder = os.path.join(folder, "bus")
        os.makedirs(bus_folder, exist_ok=True)
        self.bus = SessionBus(bus_folder)
        self.socket = os.path.join(self.runtime, self.SOCKET)
        self.log_path = os.path.join(folder, "mutter.log")
        self._log = open(self.log_path, "wb")
        self.process = subprocess.Popen(
            ["mutter", "--wayland", "--headless", "--no-x11", "--wayland-display", self.SOCKET,
             "--virtual-monitor", f"{size[0]}x{size[1]}"],
            env={"PATH": os.environ["PATH"], "HOME": folder, "XDG_RUNTIME_DIR": self.runtime,
                 "XDG_CONFIG_HOME": config, "XDG_DATA_HOME": os.path.join(folder, "data"),
                 "XDG_CACHE_HOME": os.path.join(folder, "cache"),
                 "DBUS_SESSION_BUS_ADDRESS": self.bus.address, "LANG": "C.UTF-8", "NO_AT_BRIDGE": "1"},
            stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT)
        if not wait_until(lambda: self.process.poll() is not None or os.path.exists(self.socket), 30):
            self.stop()
            raise AssertionError("mutter did not start: no socket within 30 s")
        if self.process.poll() is not None:
            self.stop()
            raise AssertionError("mutter did not start: " + self.log())
        self.keyboard = None
        if scale != 1 and f"{scale}.0" not in self.monitor_state():
            self.stop()
            raise AssertionError(f"mutter did not take the monitor scale {scale}: {self.monitor_state()}")
        # The keyboard is on the seat before any program starts.
        self.keyboard = subprocess.Popen([setting("TALVENOR_WAYLAND_PROBE"), "keyboard"],
                                         env={"PATH": os.environ["PATH"], "DBUS_SESSION_BUS_ADDRESS": self.bus.address},
                                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.keyboard.stdout.readline().strip() != "ready":
            self.stop()
            raise AssertionError("no keyboard on the compositor: " + self.log())
        self.display = self.socket

    def log(self):
        self._log.flush()
        with open(self.log_path, "rb") as reader:
            return reader.read().decode(errors="replace")

    def monitor_state(self):
        """The logical monitors as mutter's display configuration reports them."""
        done = subprocess.run(["gdbus", "call", "--session", "--dest", "org.gnome.Mutter.DisplayConfig",
                               "--object-path", "/org/gnome/Mutter/DisplayConfig",
                               "--method", "org.gnome.Mutter.DisplayConfig.GetCurrentState"],
                              env={"PATH": os.environ["PATH"], "DBUS_SESSION_BUS_ADDRESS": self.bus.address},
                              capture_output=True, text=True, timeout=30)
        return done.stdout.split("], [", 1)[-1]

    def environment(self):
        """What the program needs to open this display: the socket by its path (the program keeps a
        runtime folder of its own), and the client side of the protocol written to standard error."""
        return {"WAYLAND_DISPLAY": self.socket, "GDK_BACKEND": "wayland", "WAYLAND_DEBUG": "client"}

    def press(self, *combinations):
        """Presses keys (xdotool's names: "alt+F4", "Escape") on a virtual keyboard; they go to the
        window the compositor has focused."""
        self._input("keys " + " ".join(combinations))

    def move_pointer(self, dx, dy):
        """Moves the virtual pointer by (dx, dy) logical pixels; it stops at the monitor's edges."""
        self._input(f"move {dx} {dy}")

    def button(self, pressed):
        """Presses (True) or lets go of (False) the virtual pointer's left button."""
        self._input("press" if pressed else "release")

    def _input(self, command):
        self.keyboard.stdin.write(command + "\n")
        self.keyboard.stdin.flush()
        answer = self.keyboard.stdout.readline().strip()
        if answer != "done":
            raise AssertionError(f"the input {command!r} was not made: {answer or 'the input devices are gone'}")

    def run(self, *command, check=True):
        raise AssertionError(f"{command[0]} is an X11 tool and this display is Wayland: mark the test "
                             "x11_only(reason) (e2e_support), or give it a Wayland path")

    def stop(self):
        if self.keyboard is not None:
            self.keyboard.communicate(input="", timeout=10)
        end_process(self.process)
        self._log.close()
        self.bus.stop()


class WaylandWindow:
    """A top-level window as the program's side of the protocol shows it: its xdg_toplevel and the
    wl_surface that holds it (object names such as "xdg_toplevel@30", valid until destroyed)."""

    def __init__(self, toplevel, surface, title):
        self.toplevel, self.surface, self.title = toplevel, surface, title

    def __repr__(self):
        return f"{self.toplevel} ({self.surface}, {self.title!r})"


# One line of WAYLAND_DEBUG output: "[time]  -> object@id.request(arguments)" for what the program
# sends, "[time] object@id.event(arguments)" for what it receives.
PROTOCOL_LINE = re.compile(r"^\[\s*\d+\.\d+\]\s+(-> )?\s*([\w]+@\d+)\.(\w+)\((.*)\)$")


class Protocol:
    """The messages of a program's Wayland connection, in order: (sent, object, message, arguments).

    The engine's web process connects to the compositor too and, inheriting WAYLAND_DEBUG and standard
    error, writes its own lines among the program's, with object ids of its own. It makes no window,
    has no keyboard focus and activates nothing, so what is read here (windows, their surfaces, the
    keyboard's enter and leave, activation, drags entering) is the program's."""

    def __init__(self, lines):
        self.messages = []
        for line in lines:
            match = PROTOCOL_LINE.match(line)
            if match:
                self.messages.append((match.group(1) is not None, match.group(2), match.group(3), match.group(4)))

    def sent(self, message, to=None):
        """Every request `message` the program sent (to the object named `to`, when given), as
        (object, arguments)."""
        return [(obj, args) for sent, obj, name, args in self.messages
                if sent and name == message and (to is None or obj == to)]

    def keyboard_focus(self):
        """The surface the keyboard is in now (wl_keyboard enter without a leave since), or None."""
        focus = None
        for sent, obj, name, args in self.messages:
            if not sent and obj.startswith("wl_keyboard@"):
                if name == "enter":
                    focus = args.split(", ")[1]
                elif name == "leave":
                    focus = None
        return focus

    def toplevels(self):
        """Every top-level window the program made, in order: a WaylandWindow each with its
        attributes: app_id, parent (None or an xdg_toplevel name), min_size, configures (the sizes the
        compositor asked for), fullscreen (set_fullscreen/unset_fullscreen in order), geometry (the
        window geometry sizes the program gave), destroyed."""
        surfaces, windows, by_name = {}, [], {}
        for sent, obj, name, args in self.messages:
            if sent and name == "get_xdg_surface":
                found = re.match(r"new id (xdg_surface@\d+), (wl_surface@\d+)", args)
                if found:
                    surfaces[found.group(1)] = found.group(2)
            elif sent and name == "get_toplevel":
                toplevel = re.match(r"new id (xdg_toplevel@\d+)", args).group(1)
                window = WaylandWindow(toplevel, surfaces.get(obj), None)
                window.xdg_surface = obj
                window.app_id = window.parent = window.min_size = None
                window.configures, window.fullscreen, window.geometry, window.destroyed = [], [], [], False
                windows.append(window)
                by_name[toplevel] = by_name[obj] = window
            elif obj in by_name and not by_name[obj].destroyed:
                window = by_name[obj]
                if sent and name == "set_title":
                    window.title = args.strip('"')
                elif sent and name == "set_app_id":
                    window.app_id = args.strip('"')
                elif sent and name == "set_parent":
                    window.parent = None if args == "nil" else args
                elif sent and name == "set_min_size":
                    window.min_size = tuple(int(n) for n in args.split(", "))
                elif sent and name in ("set_fullscreen", "unset_fullscreen"):
                    window.fullscreen.append(name)
                elif sent and name == "set_window_geometry":
                    window.geometry.append(tuple(int(n) for n in args.split(", ")[2:]))
                elif not sent and name == "configure" and obj == window.toplevel:
                    window.configures.append(tuple(int(n) for n in args.split(", ")[:2]))
                elif sent and name == "destroy" and obj == window.toplevel:
                    window.destroyed = True
        return windows


class WindowManager:
    """Debian's openbox on the display, for tests that need focus or full screen as on a desktop."""

    def __init__(self, xvfb, folder):
        self.xvfb = xvfb
        os.makedirs(folder, exist_ok=True)
        self.process = subprocess.Popen(["openbox", "--sm-disable"],
                                        env={"DISPLAY": xvfb.display, "PATH": os.environ["PATH"], "HOME": folder},
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # A window manager announces itself on the root window once it manages the screen.
        if not wait_until(lambda: "window id" in xvfb.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False), 20):
            self.stop()
            raise AssertionError("openbox did not start on " + xvfb.display)

    def stop(self):
        end_process(self.process)


class SessionBus:
    """A private D-Bus session bus; its address goes into DBUS_SESSION_BUS_ADDRESS."""

    def __init__(self, folder):
        config = os.path.join(folder, "session-bus.conf")
        with open(config, "w") as writer:
            writer.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""")
        self.process = subprocess.Popen(["dbus-daemon", "--config-file", config, "--nofork", "--print-address=1"],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            self.process.kill()
            _, error = self.process.communicate()
            raise AssertionError("dbus-daemon did not start: " + error)

    def stop(self):
        self.process.terminate()
        self.process.communicate(timeout=10)


class FixtureServer:
    """Serves fixture pages on 127.0.0.1 and collects what the pages report back (GET /report/<kind>?...)."""

    def __init__(self, pages, port=0):
        self.pages = dict(pages)  # path -> (content type, body bytes, extra headers)
        self.reports = queue.Queue()
        self.requests = []
        self.headers = []  # (path, request headers) of every page request
        fixture = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                fixture.requests.append(self.path)
                target = urllib.parse.urlsplit(self.path)
                if target.path.startswith("/report/"):
                    fields = {k: v[0] for k, v in urllib.parse.parse_qs(target.query, keep_blank_values=True).items()}
                    fields["cookie"] = self.headers.get("Cookie", "")
                    fixture.reports.put((target.path[len("/report/"):], fields, self.headers.get("Host")))
                    self.send_response(204)
                    self.send_header("Access-Control-Allow-Origin", "*")
                    self.end_headers()
                    return
                fixture.headers.append((self.path, dict(self.headers.items())))
                page = fixture.pages.get(target.path)
                if page is None:
                    self.send_error(404)
                    return
                content_type, body, headers = page
                self.send_response(200)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                for name, value in headers:
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.port = self.server.server_address[1]
        self.origin = f"http://127.0.0.1:{self.port}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def report(self, kind, timeout):
        """The next report of `kind` (its fields and the Host it was sent to), or an AssertionError."""
        deadline = time.monotonic() + timeout
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise AssertionError(f"no '{kind}' report within {timeout} s; requests seen: {self.requests}")
            try:
                got, fields, host = self.reports.get(timeout=remaining)
            except queue.Empty:
                continue
            if got == kind:
                return fields, host

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join()


class Shell:
    """One run of the real program on `display` (Xvfb or Mutter), with a private home, data folder and
    environment."""

    def __init__(self, display, home, game_url=None, extra_env=None, args=(), cwd=None, program=None, pass_fds=()):
        self.display = self.xvfb = display
        self.wayland = isinstance(display, Mutter)
        env = {
            "PATH": os.environ["PATH"],
            **display.environment(),
            "HOME": home,
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
            "LANG": "C.UTF-8",
            # No accessibility bus and no session bus exist on the private display.
            "NO_AT_BRIDGE": "1",
            # Xvfb has no GPU: the web engine renders with Mesa's software rasteriser.
            "LIBGL_ALWAYS_SOFTWARE": "1",
        }
        if os.geteuid() == 0:
            # The engine's sandbox refuses to run as root; these tests run as root in CI containers.
            env["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1"
        # A value of None in extra_env leaves the variable unset.
        for key, value in (extra_env or {}).items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        for folder in ("data", "cache", "config"):
            os.makedirs(os.path.join(home, folder), exist_ok=True)
        if "XDG_RUNTIME_DIR" in env:
            os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        # A value may be bytes, for what is not UTF-8.
        env = {k.encode(): v if isinstance(v, bytes) else v.encode() for k, v in env.items()}
        if game_url is not None:
            env[b"TALVENOR_GAME_URL"] = game_url if isinstance(game_url, bytes) else game_url.encode()
        self.env = env
        # A file of its own: the runs of one test may share a home.
        descriptor, self.stderr_path = tempfile.mkstemp(prefix="stderr-", suffix=".txt", dir=home)
        self._stderr = os.fdopen(descriptor, "wb")
        self.started = time.monotonic()
        self.process = subprocess.Popen([program or setting("TALVENOR_DESKTOP"), *args], env=env, cwd=cwd,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self._stderr,
                                        pass_fds=pass_fds)

    def wait(self, timeout):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {timeout} s") from None

    def _output(self):
        self._stderr.flush()
        with open(self.stderr_path, "rb") as reader:
            return reader.read()

    def stderr(self):
        """What the program wrote to standard error, without the lines of its Wayland protocol."""
        lines = self._output().split(b"\n")
        return b"\n".join(line for line in lines if not PROTOCOL_LINE.match(line.decode(errors="replace")))

    def protocol(self):
        """On Wayland: the messages of the program's connection to the compositor so far."""
        if not self.wayland:
            raise AssertionError("the program runs on X11: there is no Wayland protocol to read")
        return Protocol(self._output().decode(errors="replace").split("\n"))

    def find_window(self, timeout=30):
        """The program's top-level window titled "Talvenor", shown: on X11 its window id; on Wayland a
        WaylandWindow once the compositor has configured it and the program has drawn into it."""
        def search():
            if self.process.poll() is not None:
                raise AssertionError(f"the program ended with {self.process.returncode} before showing a window; "
                                     f"stderr: {self.stderr().decode(errors='replace')}")
            if self.wayland:
                protocol = self.protocol()
                for window in reversed(protocol.toplevels()):
                    if window.title == "Talvenor" and not window.destroyed and window.configures and \
                            protocol.sent("attach", window.surface):
                        return window
                return None
            ids = self.xvfb.run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
                                "--name", "^Talvenor$", check=False).split()
            return int(ids[0]) if ids else None
        window = wait_until(search, timeout, interval=0.1)
        if window is None:
            raise AssertionError(f"no visible window titled Talvenor within {timeout} s")
        return window

    def engine_processes(self, name):
        """The process ids of the engine's helpers called `name` (WebKitWebProcess, WebKitNetworkProcess)
        running under the program now."""
        return [pid for pid, _ in self.descendants()
                if (process_stat(pid) or ("",))[0] == name[:15] and process_stat(pid)[1] not in ("Z", "X")]

    def descendants(self):
        """The processes running under the program now (the web engine's among them), each as
        (pid, start time), so that a later look tells them apart from a process that reused the id."""
        found, pending = [], [self.process.pid]
        while pending:
            for child in children_of(pending.pop()):
                start = process_start_time(child)
                if start is not None:
                    found.append((child, start))
                    pending.append(child)
        return found

    def wait_for_keyboard(self, window, timeout=20):
        """On Wayland: waits until the compositor has given `window` the keyboard."""
        if not wait_until(lambda: self.protocol().keyboard_focus() == window.surface, timeout, interval=0.1):
            raise AssertionError(f"the keyboard did not enter {window} within {timeout} s "
                                 f"(it is in {self.protocol().keyboard_focus()})")

    def gesture(self, window):
        """Gives the page a player's gesture (the user activation that full screen and a leave prompt
        ask for): on X11 a click into the window (XTEST); on Wayland a key press ("x") on the
        compositor's virtual keyboard, which goes to the focused window. Pages listen for both."""
        if self.wayland:
            self.wait_for_keyboard(window)
            self.display.press("x")
            return
        self.xvfb.run("xdotool", "mousemove", "--window", str(window), "200", "200", "click", "1")

    def close_window(self, window):
        """Asks the window to close as a window manager's close button does: on X11 WM_DELETE_WINDOW; on
        Wayland the compositor's close (xdg_toplevel.close) for the focused window, by its shortcut."""
        if self.wayland:
            self.wait_for_keyboard(window)
            self.display.press("alt+F4")
            return
        self.xvfb.run(setting("TALVENOR_X11_PROBE"), "close", str(window))

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self._stderr.close()


def children_of(pid):
    children = []
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return children
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/children") as f:
                children += [int(child) for child in f.read().split()]
        except OSError:
            pass
    return children


def process_tree(root):
    """{pid: name} of `root` and all its descendants."""
    children = {}
    for stat_path in glob.glob("/proc/[0-9]*/stat"):
        try:
            with open(stat_path) as f:
                stat = f.read()
        except OSError:
            continue
        pid = int(stat_path.split("/")[2])
        children.setdefault(int(stat[stat.rindex(")") + 2:].split()[1]), []).append(pid)
    tree, todo = {}, [root]
    while todo:
        pid = todo.pop()
        try:
            with open(f"/proc/{pid}/comm") as f:
                tree[pid] = f.read().strip()
        except OSError:
            continue
        todo += children.get(pid, [])
    return tree


def all_processes():
    """{pid: name} of every process on the machine."""
    found = {}
    for comm in glob.glob("/proc/[0-9]*/comm"):
        try:
            with open(comm) as f:
                found[int(comm.split("/")[2])] = f.read().strip()
        except OSError:
            pass
    return found


def environment(pid):
    """The environment `pid` was started with ({} when it is gone or not ours to read)."""
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            entries = f.read().split(b"\0")
    except OSError:
        return {}
    return dict(e.decode(errors="replace").split("=", 1) for e in entries if b"=" in e)


def process_stat(pid):
    """(name, state, start time) from /proc/<pid>/stat, or None once the process is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            line = f.read()
    except OSError:
        return None
    name = line[line.index("(") + 1:line.rindex(")")]
    fields = line[line.rindex(")") + 2:].split()
    return name, fields[0], int(fields[19])


def process_start_time(pid):
    stat = process_stat(pid)
    return stat[2] if stat else None


def still_running(processes):
    """The names of those of `processes` (from Shell.descendants) that have not ended."""
    running = []
    for pid, start in processes:
        stat = process_stat(pid)
        if stat is not None and stat[1] not in ("Z", "X") and stat[2] == start:
            running.append(f"{stat[0]} ({pid})")
    return running


class ProxyRecorder:
    """An HTTP proxy on 127.0.0.1 that forwards nothing: it records the first line of every request
    (for https, "CONNECT <host>:443 ..."), so a test sees which address the web engine set out to load
    without any network. Hand `environment` to the program."""

    def __init__(self):
        self.socket = socket.create_server(("127.0.0.1", 0))
        self.requests = queue.Queue()
        self.environment = {name: f"http://127.0.0.1:{self.socket.getsockname()[1]}"
                            for name in ("http_proxy", "https_proxy")}
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            with connection:
                connection.settimeout(5)
                try:
                    head = connection.recv(4096)
                except OSError:
                    continue
                self.requests.put(head.split(b"\r\n", 1)[0].decode("latin-1"))

    def first_request(self, timeout):
        try:
            return self.requests.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError(f"no request reached the proxy within {timeout} s") from None

    def stop(self):
        self.socket.close()


class MapWatch:
    """Records every top-level window mapped on the display while it runs (on Wayland: every
    top-level window that programs started on the compositor meanwhile made, from their side)."""

    def __init__(self, xvfb):
        self.display = xvfb
        if isinstance(xvfb, Mutter):
            self.started = len(xvfb.shells)
            return
        self.process = subprocess.Popen([setting("TALVENOR_X11_PROBE"), "watch-maps"],
                                        env={"DISPLAY": xvfb.display}, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            self.process.kill()
            raise AssertionError("the map watcher did not start")

    def stop(self):
        """The windows mapped since the start, one line each."""
        if isinstance(self.display, Mutter):
            return [f"toplevel {window}" for shell in self.display.shells[self.started:]
                    for window in shell.protocol().toplevels()]
        output, _ = self.process.communicate(input="", timeout=10)
        return [line for line in output.splitlines() if line]


def geometry(xvfb, window):
    """(x, y, width, height) of a window, read from the X server."""
    info = xvfb.run("xwininfo", "-id", str(window))
    fields = dict(re.findall(r"^\s*([A-Za-z -]+):\s+(-?\d+)\s*$", info, re.MULTILINE))
    return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
            int(fields["Width"]), int(fields["Height"]))


class Screenshot:
    """The whole screen as RGB bytes, also kept as a PNG file to look at."""

    def __init__(self, xvfb, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        xvfb.run("import", "-window", "root", path)
        self.path = path
        raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
        self.width, self.height = SCREEN
        if len(raw) != self.width * self.height * 3:
            raise AssertionError(f"unexpected screenshot size: {len(raw)} bytes")
        self.raw = raw

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.raw[at:at + 3])

    def count(self, region, predicate):
        x0, y0, x1, y1 = region
        return sum(1 for y in range(y0, y1) for x in range(x0, x1) if predicate(self.pixel(x, y)))


def colour(hex_text):
    return tuple(int(hex_text[i:i + 2], 16) for i in (1, 3, 5))


def near(expected, tolerance=6):
    return lambda pixel: all(abs(a - b) <= tolerance for a, b in zip(pixel, expected))


def start_display(folder, size=SCREEN, scale=1):
    """A private display of the kind the tests run on (TALVENOR_E2E_DISPLAY)."""
    if DISPLAY_SERVER == "wayland":
        return Mutter(folder, size, scale)
    if scale != 1:
        raise AssertionError("Xvfb has no monitor scale")
    return Xvfb()


class DisplayTestCase(unittest.TestCase):
    """One private display and one fixture server for the test class; one program run per test.
    `display` is an Xvfb or a Mutter (DISPLAY_SERVER); `xvfb` is the same object, the name the X11
    tests use."""

    pages = {}

    @classmethod
    def setUpClass(cls):
        require_tools()
        cls.display_folder = tempfile.mkdtemp(prefix="talvenor-e2e-display-")
        cls.display = cls.xvfb = start_display(cls.display_folder)
        cls.display.shells = []
        try:
            cls.server = FixtureServer(cls.pages)
        except BaseException:
            cls.display.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.display.stop()
        shutil.rmtree(cls.display_folder, ignore_errors=True)

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="talvenor-e2e-")
        self.addCleanup(shutil.rmtree, self.home, ignore_errors=True)

    def start(self, game_url=None, home=None, extra_env=None, args=(), cwd=None, program=None, pass_fds=()):
        shell = Shell(self.display, home or self.home, game_url, extra_env, args, cwd, program, pass_fds)
        self.display.shells.append(shell)
        self.addCleanup(shell.stop)
        return shell

    def artifact(self, name):
        """Where a screenshot is kept after the run, for a person to look at."""
        folder = os.environ.get("TALVENOR_E2E_ARTIFACTS") or os.path.join(self.home, "artifacts")
        return os.path.join(folder, name)
