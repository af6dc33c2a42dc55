#!/usr/bin/env python3
"""The main window's states and the page inside it, under Wine with the stand-in WebView2 runtime:

- keyboard focus: the runtime's page window takes the keyboard focus only through
  ICoreWebView2Controller::MoveFocus, so the page gets key presses only when our side moves the
  focus into it: after the window is created, when it is activated again after another window was
  in front, and when a second launch brings it forward;
- visibility: the runtime is not told when our top-level window is minimised or hidden, so the page's
  document.visibilityState follows the controller's IsVisible alone: hidden while the window is
  minimised or hidden, visible again when it is restored, maximised or shown, also by the ways of
  showing that send no WM_SHOWWINDOW; MoveFocus, which the runtime refuses while the web view is
  hidden, is not relied on then;
- the page's full screen: while the page holds a full-screen element the window covers its monitor
  without a frame, a taskbar's part of it too, and afterwards it is back at its place, size, style and
  maximised state.

Focus, key presses, visibility and the window are what the stand-in saw from inside our process
(its control channel: focus, key, visibility, full_screen, window); other programs' actions
(covering, activating, minimising, hiding) are taken with window_tool.exe in the same prefix.
"""

import contextlib
import os
import subprocess
import time
import unittest

import wine_session

GAME_URL = "http://127.0.0.1:8123/play/"
START_TIMEOUT = 60
STATE_TIMEOUT = 20

VK_A, VK_SPACE = 0x41, 0x20
SW_HIDE, SW_SHOWNORMAL, SW_MAXIMIZE, SW_SHOW, SW_MINIMIZE, SW_RESTORE = 0, 1, 3, 5, 6, 9

WS_POPUP = 0x80000000
WS_MINIMIZE, WS_MAXIMIZE = 0x20000000, 0x01000000
WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX = 0x00C00000, 0x00080000, 0x00040000, 0x00020000, 0x00010000
WS_OVERLAPPEDWINDOW = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX

# Taskbars that leave the desktop's work area smaller than the monitor, by the screen's size.
TASKBAR_SIZE = 80
TASKBARS = [
    ("bottom", lambda width, height: (0, 0, width, height - TASKBAR_SIZE)),
    ("left", lambda width, height: (TASKBAR_SIZE, 0, width, height)),
]

# What another program does to the window, and what the page's document.visibilityState is then.
VISIBILITY_STEPS = [
    ("minimise", SW_MINIMIZE, "hidden"),
    ("restore", SW_RESTORE, "visible"),
    ("hide", SW_HIDE, "hidden"),
    ("show", SW_SHOW, "visible"),
    ("minimise again", SW_MINIMIZE, "hidden"),
    ("maximise from minimised", SW_MAXIMIZE, "visible"),
    ("restore from maximised", SW_RESTORE, "visible"),
]


def size_of(rect):
    return rect["right"] - rect["left"], rect["bottom"] - rect["top"]


class WindowStatesTest(wine_session.WindowToolTestCase):

    # --- helpers -----------------------------------------------------------------------------------

    def start(self):
        run = self.session.start(GAME_URL, control=True)
        run.wait_until_shown(START_TIMEOUT)
        return run

    def cover(self):
        """Another program's window takes the foreground; it runs until the prefix is ended."""
        process = subprocess.Popen([self.session.wine64, self.tool_exe, "cover"], env=self.session.env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (process.kill(), process.wait(), process.stdout.close()))
        self.assertEqual(process.stdout.readline().decode().strip(), "ready foreground")

    def poll(self, run, what, ask, condition):
        """Asks the stand-in (`ask`) until `condition` holds for its answer; fails with the last answer."""
        deadline = time.monotonic() + STATE_TIMEOUT
        while True:
            answer = ask()
            if condition(answer):
                return answer
            if run.process.poll() is not None:
                raise AssertionError(f"the program exited with {run.process.returncode} while waiting for {what}")
            if time.monotonic() > deadline:
                raise AssertionError(f"no {what} after {STATE_TIMEOUT} s; last answer: {answer}")
            time.sleep(0.2)

    def wait_for_focus(self, run, where):
        return self.poll(run, f"the keyboard focus on the {where}", lambda: run.command("focus"),
                         lambda f: f["focus"] == where)

    def assert_page_gets_keys(self, run, why):
        focus = run.command("focus")
        self.assertEqual((focus["focus"], focus["foreground"]), ("surface", True), f"{why}: {focus}")
        for key in (VK_A, VK_SPACE):
            pressed = run.command("key", str(key))
            self.assertEqual((pressed["delivered_to"], pressed["page_received"]), ("surface", True), f"{why}: {pressed}")

    def window(self, run):
        answer = run.command("window")
        self.assertTrue(answer["alive"], answer)
        return answer

    def wait_for_window(self, run, what, condition):
        return self.poll(run, what, lambda: self.window(run), condition)

    # --- keyboard focus ----------------------------------------------------------------------------

    def test_the_page_has_the_keyboard_once_the_window_is_shown(self):
        run = self.start()
        focus = self.poll(run, "the window in the foreground", lambda: run.command("focus"), lambda f: f["foreground"])
        self.assertEqual(focus["active"], "top_level")
        self.wait_for_focus(run, "surface")
        self.assert_page_gets_keys(run, "after start-up")
        moves = run.calls("ICoreWebView2Controller.MoveFocus")
        self.assertTrue(moves, "MoveFocus was never called")
        self.assertEqual({m["reason"] for m in moves}, {0}, "COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC")

    def test_the_page_gets_the_keyboard_back_when_the_window_is_activated_again(self):
        run = self.start()
        self.wait_for_focus(run, "surface")
        self.cover()
        away = run.command("focus")
        self.assertFalse(away["foreground"], away)
        pressed = run.command("key", str(VK_A))
        self.assertFalse(pressed["page_received"], "the page got a key while another program was in front")
        self.assertEqual(self.tool("activate", wine_session.WINDOW_TITLE), "foreground")
        self.wait_for_focus(run, "surface")
        self.assert_page_gets_keys(run, "after re-activation")

    def test_the_page_has_the_keyboard_after_a_second_launch_brings_the_window_forward(self):
        run = self.start()
        self.wait_for_focus(run, "surface")
        self.cover()
        second = self.session.start(GAME_URL)
        self.assertEqual(second.watch_until_exit(30), 0, second.stderr_lines())
        self.poll(run, "the window in the foreground", lambda: run.command("focus"), lambda f: f["foreground"])
        self.wait_for_focus(run, "surface")
        self.assert_page_gets_keys(run, "after the second launch")

    # --- visibility --------------------------------------------------------------------------------

    def test_the_page_is_hidden_while_the_window_is_minimised_or_hidden(self):
        run = self.start()
        self.assertEqual(run.command("visibility")["visibilityState"], "visible")
        for what, command, expected in VISIBILITY_STEPS:
            with self.subTest(what):
                self.tool("show", wine_session.WINDOW_TITLE, str(command))
                self.poll(run, f"visibilityState {expected} after {what}", lambda: run.command("visibility"),
                          lambda v: v["visibilityState"] == expected)
        puts = [c["isVisible"] for c in run.calls("ICoreWebView2Controller.put_IsVisible")]
        # Each change once: hidden, visible, hidden, visible, hidden, visible.
        self.assertEqual(puts, [False, True, False, True, False, True], "put_IsVisible calls")
        states = [o["visibilityState"] for o in run.observations("PageVisibility")]
        self.assertEqual(states, ["hidden", "visible", "hidden", "visible", "hidden", "visible"])

    def test_the_hidden_window_shown_by_another_program_shows_the_page(self):
        run = self.start()
        # Ways of showing that Windows does not announce with WM_SHOWWINDOW: SetWindowPos never does,
        # ShowWindow does not for SW_SHOWNORMAL (which the stand-in plays by keeping the message away).
        for what, tool in (("SetWindowPos with SWP_SHOWWINDOW", ("show-by-position", wine_session.WINDOW_TITLE)),
                           ("ShowWindow with SW_SHOWNORMAL", ("show", wine_session.WINDOW_TITLE, str(SW_SHOWNORMAL)))):
            with self.subTest(what):
                self.tool("show", wine_session.WINDOW_TITLE, str(SW_HIDE))
                self.poll(run, f"visibilityState hidden before {what}", lambda: run.command("visibility"),
                          lambda v: v["visibilityState"] == "hidden")
                if tool[0] == "show":
                    self.assertTrue(run.command("withhold_show_message")["withholding"])
                self.tool(*tool)
                self.wait_for_window(run, f"the window shown by {what}", lambda w: w["visible"])
                self.poll(run, f"visibilityState visible after {what}", lambda: run.command("visibility"),
                          lambda v: v["visibilityState"] == "visible")
        self.assertEqual(len(run.observations("ShowWindowMessageWithheld")), 1, "SW_SHOWNORMAL came with WM_SHOWWINDOW")
        puts = [c["isVisible"] for c in run.calls("ICoreWebView2Controller.put_IsVisible")]
        self.assertEqual(puts, [False, True, False, True], "put_IsVisible calls")

    def test_the_page_has_the_keyboard_after_the_window_comes_back_from_minimised(self):
        run = self.start()
        self.wait_for_focus(run, "surface")
        # Activated while still minimised (Alt+Tab to it), the window is in the foreground while the page
        # is hidden; a web view made again then (its browser process ended) starts hidden.
        for what, command, activated, rebuilt in (("restore", SW_RESTORE, False, False),
                                                  ("maximise", SW_MAXIMIZE, False, False),
                                                  ("activate, then restore", SW_RESTORE, True, False),
                                                  ("activate, a new web view, then restore", SW_RESTORE, True, True)):
            with self.subTest(what):
                self.tool("show", wine_session.WINDOW_TITLE, str(SW_MINIMIZE))
                self.poll(run, "visibilityState hidden", lambda: run.command("visibility"),
                          lambda v: v["visibilityState"] == "hidden")
                if activated:
                    self.tool("activate", wine_session.WINDOW_TITLE)
                    self.assertTrue(self.window(run)["iconic"], "activating restored the window")
                if rebuilt:
                    web_views = len(run.calls("ICoreWebView2.Navigate")) + 1
                    self.assertTrue(run.command("process_failed", "0")["web_view_closed"])
                    run.wait_for("the new web view navigated",
                                 lambda: len(run.calls("ICoreWebView2.Navigate")) >= web_views, START_TIMEOUT)
                    self.poll(run, "the new web view hidden", lambda: run.command("visibility"),
                              lambda v: v["visibilityState"] == "hidden")
                self.tool("show", wine_session.WINDOW_TITLE, str(command))
                self.poll(run, "the window in the foreground", lambda: run.command("focus"), lambda f: f["foreground"])
                self.wait_for_focus(run, "surface")
                self.assert_page_gets_keys(run, f"after {what}")
        # The runtime refuses MoveFocus while the web view is hidden: the page's focus is not asked for then.
        refused = [m for m in run.calls("ICoreWebView2Controller.MoveFocus") if m["hr"] != "0x00000000"]
        self.assertEqual(refused, [], "MoveFocus called while the web view was hidden")

    # --- the page's full screen --------------------------------------------------------------------

    def assert_covers_the_monitor(self, run, window):
        self.assertEqual(window["window_rect"], window["monitor_rect"], "the window covers its monitor")
        self.assertEqual(window["style"] & WS_POPUP, WS_POPUP, hex(window["style"]))
        self.assertEqual(window["style"] & (WS_OVERLAPPEDWINDOW | WS_MAXIMIZE | WS_MINIMIZE), 0,
                         f"a frame, title bar or maximised state is left: {hex(window['style'])}")
        self.assertEqual(size_of(window["client_rect"]), size_of(window["monitor_rect"]))
        # The web view follows the client area.
        bounds = run.calls("ICoreWebView2Controller.put_Bounds")[-1]
        self.assertEqual(size_of(bounds["bounds"]), size_of(window["monitor_rect"]), bounds)
        self.assertEqual(window["page_rect_in_client"], window["client_rect"])

    def assert_back_as_before(self, run, window, before):
        for key in ("style", "ex_style", "window_rect", "client_rect", "zoomed", "visible"):
            self.assertEqual(window[key], before[key], f"{key} after full screen; before: {before}")
        bounds = run.calls("ICoreWebView2Controller.put_Bounds")[-1]
        self.assertEqual(size_of(bounds["bounds"]), size_of(before["client_rect"]), bounds)

    @contextlib.contextmanager
    def work_area(self, left, top, right, bottom):
        """The desktop's work area (the monitor less a taskbar) for the runs started inside. Wine's X11
        driver makes each monitor's rcWork from the root window's _NET_WORKAREA, which a desktop's panel
        sets, as its processes start (SPI_SETWORKAREA changes only what the calling process reads back).
        Afterwards the runs and the prefix's Wine processes end, and the work area is the screen again."""
        xprop = wine_session.find_tool(["xprop"], "xprop", "x11-utils")
        display = {**os.environ, "DISPLAY": self.session.display.display}

        def change(*arguments):
            subprocess.run([xprop, "-root", *arguments], env=display, check=True, capture_output=True)
        change("-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", f"{left}, {top}, {right - left}, {bottom - top}")
        try:
            yield
        finally:
            self.tearDown()
            change("-remove", "_NET_WORKAREA")

    def test_the_page_in_full_screen_covers_the_monitor_and_the_window_comes_back(self):
        self.full_screen_and_back(self.start())

    def test_the_page_in_full_screen_covers_the_taskbar_too(self):
        width, height = (int(size) for size in wine_session.SCREEN.split("x")[:2])
        for place, area_on in TASKBARS:
            area = area_on(width, height)
            with self.subTest(taskbar=place), self.work_area(*area):
                run = self.start()
                window = self.window(run)
                self.assertEqual(window["monitor_rect"], {"left": 0, "top": 0, "right": width, "bottom": height})
                self.assertEqual(window["work_rect"], dict(zip(("left", "top", "right", "bottom"), area)),
                                 "the work area of our window's monitor")
                self.full_screen_and_back(run)

    def full_screen_and_back(self, run):
        """The page enters and leaves full screen, from the window at its place and from it maximised."""
        for maximised in (False, True):
            with self.subTest(maximised=maximised):
                if maximised:
                    self.tool("show", wine_session.WINDOW_TITLE, str(SW_MAXIMIZE))
                    self.wait_for_window(run, "the window maximised", lambda w: w["zoomed"])
                before = self.window(run)
                self.assertEqual(before["style"] & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW, hex(before["style"]))
                self.assertNotEqual(before["window_rect"], before["monitor_rect"])

                entered = run.command("full_screen", "1")
                self.assertEqual((entered["changed"], entered["handlers"]), (True, 1), entered)
                self.assertTrue(run.calls("ICoreWebView2.get_ContainsFullScreenElement")[-1]["returned"])
                during = self.wait_for_window(run, "the window covering its monitor",
                                              lambda w: w["window_rect"] == w["monitor_rect"])
                self.assert_covers_the_monitor(run, during)

                left = run.command("full_screen", "0")
                self.assertEqual((left["changed"], left["handlers"]), (True, 1), left)
                after = self.wait_for_window(run, "the window back in its place",
                                             lambda w: w["window_rect"] == before["window_rect"])
                self.assert_back_as_before(run, after, before)
        # The user's own restore after that still gives the window its normal place.
        self.tool("show", wine_session.WINDOW_TITLE, str(SW_RESTORE))
        restored = self.wait_for_window(run, "the window restored", lambda w: not w["zoomed"])
        self.assertEqual(restored["style"] & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW)


if __name__ == "__main__":
    unittest.main(verbosity=2)
