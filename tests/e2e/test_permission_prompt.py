"""The permission prompt on Linux: a page asks for notifications, the program asks the player in a
dialog over the game's window, and the answer reaches the page and is kept for the next start in the
data folder. The starts run under openbox, where the dialog gets the focus as on a desktop."""

import os
import re
import unittest

from e2e_support import DisplayTestCase, WindowManager, geometry, wait_until

# The page asks on the player's click, which the engine requires for a notification request.
PAGE = b"""<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>fixture</title></head>
<body style="margin:0;height:100vh;background:#446688"><script>
  const report = (kind, fields) => fetch("/report/" + kind + "?" + new URLSearchParams(fields));
  navigator.permissions.query({name: "notifications"}).then(status =>
    report("loaded", {permission: Notification.permission, queried: status.state}));
  addEventListener("click", () => Notification.requestPermission().then(answer => report("answer", {answer})));
</script></body></html>
"""

ANSWERS_FILE = os.path.join("data", "com.vornhaldt.talvenor", "site-permissions.txt")


class PermissionPromptTest(DisplayTestCase):
    pages = {"/play/": ("text/html; charset=utf-8", PAGE, [])}

    def setUp(self):
        super().setUp()
        self.manager = WindowManager(self.xvfb, os.path.join(self.home, "openbox"))
        self.addCleanup(self.manager.stop)

    def answers_file(self):
        return os.path.join(self.home, ANSWERS_FILE)

    def start_and_ask(self):
        """Starts the program, and clicks in the page once it has loaded; gives the shell, its window,
        and what Notification.permission and navigator.permissions.query said at the start."""
        shell = self.start(self.server.origin + "/play/")
        window = shell.find_window()
        loaded, _ = self.server.report("loaded", timeout=30)
        x, y, width, height = geometry(self.xvfb, window)
        self.xvfb.run("xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1")
        return shell, window, (loaded["permission"], loaded["queried"])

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
        # (how the player answers, what the page hears, the line kept in the file or None)
        cases = [
            (("key", "alt+a"), "granted", "allow notifications " + self.server.origin),
            (("key", "alt+b"), "denied", "block notifications " + self.server.origin),
            (("key", "Escape"), "denied", None),
            (("close",), "denied", None),
        ]
        for how, heard, kept in cases:
            with self.subTest(answer=how):
                if os.path.exists(self.answers_file()):
                    os.remove(self.answers_file())
                shell, window, _ = self.start_and_ask()
                dialog = self.dialog_of(shell, window)
                self.assertIsNotNone(dialog, "no dialog over the game's window")
                if how[0] == "close":
                    shell.close_window(dialog)
                else:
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
                if os.path.exists(self.answers_file()):
                    os.remove(self.answers_file())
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


if __name__ == "__main__":
    unittest.main()
