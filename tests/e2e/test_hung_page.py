"""A page that stops responding, on Linux: a reload key brings a hung page back at once, with what it
stored; left alone, the player is asked in a dialog of the program's, transient for the game window,
whether to wait or to reload; waiting asks again only later, reloading brings the page back (and is no
crash for the crash recovery), and the question goes away by itself when the page answers again. A
page that waits for the player in its own dialog is not hung."""

import os
import signal
import time
import unittest

from e2e_support import DisplayTestCase, Screenshot, WindowManager, geometry, wait_until, wayland_only, x11_only

# Counts its visits in local storage and reports each load with the count it found; then, started by
# a timer, runs `stop`: a script that never returns, or (on the first visit only) one that returns
# after a while, or one of the page's own dialogs.
PAGE = """<!doctype html>
<html lang="en">
  <head><meta charset="utf-8"><title>fixture game</title></head>
  <body style="margin:0;background:#2a4f6e">
    <script>
      const visits = Number(localStorage.getItem("visits") || "0");
      localStorage.setItem("visits", String(visits + 1));
      fetch("/report/loaded?visits=" + visits).then(() => setTimeout(() => {{
        {stop}
      }}, 300));
    </script>
  </body>
</html>
"""

HANG = "for (;;) {}"
# The page waits for the player in one of its dialogs, then goes on, and hangs a little later.
WAITING = """if (visits > 0) return;
        {dialog};
        fetch("/report/going-on");
        setTimeout(() => {{ for (;;) {{}} }}, 3000);"""
STALL_SECONDS = 16
STALL = f"""if (visits > 0) return;
        const end = Date.now() + {STALL_SECONDS * 1000};
        while (Date.now() < end) {{}}
        fetch("/report/going-on");"""

PAGES = {
    "/hang/": ("text/html; charset=utf-8", PAGE.format(stop=HANG).encode(), []),
    "/stall/": ("text/html; charset=utf-8", PAGE.format(stop=STALL).encode(), []),
    "/alert/": ("text/html; charset=utf-8", PAGE.format(stop=WAITING.format(dialog='alert("A question")')).encode(), []),
    "/print/": ("text/html; charset=utf-8", PAGE.format(stop=WAITING.format(dialog="print()")).encode(), []),
}

# The player is asked after about 10 s of silence: a few seconds more for our wait.
ASKED_WITHIN = 20
# A reload key on a page silent past the threshold reloads in about a second (a new web process
# loads the page); a key that waits for the engine's own 3 s first takes longer.
RELOADED_AT_ONCE_WITHIN = 2.0


@x11_only("finds the dialog with xdotool and xprop, answers it through XTEST under openbox")
class HungPageTest(DisplayTestCase):
    pages = PAGES

    def setUp(self):
        super().setUp()
        self.manager = WindowManager(self.xvfb, os.path.join(self.home, "openbox"))
        self.addCleanup(self.manager.stop)

    def start_game(self, path, home=None):
        self.drain()  # what earlier tests' pages reported
        shell = self.start(self.server.origin + path, home=home)
        window = shell.find_window()
        loaded, _ = self.server.report("loaded", timeout=30)
        self.assertEqual(loaded["visits"], "0")
        # Where the player's keys go: the page.
        x, y, width, height = geometry(self.xvfb, window)
        self.xvfb.run("xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1")
        return shell, window

    def dialogs(self, shell, window):
        """The program's visible windows titled "Talvenor" other than the game window."""
        ids = self.xvfb.run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(shell.process.pid),
                            "--name", "^Talvenor$", check=False).split()
        return [int(found) for found in ids if int(found) != window]

    def wait_for_dialog(self, shell, window, timeout=ASKED_WITHIN):
        found = wait_until(lambda: self.dialogs(shell, window), timeout, interval=0.2)
        self.assertTrue(found, f"no dialog within {timeout} s")
        self.assertEqual(len(found), 1, "more than one dialog")
        dialog = found[0]
        transient = self.xvfb.run("xprop", "-id", str(dialog), "WM_TRANSIENT_FOR")
        self.assertIn(hex(window), transient, "the dialog is not transient for the game window")
        return dialog

    def wait_for_no_dialog(self, shell, window, timeout, why):
        self.assertTrue(wait_until(lambda: not self.dialogs(shell, window), timeout, interval=0.2), why)

    def press(self, *keys):
        self.xvfb.run("xdotool", "key", "--delay", "100", *keys)

    def drain(self):
        while not self.server.reports.empty():
            self.server.reports.get_nowait()

    def test_a_reload_key_on_a_hung_page_reloads_it_at_once_with_its_storage(self):
        shell, window = self.start_game("/hang/")
        # The keys without the cache too: the page comes back in a new process, whose memory cache is
        # empty. Pressed soon after the page hung (the page gets the key first, and never answers), or
        # once it has been silent for a while: longer than the 3 s after which a key reloads at once.
        for visit, (keys, hung_for) in enumerate((("F5", 1), ("F5", 6), ("ctrl+r", 1), ("ctrl+F5", 6),
                                                   ("shift+F5", 1), ("ctrl+shift+r", 6)), start=1):
            time.sleep(hung_for)
            hung = shell.engine_processes("WebKitWebProcess")
            requests = len(self.server.headers)
            pressed = time.monotonic()
            self.press(keys)
            loaded, _ = self.server.report("loaded", timeout=10)
            took = time.monotonic() - pressed
            if hung_for > 3:
                # At once: a new web process and the page's load, not a wait for the page to see the key.
                self.assertLess(took, RELOADED_AT_ONCE_WITHIN, f"{keys} on a page silent for {hung_for} s")
            self.assertEqual(loaded["visits"], str(visit), f"what the page stored, after {keys}")
            self.assertTrue(wait_until(lambda: not set(hung) & set(shell.engine_processes("WebKitWebProcess")), 10),
                            f"the hung web process is still there after {keys}")
            made = [path for path, _ in self.server.headers[requests:]]
            self.assertEqual(made, ["/hang/"], f"page requests after {keys}")
        self.assertEqual(self.dialogs(shell, window), [], "the player was asked although a key reloaded")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)

    def test_left_alone_the_player_is_asked_and_reload_brings_the_page_back_as_no_crash(self):
        shell, window = self.start_game("/hang/")
        asked = time.monotonic()
        dialog = self.wait_for_dialog(shell, window)
        # About 10 s after the page went silent, not at once.
        self.assertGreater(time.monotonic() - asked, 8, "asked before the page was silent for long")
        Screenshot(self.xvfb, self.artifact("hung-page-dialog.png"))
        hung = shell.engine_processes("WebKitWebProcess")
        # Wait has the focus; the button before it is Reload.
        self.press("shift+Tab", "Return")
        loaded, _ = self.server.report("loaded", timeout=10)
        self.assertEqual(loaded["visits"], "1")
        self.wait_for_no_dialog(shell, window, 5, "the dialog stayed after Reload")
        self.assertFalse(set(hung) & set(shell.engine_processes("WebKitWebProcess")), "the hung process is still there")

        # The process ended for the reload is no crash: a crash now is the first, and is recovered
        # from by loading the page again, not with the page that says the game stopped.
        os.kill(shell.engine_processes("WebKitWebProcess")[0], signal.SIGKILL)
        loaded, _ = self.server.report("loaded", timeout=20)
        self.assertEqual(loaded["visits"], "2", "the page after a crash that followed a reload")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)

    def test_waiting_keeps_the_page_and_asks_again_only_later(self):
        shell, window = self.start_game("/hang/")
        hung = shell.engine_processes("WebKitWebProcess")
        loads = self.server.requests.count("/hang/")
        # Escape means waiting, as do the Wait button (with the focus: Return) and a click on it.
        for answer in (("Escape",), ("Return",), ("click",)):
            dialog = self.wait_for_dialog(shell, window)
            if answer == ("click",):
                self.click_wait(dialog)
            else:
                self.press(*answer)
            self.wait_for_no_dialog(shell, window, 5, f"the dialog stayed after {answer}")
            answered = time.monotonic()
            # Not asked again at once.
            time.sleep(6)
            self.assertEqual(self.dialogs(shell, window), [], f"asked again at once after {answer}")
            self.wait_for_dialog(shell, window, timeout=10)
            self.assertGreater(time.monotonic() - answered, 9, f"asked again too soon after {answer}")
            self.assertEqual(self.server.requests.count("/hang/"), loads, f"the page was loaded again after {answer}")
            self.assertEqual(shell.engine_processes("WebKitWebProcess"), hung, f"the page's process after {answer}")
        # Closing the game window with the question open ends the program as always.
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)

    def click_wait(self, dialog):
        """Clicks the Wait button: the buttons share the dialog's bottom row, Wait the right half."""
        x, y, width, height = geometry(self.xvfb, dialog)
        self.xvfb.run("xdotool", "mousemove", str(x + width * 3 // 4), str(y + height - 12), "click", "1")

    def test_a_page_waiting_for_the_player_in_its_dialog_is_not_hung(self):
        # The page's dialog, and the key that answers it.
        for path, answer in (("/alert/", "Return"), ("/print/", "Escape")):
            with self.subTest(path):
                home = os.path.join(self.home, path.strip("/"))
                os.makedirs(home)
                shell, window = self.start_game(path, home)
                # Longer than a hung page takes to be asked about.
                time.sleep(15)
                self.assertEqual(self.dialogs(shell, window), [], f"asked about a page waiting in {path}")
                Screenshot(self.xvfb, self.artifact(f"hung-page-waiting-{path.strip('/')}.png"))
                self.press(answer)
                self.server.report("going-on", timeout=5)
                # Once it has gone on, a hang is noticed again.
                self.wait_for_dialog(shell, window)
                shell.close_window(window)
                self.assertEqual(shell.wait(timeout=20), 0)

    def test_the_question_goes_away_by_itself_when_the_page_answers_again(self):
        shell, window = self.start_game("/stall/")
        loads = self.server.requests.count("/stall/")
        self.wait_for_dialog(shell, window)
        self.server.report("going-on", timeout=STALL_SECONDS)
        self.wait_for_no_dialog(shell, window, 5, "the dialog stayed after the page went on")
        self.assertEqual(self.server.requests.count("/stall/"), loads, "the page was loaded again")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)


@wayland_only("the dialog as the program's side of the protocol shows it")
class WaylandHungPageTest(DisplayTestCase):
    """On Wayland: the question is a window of its own whose parent is the game window, it has the
    keyboard, and its Reload brings the page back; the game window then closes as always."""

    pages = PAGES

    def dialogs(self, shell, window):
        """The program's shown top-level windows titled "Talvenor" other than the game window."""
        protocol = shell.protocol()
        return [found for found in protocol.toplevels()
                if found.title == "Talvenor" and found.toplevel != window.toplevel and not found.destroyed and
                protocol.sent("attach", found.surface)]

    def test_the_question_is_transient_for_the_game_window_and_reload_answers_it(self):
        shell = self.start(self.server.origin + "/hang/")
        window = shell.find_window()
        loaded, _ = self.server.report("loaded", timeout=30)
        self.assertEqual(loaded["visits"], "0")
        asked = time.monotonic()
        found = wait_until(lambda: self.dialogs(shell, window), ASKED_WITHIN, interval=0.2)
        self.assertTrue(found, f"no dialog within {ASKED_WITHIN} s")
        self.assertGreater(time.monotonic() - asked, 8, "asked before the page was silent for long")
        self.assertEqual(len(found), 1, "more than one dialog")
        dialog = found[0]
        self.assertEqual(dialog.parent, window.toplevel, "the dialog is not transient for the game window")
        shell.wait_for_keyboard(dialog)
        # Wait has the focus; the button before it is Reload.
        self.display.press("shift+Tab", "Return")
        loaded, _ = self.server.report("loaded", timeout=10)
        self.assertEqual(loaded["visits"], "1")
        self.assertTrue(wait_until(lambda: not self.dialogs(shell, window), 5), "the dialog stayed after Reload")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)


if __name__ == "__main__":
    unittest.main()
