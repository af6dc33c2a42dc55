"""The permission prompt on Linux: a page asks for notifications, the program asks the player in a
dialog over the game's window, and the answer reaches the page and is kept for the next start in the
data folder. The starts run under openbox, where the dialog gets the focus as on a desktop."""

import os
import re
import subprocess
import unittest

from e2e_support import DisplayTestCase, SessionBus, WindowManager, geometry, setting, wait_until, wayland_only, x11_only

# The page asks on the player's click, which the engine requires for a notification request.
PAGE = b"""<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>fixture</title></head>
<body style="margin:0;height:100vh;background:#446688"><script>
  const report = (kind, fields) => fetch("/report/" + kind + "?" + new URLSearchParams(fields));
  navigator.permissions.query({name: "notifications"}).then(status =>
    report("loaded", {permission: Notification.permission, queried: status.state}));
  const ask = () => Notification.requestPermission().then(answer => report("answer", {answer}));
  addEventListener("click", ask);
  addEventListener("keydown", ask);
</script></body></html>
"""

# A page that the player allowed notifications shows one on the click, and hears the click on it.
NOTIFYING_PAGE = b"""<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>fixture</title></head>
<body style="margin:0;height:100vh;background:#664488"><script>
  const report = (kind, fields) => fetch("/report/" + kind + "?" + new URLSearchParams(fields));
  report("loaded", {permission: Notification.permission});
  addEventListener("click", () => {
    const notification = new Notification("Your turn", {body: "The other side has moved."});
    notification.onclick = () => report("clicked", {});
  });
</script></body></html>
"""

# A page that asks for another kind of permission on the click: what it hears is reported.
OTHER_KINDS_PAGE = b"""<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>fixture</title></head>
<body style="margin:0;height:100vh;background:#448866"><script>
  const report = (kind, fields) => fetch("/report/" + kind + "?" + new URLSearchParams(fields));
  const asks = {
    "clipboard-read": () => navigator.clipboard.readText().then(() => "read", error => error.name),
    "geolocation": () => new Promise(done => navigator.geolocation.getCurrentPosition(
      () => done("located"), error => done("error " + error.code))),
  };
  report("loaded", {permission: Notification.permission});
  addEventListener("click", () => asks[location.hash.slice(1)]().then(answer => report("answer", {answer})));
</script></body></html>
"""

ANSWERS_FILE = os.path.join("data", "com.vornhaldt.talvenor", "site-permissions.txt")


class NotificationService:
    """The test's desktop notification service on `bus`: it records what it shows and clicks on it."""

    def __init__(self, bus):
        self.process = subprocess.Popen([setting("TALVENOR_NOTIFICATION_SERVICE")],
                                        env={"DBUS_SESSION_BUS_ADDRESS": bus.address}, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            self.process.kill()
            raise AssertionError("the notification service did not start")

    def shown(self):
        """(id, first action, summary) of the next notification shown."""
        line = self.process.stdout.readline().split(" ", 3)
        if line[0] != "notify":
            raise AssertionError(f"the notification service said {line}")
        return line[1], line[2], line[3].strip()

    def click(self, notification, action):
        self.process.stdin.write(f"click {notification} {action}\n")
        self.process.stdin.flush()
        if self.process.stdout.readline().strip() != "clicked":
            raise AssertionError("the notification service did not click")

    def stop(self):
        self.process.communicate(input="", timeout=10)


@x11_only("finds the dialog with xdotool and xprop, answers it through XTEST under openbox")
class PermissionPromptTest(DisplayTestCase):
    pages = {"/play/": ("text/html; charset=utf-8", PAGE, []),
             "/notify/": ("text/html; charset=utf-8", NOTIFYING_PAGE, []),
             "/other/": ("text/html; charset=utf-8", OTHER_KINDS_PAGE, [])}

    def setUp(self):
        super().setUp()
        self.started = []
        self.manager = WindowManager(self.xvfb, os.path.join(self.home, "openbox"))
        self.addCleanup(self.manager.stop)

    def begin_case(self):
        """A fresh case: no program of a failed case is left to take this one's launch, no answers."""
        for shell in self.started:
            shell.stop()
        self.started.clear()
        if os.path.exists(self.answers_file()):
            os.remove(self.answers_file())

    def answers_file(self):
        return os.path.join(self.home, ANSWERS_FILE)

    def start_and_ask(self, path="/play/"):
        """Starts the program, and clicks in the page once it has loaded; gives the shell, its window,
        and what Notification.permission and navigator.permissions.query said at the start."""
        shell = self.start(self.server.origin + path)
        self.started.append(shell)
        window = shell.find_window()
        loaded, _ = self.server.report("loaded", timeout=30)
        x, y, width, height = geometry(self.xvfb, window)
        self.xvfb.run("xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1")
        return shell, window, (loaded["permission"], loaded.get("queried"))

    def close(self, shell, window):
        """Closes the game as the player does, so that the next start finds the program ended."""
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0, shell.stderr().decode(errors="replace"))
        shell.stop()

    def dialog_of(self, shell, window, timeout=15):
        """The window titled Talvenor that is transient for the game's window, once it is shown."""
        def search():
            ids = self.xvfb.run("xdotool", "search", "--onlyvisible", "--pid", str(shell.process.pid),
                                "--name", "^Talvenor$", check=False).split()
            for candidate in map(int, ids):
                transient = self.xvfb.run("xprop", "-id", str(candidate), "WM_TRANSIENT_FOR", check=False)
                found = re.search(r"window id # (0x[0-9a-f]+)", transient)
                if found and int(found.group(1), 16) == window:
                    return candidate
            return None
        return wait_until(search, timeout, interval=0.1)

    def test_each_answer_reaches_the_page_and_only_allow_and_block_are_kept(self):
        # (how the player answers, what the page hears, the line kept in the file or None); Return and
        # Space press the button with the focus as the prompt appears, which is Block
        cases = [
            (("key", "alt+a"), "granted", "allow notifications " + self.server.origin),
            (("key", "alt+b"), "denied", "block notifications " + self.server.origin),
            (("key", "Return"), "denied", "block notifications " + self.server.origin),
            (("key", "space"), "denied", "block notifications " + self.server.origin),
            (("key", "Escape"), "denied", None),
            (("close",), "denied", None),
        ]
        for how, heard, kept in cases:
            with self.subTest(answer=how):
                self.begin_case()
                shell, window, _ = self.start_and_ask()
                dialog = self.dialog_of(shell, window)
                self.assertIsNotNone(dialog, "no dialog over the game's window")
                if how[0] == "close":
                    shell.close_window(dialog)
                else:
                    # The window manager gives the new dialog the focus, as on a desktop.
                    self.assertTrue(wait_until(lambda: self.focus() == dialog, 10), "the dialog has no focus")
                    self.xvfb.run("xdotool", "key", how[1])
                answer, _ = self.server.report("answer", timeout=15)
                self.assertEqual(answer["answer"], heard)
                if kept is None:
                    self.assertFalse(os.path.exists(self.answers_file()), "a dismissal was kept")
                else:
                    with open(self.answers_file()) as reader:
                        self.assertIn(kept, reader.read().splitlines())
                self.close(shell, window)

    def test_an_answer_is_kept_for_the_next_start(self):
        # (the key, what the page hears, Notification.permission and the Permissions API's state at the
        # next start: the engine shows a blocked site as one that was never asked, "default" and
        # "prompt", though it is told "denied", and refuses the site's request at once)
        for answer, heard, at_next_start in (("alt+a", "granted", ("granted", "granted")),
                                             ("alt+b", "denied", ("default", "prompt"))):
            with self.subTest(answer=answer):
                self.begin_case()
                shell, window, at_start = self.start_and_ask()
                self.assertEqual(at_start, ("default", "prompt"))
                self.assertIsNotNone(self.dialog_of(shell, window), "no dialog over the game's window")
                self.xvfb.run("xdotool", "key", answer)
                self.assertEqual(self.server.report("answer", timeout=15)[0]["answer"], heard)
                self.close(shell, window)
                # The next start knows the answer from the page's first line, and asks no more.
                shell, window, at_start = self.start_and_ask()
                self.assertEqual(at_start, at_next_start)
                # An answer without a key pressed: no question was put.
                self.assertEqual(self.server.report("answer", timeout=15)[0]["answer"], heard)
                self.assertIsNone(self.dialog_of(shell, window, timeout=0), "asked again")
                self.close(shell, window)

    def test_other_kinds_of_request_are_asked_and_kept_too(self):
        # (the request, what the page hears when the player blocks it)
        cases = [("clipboard-read", "NotAllowedError"), ("geolocation", "error 1")]
        for kind, heard in cases:
            with self.subTest(kind=kind):
                self.begin_case()
                shell, window, _ = self.start_and_ask("/other/#" + kind)
                self.assertIsNotNone(self.dialog_of(shell, window), "no dialog over the game's window")
                self.xvfb.run("xdotool", "key", "alt+b")
                self.assertEqual(self.server.report("answer", timeout=15)[0]["answer"], heard)
                with open(self.answers_file()) as reader:
                    self.assertIn(f"block {kind} {self.server.origin}", reader.read().splitlines())
                self.close(shell, window)

    def test_an_unreadable_answers_file_grants_nothing(self):
        os.makedirs(os.path.dirname(self.answers_file()), exist_ok=True)
        with open(self.answers_file(), "w") as writer:
            writer.write(f"allow notifications {self.server.origin}\nallow notifications\n")
        shell, window, at_start = self.start_and_ask()
        self.assertEqual(at_start, ("default", "prompt"))
        # Asked as if nothing had been answered; Escape refuses.
        self.assertIsNotNone(self.dialog_of(shell, window), "no dialog over the game's window")
        self.xvfb.run("xdotool", "key", "Escape")
        self.assertEqual(self.server.report("answer", timeout=15)[0]["answer"], "denied")

    def test_an_allowed_notification_is_shown_by_the_desktop_and_its_click_brings_the_game_back(self):
        os.makedirs(os.path.dirname(self.answers_file()), exist_ok=True)
        with open(self.answers_file(), "w") as writer:
            writer.write(f"allow notifications {self.server.origin}\n")
        bus = SessionBus(self.home)
        self.addCleanup(bus.stop)
        service = NotificationService(bus)
        self.addCleanup(service.stop)
        shell = self.start(self.server.origin + "/notify/", extra_env={"DBUS_SESSION_BUS_ADDRESS": bus.address})
        window = shell.find_window()
        self.assertEqual(self.server.report("loaded", timeout=30)[0]["permission"], "granted")
        x, y, width, height = geometry(self.xvfb, window)
        self.xvfb.run("xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1")
        notification, action, summary = service.shown()
        self.assertEqual(summary, "Your turn")
        # The player has gone elsewhere: the game is minimized when the notification is clicked.
        self.xvfb.run(setting("TALVENOR_X11_PROBE"), "iconify", str(window))
        self.assertTrue(wait_until(lambda: self.map_state(window) == "IsUnMapped", 10), "the game was not minimized")
        service.click(notification, action)
        self.server.report("clicked", timeout=15)
        self.assertTrue(wait_until(lambda: self.map_state(window) == "IsViewable" and self.focus() == window, 10),
                        "the game did not come back")

    def map_state(self, window):
        found = re.search(r"Map State: (\w+)", self.xvfb.run("xwininfo", "-id", str(window), check=False))
        return found.group(1) if found else None

    def focus(self):
        focused = self.xvfb.run("xdotool", "getwindowfocus", check=False).strip()
        return int(focused) if focused.isdigit() else None


@wayland_only("the dialog as the program's side of the protocol shows it")
class WaylandPermissionPromptTest(DisplayTestCase):
    """On Wayland: the question is a window of its own whose parent is the game window, it has the
    keyboard, and the player's answer reaches the page and is kept."""

    pages = {"/play/": ("text/html; charset=utf-8", PAGE, [])}

    def test_the_question_is_transient_for_the_game_window_and_the_answer_is_kept(self):
        shell = self.start(self.server.origin + "/play/")
        window = shell.find_window()
        loaded, _ = self.server.report("loaded", timeout=30)
        self.assertEqual(loaded["permission"], "default")
        shell.gesture(window)

        def dialog():
            protocol = shell.protocol()
            return [found for found in protocol.toplevels()
                    if found.title == "Talvenor" and found.toplevel != window.toplevel and not found.destroyed and
                    protocol.sent("attach", found.surface)]
        found = wait_until(dialog, 15, interval=0.2)
        self.assertTrue(found, "no dialog within 15 s")
        self.assertEqual(found[0].parent, window.toplevel, "the dialog is not transient for the game window")
        shell.wait_for_keyboard(found[0])
        self.display.press("alt+b")
        self.assertEqual(self.server.report("answer", timeout=15)[0]["answer"], "denied")
        self.assertTrue(wait_until(lambda: not dialog(), 5), "the dialog stayed after the answer")
        with open(os.path.join(self.home, ANSWERS_FILE)) as reader:
            self.assertIn(f"block notifications {self.server.origin}", reader.read().splitlines())
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)


if __name__ == "__main__":
    unittest.main()
