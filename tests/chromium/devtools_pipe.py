"""Headless Chromium driven through its DevTools protocol over a pipe (--remote-debugging-pipe): the
browser reads commands from its file descriptor 3 and writes answers and events to 4, one JSON text a
message, each ended by a NUL byte. No WebSocket is involved, so the Python standard library suffices.

Each browser gets a fresh profile folder, removed when it is closed."""

import json
import os
import queue
import shutil
import subprocess
import tempfile
import threading
import time

COMMAND_TIMEOUT = 60


class DevToolsError(RuntimeError):
    pass


def chromium_path():
    path = shutil.which("chromium") or shutil.which("chromium-browser")
    if path is None:
        raise DevToolsError("chromium not found on PATH (Debian package chromium; scripts/setup installs it)")
    return path


class Browser:
    """One headless Chromium. `send` runs a command and returns its result; `events` collects every
    event (method, params, sessionId) for `wait_event` and `drain`."""

    def __init__(self, window_size=(1000, 800)):
        self.profile = tempfile.mkdtemp(prefix="talvenor-chromium-")
        self.stderr_path = os.path.join(self.profile, "stderr.txt")
        command = [chromium_path(), "--headless", "--disable-gpu", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--remote-debugging-pipe", f"--user-data-dir={self.profile}",
                   f"--window-size={window_size[0]},{window_size[1]}", "about:blank"]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")  # Chromium's sandbox refuses to run as root
        to_browser_read, self._to_browser = os.pipe()
        self._from_browser, from_browser_write = os.pipe()

        def as_descriptors_3_and_4():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        with open(self.stderr_path, "wb") as stderr:
            self.process = subprocess.Popen(command, pass_fds=(3, 4), preexec_fn=as_descriptors_3_and_4,
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=stderr)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self._next_id = 0
        self._answers = {}
        self._condition = threading.Condition()
        self._closed = False
        self.events = queue.Queue()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self._from_browser, 1 << 16)
            except OSError:
                chunk = b""
            if not chunk:
                break
            pending += chunk
            while b"\0" in pending:
                text, pending = pending.split(b"\0", 1)
                message = json.loads(text)
                if "id" in message:
                    with self._condition:
                        self._answers[message["id"]] = message
                        self._condition.notify_all()
                else:
                    self.events.put(message)
        with self._condition:
            self._closed = True
            self._condition.notify_all()

    def send(self, method, params=None, session=None, timeout=COMMAND_TIMEOUT):
        with self._condition:
            self._next_id += 1
            ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session is not None:
            message["sessionId"] = session
        os.write(self._to_browser, json.dumps(message).encode() + b"\0")
        with self._condition:
            if not self._condition.wait_for(lambda: ident in self._answers or self._closed, timeout):
                raise DevToolsError(f"{method}: no answer within {timeout} s")
            if ident not in self._answers:
                raise DevToolsError(f"{method}: the browser ended; its errors: {self.stderr_tail()}")
            answer = self._answers.pop(ident)
        if "error" in answer:
            raise DevToolsError(f"{method}: {answer['error']}")
        return answer.get("result", {})

    def wait_event(self, matches, timeout=COMMAND_TIMEOUT):
        """The first event for which `matches(event)` holds; the events before it are kept aside and
        handed back by `drain` together with the later ones."""
        deadline = time.monotonic() + timeout
        kept = []
        try:
            while True:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise DevToolsError("the awaited DevTools event did not come")
                try:
                    event = self.events.get(timeout=left)
                except queue.Empty:
                    continue
                if matches(event):
                    return event
                kept.append(event)
        finally:
            for event in kept:
                self.events.put(event)

    def drain(self):
        events = []
        while True:
            try:
                events.append(self.events.get_nowait())
            except queue.Empty:
                return events

    def stderr_tail(self):
        try:
            with open(self.stderr_path, "rb") as f:
                return f.read()[-2000:].decode("utf-8", "replace")
        except OSError:
            return ""

    def close(self):
        if self.process.poll() is None:
            try:
                self.send("Browser.close", timeout=10)
            except DevToolsError:
                pass
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        for descriptor in (self._to_browser, self._from_browser):
            try:
                os.close(descriptor)
            except OSError:
                pass
        self._reader.join(timeout=10)
        shutil.rmtree(self.profile, ignore_errors=True)
