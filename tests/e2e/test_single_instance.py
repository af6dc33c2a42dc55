"""One instance per user on Linux: a second launch hands its working directory and arguments over a
Unix socket in the runtime folder to the running instance and ends with 0 without a window; the
running instance shows and raises its window unless it is minimized; leftovers of a killed instance
and misbehaving peers never block or disturb it.

The names are the application identifier with "-sim" (the lock file) and "-sic" (the socket). A
message is the kind 1543 and the payload's length as 32-bit little-endian numbers, then the payload:
the working directory and, for each argument, a 0x00 byte and the argument. The running instance
answers one byte 1 once the launch has been handled. (A launch that carries its launcher's tokens sends
another kind of message: test_activation.py. The launches here carry none.)

Launches go through the front program (TALVENOR_DESKTOP, bin/), which hands over without loading the
toolkit, or takes the lock and starts the real program (TALVENOR_DESKTOP_PROGRAM, lib/) with the lock's
descriptor named in TALVENOR_INSTANCE_LOCK_FD; the real program started directly keeps the whole guard.
"""

import fcntl
import os
import re
import shutil
import socket
import stat
import struct
import subprocess
import time
import unittest

from e2e_support import DisplayTestCase, process_stat, setting, wait_until

PAGE = b"<!doctype html><title>game</title><body style='background:#1d3557'>game</body>"
LAUNCH_KIND = 1543
SEARCH_SECONDS = 40 * 0.025
LOCK_VARIABLE = "TALVENOR_INSTANCE_LOCK_FD"
# What the front may link: the C and C++ runtimes, nothing of the toolkit.
RUNTIMES = {"libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1"}


def frame(payload, kind=LAUNCH_KIND, length=None):
    return struct.pack("<II", kind, len(payload) if length is None else length) + payload


def process_name(pid):
    stat = process_stat(pid)
    return stat[0] if stat else None


def needed_libraries(path):
    dynamic = subprocess.run(["readelf", "-d", "-W", path], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[(.+)\]", dynamic)


def executable(pid):
    try:
        return os.readlink(f"/proc/{pid}/exe")
    except OSError:
        return None


def close_on_exec(pid, fd):
    with open(f"/proc/{pid}/fdinfo/{fd}") as info:
        flags = next(line for line in info if line.startswith("flags:")).split()[1]
    return bool(int(flags, 8) & os.O_CLOEXEC)


class SingleInstanceTest(DisplayTestCase):
    pages = {"/play/": ("text/html; charset=utf-8", PAGE, [])}

    def setUp(self):
        super().setUp()
        self.identifier = "com.vornhaldt.talvenor"
        self.runtime = os.path.join(self.home, "runtime")
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)

    def lock_path(self, folder=None):
        return os.path.join(folder or self.runtime, self.identifier + "-sim")

    def socket_path(self, folder=None):
        return os.path.join(folder or self.runtime, self.identifier + "-sic")

    def launch(self, **kwargs):
        return self.start(self.server.origin + "/play/", **kwargs)

    def descriptors_of(self, pid, path):
        """The descriptors of process `pid` open on `path`."""
        found = []
        for fd in os.listdir(f"/proc/{pid}/fd"):
            try:
                if os.readlink(f"/proc/{pid}/fd/{fd}") == path:
                    found.append(int(fd))
            except OSError:
                pass
        return found

    def first_instance(self, **kwargs):
        shell = self.launch(**kwargs)
        window = shell.find_window()
        self.assertTrue(wait_until(lambda: os.path.exists(self.socket_path()), 10), "no socket in the runtime folder")
        return shell, window

    def watch_maps(self):
        watcher = subprocess.Popen([setting("TALVENOR_X11_PROBE"), "watch-maps"], env={"DISPLAY": self.xvfb.display},
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(watcher.wait)
        self.addCleanup(watcher.stdout.close)
        self.addCleanup(watcher.stdin.close)
        self.assertEqual(watcher.stdout.readline().strip(), "ready")
        return watcher

    def maps_seen(self, watcher):
        watcher.stdin.close()
        return [line for line in watcher.stdout.read().splitlines() if line.startswith("mapped")]

    def second_launch_exits_0(self, **kwargs):
        second = self.launch(**kwargs)
        code = second.wait(20)
        self.assertEqual(code, 0, second.stderr())
        self.assertEqual(second.stderr(), b"")
        return time.monotonic() - second.started

    def map_state(self, window):
        info = self.xvfb.run("xwininfo", "-id", str(window))
        return [line.split(":", 1)[1].strip() for line in info.splitlines() if "Map State" in line][0]

    def stacking(self):
        return [int(line, 16) for line in self.xvfb.run(setting("TALVENOR_X11_PROBE"), "stacking").split()]

    def cover(self):
        cover = subprocess.Popen([setting("TALVENOR_X11_PROBE"), "cover"], env={"DISPLAY": self.xvfb.display},
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(cover.wait)
        self.addCleanup(cover.stdout.close)
        self.addCleanup(cover.stdin.close)
        ready, window = cover.stdout.readline().split()
        self.assertEqual(ready, "ready")
        return int(window, 16)

    def connect(self):
        peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(peer.close)
        peer.settimeout(10)
        peer.connect(self.socket_path())
        return peer

    def answer(self, peer):
        try:
            return peer.recv(1)
        except (ConnectionResetError, socket.timeout):
            return b""

    # --- hand-over ---------------------------------------------------------------------------------

    def test_a_second_launch_opens_no_window_and_exits_0_while_the_first_keeps_running(self):
        first, window = self.first_instance()
        watcher = self.watch_maps()
        elapsed = self.second_launch_exits_0(args=["--level", "3"])
        self.assertLess(elapsed, SEARCH_SECONDS, "handed over at once, not after the search gave up")
        self.assertEqual(self.maps_seen(watcher), [], "no window of the second launch was mapped")
        self.assertIsNone(first.process.poll())
        ids = self.xvfb.run("xdotool", "search", "--name", "^Talvenor$").split()
        self.assertEqual([int(i) for i in ids], [window])
        self.assertTrue(stat.S_ISSOCK(os.stat(self.socket_path()).st_mode))
        self.assertEqual(os.stat(self.lock_path()).st_mode & 0o777, 0o600)

    def test_the_second_launch_sends_its_working_directory_and_arguments(self):
        # This test is the running instance: it holds the lock and listens where the program looks.
        lock = open(self.lock_path(), "w")
        self.addCleanup(lock.close)
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(listener.close)
        listener.bind(self.socket_path())
        listener.listen(1)
        listener.settimeout(20)
        folder = os.path.join(self.home, "Päivä work")
        os.makedirs(folder)
        arguments = ["-v", "", "with space", "日本語", b"bad\xffbyte"]
        second = self.launch(args=arguments, cwd=folder)
        peer, _ = listener.accept()
        peer.settimeout(10)
        received = b""
        while len(received) < 8 or len(received) < 8 + struct.unpack("<II", received[:8])[1]:
            chunk = peer.recv(65536)
            self.assertTrue(chunk, f"the message ended early: {received!r}")
            received += chunk
        kind, length = struct.unpack("<II", received[:8])
        self.assertEqual(kind, LAUNCH_KIND)
        pieces = received[8:8 + length].split(b"\0")
        self.assertEqual(pieces[0], folder.encode())
        self.assertEqual(pieces[1], setting("TALVENOR_DESKTOP").encode(), "the program name as invoked comes first")
        self.assertEqual(pieces[2:], [b"-v", b"", b"with space", "日本語".encode(), "bad\ufffdbyte".encode()])
        self.assertIsNone(second.process.poll(), "the second launch waits for the answer")
        peer.sendall(b"\x01")
        self.assertEqual(second.wait(10), 0)
        peer.close()

    def test_a_lock_without_a_listener_makes_a_launch_give_up_after_a_second_and_exit_0(self):
        lock = open(self.lock_path(), "w")
        self.addCleanup(lock.close)
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        watcher = self.watch_maps()
        elapsed = self.second_launch_exits_0()
        self.assertGreaterEqual(elapsed, SEARCH_SECONDS)
        self.assertLess(elapsed, SEARCH_SECONDS + 3)
        self.assertEqual(self.maps_seen(watcher), [])

    def test_a_lock_let_go_during_the_search_makes_the_launch_the_next_instance(self):
        for name, program in (("front", setting("TALVENOR_DESKTOP")), ("program", setting("TALVENOR_DESKTOP_PROGRAM"))):
            with self.subTest(launch=name):
                # An instance that is ending: it listens no more and holds the lock a little longer.
                lock = open(self.lock_path(), "w")
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                launch = self.launch(program=program)
                time.sleep(SEARCH_SECONDS / 3)
                self.assertIsNone(launch.process.poll(), "the launch searches while the lock is held")
                lock.close()
                window = launch.find_window()
                self.assertTrue(wait_until(lambda: os.path.exists(self.socket_path()), 10), "the next instance listens")
                self.assertLess(self.second_launch_exits_0(), SEARCH_SECONDS, "and answers the launch after it")
                launch.close_window(window)
                self.assertEqual(launch.wait(20), 0)
                self.assertEqual(launch.stderr(), b"")

    def test_a_launch_while_the_instance_ends_becomes_the_next_instance(self):
        first, window = self.first_instance()
        first.close_window(window)
        # Once the window is gone the program ends; it holds the lock while the engine writes what the
        # page stored, but it must not take launches it can no longer show.
        self.assertTrue(wait_until(lambda: not self.xvfb.run("xdotool", "search", "--name", "^Talvenor$",
                                                             check=False).split(), 10), "the window stays")
        following = self.launch()
        self.assertEqual(first.wait(20), 0)
        following.find_window()
        self.assertIsNone(following.process.poll())
        self.assertTrue(wait_until(lambda: os.path.exists(self.socket_path()), 10))

    # --- re-activation -----------------------------------------------------------------------------

    def test_a_window_behind_another_comes_to_the_front(self):
        first, window = self.first_instance()
        cover = self.cover()
        self.assertEqual(self.stacking()[-1], cover)
        self.assertEqual(int(self.xvfb.run("xdotool", "getwindowfocus")), cover)
        self.second_launch_exits_0()
        self.assertEqual(int(self.xvfb.run("xdotool", "getwindowfocus")), window)
        stack = self.stacking()
        self.assertGreater(stack.index(window), stack.index(cover), f"stacking bottom to top: {stack}")

    def test_a_minimized_window_stays_minimized(self):
        first, window = self.first_instance()
        self.xvfb.run(setting("TALVENOR_X11_PROBE"), "iconify", str(window))
        self.assertTrue(wait_until(lambda: self.map_state(window) == "IsUnMapped", 5))
        time.sleep(0.3)  # let the program see the unmap
        self.second_launch_exits_0()
        time.sleep(0.5)
        self.assertEqual(self.map_state(window), "IsUnMapped")
        self.assertNotIn(window, self.stacking())

    # --- leftovers and concurrency -----------------------------------------------------------------

    def test_a_killed_instance_does_not_block_the_next_launch(self):
        first, _ = self.first_instance()
        first.process.kill()
        first.process.wait()
        self.assertTrue(os.path.exists(self.socket_path()), "a killed instance leaves its socket behind")
        again, window = self.first_instance()
        self.assertIsNone(again.process.poll())
        cover = self.cover()
        self.assertEqual(int(self.xvfb.run("xdotool", "getwindowfocus")), cover)
        self.assertLess(self.second_launch_exits_0(), SEARCH_SECONDS, "handed over, not given up")
        self.assertEqual(int(self.xvfb.run("xdotool", "getwindowfocus")), window, "the new instance answered")
        self.assertIsNone(again.process.poll())
        self.assertEqual([int(i) for i in self.xvfb.run("xdotool", "search", "--name", "^Talvenor$").split()], [window])

    def test_ten_launches_at_once_leave_exactly_one_instance(self):
        shells = [self.launch() for _ in range(10)]
        deadline = time.monotonic() + 60
        while sum(1 for s in shells if s.process.poll() is None) > 1 and time.monotonic() < deadline:
            time.sleep(0.1)
        running = [s for s in shells if s.process.poll() is None]
        self.assertEqual(len(running), 1, [s.process.returncode for s in shells])
        self.assertEqual([s.process.returncode for s in shells if s is not running[0]], [0] * 9)
        running[0].find_window()
        time.sleep(1)
        self.assertEqual(len(self.xvfb.run("xdotool", "search", "--name", "^Talvenor$").split()), 1)

    def test_without_a_runtime_folder_a_private_folder_under_the_temporary_folder_serves(self):
        temporary = os.path.join(self.home, "tmp")
        os.makedirs(temporary)
        environment = {"XDG_RUNTIME_DIR": None, "TMPDIR": temporary}
        folder = os.path.join(temporary, f"{self.identifier}-{os.getuid()}")
        first = self.launch(extra_env=environment)
        first.find_window()
        self.assertTrue(wait_until(lambda: os.path.exists(self.socket_path(folder)), 10), os.listdir(temporary))
        info = os.lstat(folder)
        self.assertEqual((info.st_mode & 0o777, info.st_uid), (0o700, os.getuid()))
        self.second_launch_exits_0(extra_env=environment)
        self.assertIsNone(first.process.poll())

    # --- the front program ---------------------------------------------------------------------------

    def test_the_front_links_no_toolkit(self):
        self.assertLessEqual(set(needed_libraries(setting("TALVENOR_DESKTOP"))), RUNTIMES)
        self.assertIn("libgtk-3.so.0", needed_libraries(setting("TALVENOR_DESKTOP_PROGRAM")), "the program it starts does")

    def test_a_second_launch_through_the_front_needs_no_display(self):
        first, window = self.first_instance()
        cover = self.cover()
        self.assertEqual(int(self.xvfb.run("xdotool", "getwindowfocus")), cover)
        self.assertLess(self.second_launch_exits_0(extra_env={"DISPLAY": None}), SEARCH_SECONDS, "handed over")
        self.assertEqual(int(self.xvfb.run("xdotool", "getwindowfocus")), window)
        # The program itself opens the display before its guard runs.
        direct = self.launch(program=setting("TALVENOR_DESKTOP_PROGRAM"), extra_env={"DISPLAY": None})
        self.assertEqual(direct.wait(20), 101, direct.stderr())

    def test_launches_through_the_front_and_of_the_program_itself_hand_over_to_each_other(self):
        front, program = setting("TALVENOR_DESKTOP"), setting("TALVENOR_DESKTOP_PROGRAM")
        for first_program, second_program in ((program, front), (front, program)):
            with self.subTest(first=os.path.basename(os.path.dirname(first_program)),
                              second=os.path.basename(os.path.dirname(second_program))):
                first, window = self.first_instance(program=first_program)
                cover = self.cover()
                self.assertEqual(int(self.xvfb.run("xdotool", "getwindowfocus")), cover)
                self.assertLess(self.second_launch_exits_0(program=second_program), SEARCH_SECONDS, "handed over")
                self.assertEqual(int(self.xvfb.run("xdotool", "getwindowfocus")), window)
                first.stop()

    def test_the_lock_passes_from_the_front_to_the_program_without_a_gap_and_to_no_engine_process(self):
        program = os.path.realpath(setting("TALVENOR_DESKTOP_PROGRAM"))
        for _ in range(3):
            shell = self.launch()
            self.assertTrue(wait_until(lambda: executable(shell.process.pid) == program, 10, interval=0.0005),
                            "the front did not start the program")
            # The program is still being loaded, long before its guard runs: the lock is held all the same.
            with open(self.lock_path(), "a") as probe:
                with self.assertRaises(BlockingIOError, msg="the lock was free after the front's exec"):
                    fcntl.flock(probe, fcntl.LOCK_EX | fcntl.LOCK_NB)
            if not os.path.exists(self.socket_path()):
                break
            shell.stop()  # the guard had run already: this look proved nothing, look again
            os.unlink(self.socket_path())
        else:
            self.fail("the program's guard always ran before the lock could be looked at")
        shell.find_window()
        pid = shell.process.pid
        held = self.descriptors_of(pid, self.lock_path())
        self.assertEqual(len(held), 1, f"the program keeps one descriptor of the lock: {held}")
        self.assertTrue(close_on_exec(pid, held[0]), "the lock is closed on exec again")
        def engine_processes():
            found = [child for child, _ in shell.descendants()]
            return found if any(process_name(child) == "WebKitWebProces" for child in found) else None
        engine = wait_until(engine_processes, 30)
        self.assertTrue(engine, "no web process started")
        for child in engine:
            with open(f"/proc/{child}/environ", "rb") as f:
                environment = f.read().split(b"\0")
            self.assertFalse([v for v in environment if v.startswith(LOCK_VARIABLE.encode() + b"=")], process_name(child))
            self.assertEqual(self.descriptors_of(child, self.lock_path()), [], process_name(child))

    def test_the_program_ignores_a_forged_lock_variable_and_takes_the_lock_itself(self):
        other = open(os.path.join(self.home, "another file"), "w")
        self.addCleanup(other.close)
        cases = {
            "a descriptor of another file": (str(other.fileno()), (other.fileno(),)),
            "a descriptor that is not open": ("250", ()),
            "not a number": ("3x", ()),
            "a negative number": ("-1", ()),
        }
        for name, (value, descriptors) in cases.items():
            with self.subTest(name):
                first, _ = self.first_instance(program=setting("TALVENOR_DESKTOP_PROGRAM"),
                                               extra_env={LOCK_VARIABLE: value}, pass_fds=descriptors)
                try:
                    self.assertEqual(len(self.descriptors_of(first.process.pid, self.lock_path())), 1, "its own lock")
                    for fd in descriptors:
                        self.assertEqual(os.readlink(f"/proc/{first.process.pid}/fd/{fd}"), other.name, "left open")
                    self.assertLess(self.second_launch_exits_0(), SEARCH_SECONDS, "the following launch handed over")
                finally:
                    first.stop()

    def test_without_any_runtime_folder_the_front_starts_the_program_as_a_first_instance(self):
        not_a_folder = os.path.join(self.home, "not a folder")
        open(not_a_folder, "w").close()
        shell = self.launch(extra_env={"XDG_RUNTIME_DIR": None, "TMPDIR": not_a_folder})
        shell.find_window()
        self.assertEqual(executable(shell.process.pid), os.path.realpath(setting("TALVENOR_DESKTOP_PROGRAM")))

    def test_a_front_without_its_program_says_so_and_exits_127(self):
        moved = os.path.join(self.home, "moved")
        os.makedirs(os.path.join(moved, "bin"))
        front = os.path.join(moved, "bin", "talvenor-desktop")
        shutil.copy(setting("TALVENOR_DESKTOP"), front)
        shell = self.launch(program=front)
        self.assertEqual(shell.wait(10), 127)
        missing = os.path.join(moved, "lib", "talvenor-desktop", "talvenor-desktop")
        self.assertEqual(shell.stderr().decode(), f"{front}: cannot start {missing}: No such file or directory\n")

    # --- peers that misbehave ----------------------------------------------------------------------

    def test_bad_messages_and_silent_peers_leave_the_instance_answering(self):
        first, window = self.first_instance()
        silent = self.connect()  # connects and says nothing, holding on
        refused = {
            "garbage": b"GET / HTTP/1.1\r\nHost: x\r\n\r\n",
            "another kind": frame(b"/\0talvenor", kind=1542),
            "oversized": frame(b"", length=(1 << 20) + 1) + b"x" * 65536,
            "longer than announced": frame(b"/\0a") + b"tail",
        }
        for name, data in refused.items():
            peer = self.connect()
            try:
                peer.sendall(data)
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.assertEqual(self.answer(peer), b"", name)
        truncated = self.connect()
        truncated.sendall(frame(b"/home\0talvenor\0-v")[:12])
        truncated.shutdown(socket.SHUT_WR)
        self.assertEqual(self.answer(truncated), b"", "truncated")

        proper = self.connect()
        started = time.monotonic()
        proper.sendall(frame("/home/ü\0talvenor\0-v".encode()))
        self.assertEqual(self.answer(proper), b"\x01")
        self.assertLess(time.monotonic() - started, 2, "a silent peer does not hold up the others")
        self.assertIsNone(first.process.poll())
        self.second_launch_exits_0()
        try:
            closed = silent.recv(1) == b""
        except ConnectionResetError:
            closed = True
        except socket.timeout:
            closed = False
        self.assertTrue(closed, "the silent peer was not dropped after the time limit")
        self.assertIsNone(first.process.poll())
        self.assertEqual(int(self.xvfb.run("xdotool", "getwindowfocus")), window)

    def test_a_peer_of_another_user_is_refused(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to connect as another user")
        first, _ = self.first_instance()
        os.chmod(self.home, 0o711)
        os.chmod(self.runtime, 0o711)
        os.chmod(self.socket_path(), 0o777)
        script = ("import os, socket, struct, sys\n"
                  "os.setgid(65534); os.setuid(65534)\n"
                  "s = socket.socket(socket.AF_UNIX); s.settimeout(10); s.connect(sys.argv[1])\n"
                  "try:\n"
                  "    s.sendall(struct.pack('<II', 1543, 1) + b'/')\n"
                  "    print(repr(s.recv(1)))\n"
                  "except (BrokenPipeError, ConnectionResetError):\n"
                  "    print('closed')\n")
        result = subprocess.run(["python3", "-c", script, self.socket_path()], capture_output=True, text=True, timeout=30)
        self.assertIn(result.stdout.strip(), ("b''", "closed"), result.stderr)
        self.assertIsNone(first.process.poll())


if __name__ == "__main__":
    unittest.main(verbosity=2)
