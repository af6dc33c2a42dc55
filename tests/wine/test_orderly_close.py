#!/usr/bin/env python3
"""How the game ends on Windows, under Wine with the stand-in WebView2 runtime: the controller's Close
neither fires beforeunload nor lets the page's pagehide and unload handlers run, so before it the page
must hear what a closed browser tab's page hears: hidden (IsVisible FALSE), then left (a navigation
to about:blank, which runs the page's beforeunload, then at its commit pagehide and unload, and ends with
that navigation's NavigationCompleted, told by its id; a script's answer from the empty document proves
nothing, it may come before the old page's unload). A page whose beforeunload asks to stay is answered
"Leave" by the program without any dialog on screen (the runtime's own script dialogs are off, its
ScriptDialogOpening accepted). That holds for the close button (WM_DELETE_WINDOW, which Wine turns into
WM_CLOSE) and for the end of the session (WM_QUERYENDSESSION answered TRUE, then WM_ENDSESSION, which
returns only after the close: the process may be ended at once afterwards); an end of the session that
another program cancelled (WM_ENDSESSION FALSE) leaves the game as it was. A navigation that never
completes still lets the program end with 0 within the page's 2 s and a little more.

What the page saw is what the stand-in logged (PageVisibility, PageLifecycle), in the order of the
log; the session's end is sent with window_tool.exe from another process of the same logon.
"""

import json
import time
import unittest

import wine_session

GAME_URL = "http://127.0.0.1:8123/play/"
START_TIMEOUT = 60
EXIT_TIMEOUT = 30
# The page's handlers get 2 s; the rest of the close is a moment. Measured in the log, from the
# navigation away to Close: Wine itself spends up to 2 s hiding a window on a display without a
# window manager, and a while ending a process.
HANDLER_TIME = 2.0
CLOSE_TIME = 0.5
MAIN_WINDOW_CLASS = "PlatformWindow"
OPERATION_CANCELED = 14  # COREWEBVIEW2_WEB_ERROR_STATUS, as Microsoft's documentation numbers it
IDENTIFIER = "com.vornhaldt.talvenor"
# The stand-in logs every launch message the handover window receives, with the main window then.
WATCH_HANDOVER = {"TALVENOR_FAKE_WEBVIEW2_HANDOVER_CLASS": IDENTIFIER + "-sic",
                  "TALVENOR_FAKE_WEBVIEW2_HANDOVER_TITLE": IDENTIFIER + "-siw"}


def close_time(log):
    """Seconds from the navigation to about:blank to the controller's Close."""
    away = [e["t_us"] for e in log if e.get("call") == "ICoreWebView2.Navigate" and e["uri"] == "about:blank"]
    closed = [e["t_us"] for e in log if e.get("call") == "ICoreWebView2Controller.Close"]
    return (closed[-1] - away[-1]) / 1e6


def close_sequence(log):
    """The steps of the close, in the order of the log, from the page's hiding on."""
    steps = []
    blank_ids = set()
    for entry in log:
        if entry.get("observation") == "PageVisibility" and entry["visibilityState"] == "hidden":
            steps = ["hidden"]  # the last hiding before the close is where the close began
        elif entry.get("call") == "ICoreWebView2.Navigate" and entry["uri"] == "about:blank":
            steps.append("navigate about:blank")
        elif entry.get("observation") == "PageLifecycle":
            asks = ", asking to stay" if entry.get("asks_to_stay") else ""
            steps.append(f"{entry['event']} of {entry['address']} while {entry['visibilityState']}{asks}")
        elif entry.get("observation") == "BeforeUnloadAnswered":
            steps.append(f"answered {entry['answer']}")
        elif entry.get("observation") in ("ScriptDialogShown", "ScriptDialogClosed"):
            steps.append(f"{entry['observation']} {entry['kind']}")
        elif entry.get("observation") == "NavigationCommitted" and entry["uri"] == "about:blank":
            blank_ids.add(entry["navigation_id"])
        elif entry.get("observation") == "NavigationCompleted" and entry["navigation_id"] in blank_ids:
            steps.append("about:blank completed")
        elif entry.get("call") == "ICoreWebView2Controller.Close":
            steps.append("close")
    return steps


EXPECTED = ["hidden", "navigate about:blank",
            f"beforeunload of {GAME_URL} while hidden", f"pagehide of {GAME_URL} while hidden",
            f"unload of {GAME_URL} while hidden", "about:blank completed", "close"]
# A page whose beforeunload asks to stay: answered Leave with no dialog, then left as any other.
EXPECTED_ASKING = ["hidden", "navigate about:blank",
                   f"beforeunload of {GAME_URL} while hidden, asking to stay", "answered leave",
                   f"pagehide of {GAME_URL} while hidden", f"unload of {GAME_URL} while hidden",
                   "about:blank completed", "close"]
ASK_BEFORE_LEAVING = {"TALVENOR_FAKE_WEBVIEW2_ASK_BEFORE_LEAVING": "1"}


class OrderlyCloseTest(wine_session.WindowToolTestCase):

    def start(self, extra_env=None):
        run = self.session.start(GAME_URL, extra_env=extra_env)
        windows = run.wait_until_shown(START_TIMEOUT)
        run.wait_for("the game page's commit",
                     lambda: [e for e in run.observations("NavigationCommitted") if e["uri"] == GAME_URL], START_TIMEOUT)
        return run, windows[0]

    def end(self, run, window, how):
        """Ends the program by the "close button" or the "end of the session"; it exits with 0."""
        if how == "close button":
            run.close_window(window)
        else:
            answer = json.loads(self.tool("endsession", MAIN_WINDOW_CLASS, wine_session.WINDOW_TITLE))
            self.assertFalse(answer["window_after"], "the window is gone when WM_ENDSESSION returns")
        self.assertEqual(run.wait_exit(EXIT_TIMEOUT), 0)

    def test_the_close_button_lets_the_page_leave_before_the_controller_closes(self):
        run, window = self.start()
        run.close_window(window)
        self.assertEqual(run.wait_exit(EXIT_TIMEOUT), 0)
        self.assertEqual(close_sequence(run.log()), EXPECTED)
        self.assertLess(close_time(run.log()), CLOSE_TIME)

    def test_the_end_of_the_session_closes_the_same_way_before_wm_endsession_returns(self):
        run, _ = self.start()
        answer = json.loads(self.tool("endsession", MAIN_WINDOW_CLASS, wine_session.WINDOW_TITLE))
        self.assertEqual(answer["query_answer"], 1, "WM_QUERYENDSESSION is answered TRUE")
        self.assertFalse(answer["window_after"], "the window is gone when WM_ENDSESSION returns")
        log = run.log()
        self.assertEqual(close_sequence(log), EXPECTED)
        closed = [entry for entry in log if entry.get("call") == "ICoreWebView2Controller.Close"]
        self.assertLess(closed[-1]["t_us"], answer["ended_at_us"], "Close came after WM_ENDSESSION returned")
        self.assertEqual(run.wait_exit(EXIT_TIMEOUT), 0)

    def test_a_cancelled_end_of_the_session_leaves_the_window_and_the_page_as_they_were(self):
        # Another program refused to end: Windows sends WM_ENDSESSION with FALSE, and the player goes on.
        run, window = self.start()
        before = len(run.log())
        answer = json.loads(self.tool("endsession", MAIN_WINDOW_CLASS, wine_session.WINDOW_TITLE, "--cancelled"))
        self.assertEqual(answer["query_answer"], 1, "WM_QUERYENDSESSION is answered TRUE")
        self.assertTrue(answer["window_after"], "the window went although the session goes on")
        # Longer than a close takes to show in the log.
        time.sleep(HANDLER_TIME)
        after = run.log()[before:]
        self.assertEqual([e["uri"] for e in after if e.get("call") == "ICoreWebView2.Navigate"], [], "the page was left")
        self.assertEqual([e for e in after if e.get("call") == "ICoreWebView2Controller.Close"], [], "Close")
        self.assertEqual([e for e in after if e.get("call") == "ICoreWebView2Controller.put_IsVisible"
                          and not e["isVisible"]], [], "the page was hidden")
        self.assertTrue(json.loads(self.tool("state", wine_session.WINDOW_TITLE))["visible"], "the window was hidden")
        self.assertIsNone(run.process.poll(), "the program ended")
        # The game goes on as before: its close is the usual one.
        run.close_window(window)
        self.assertEqual(run.wait_exit(EXIT_TIMEOUT), 0)
        self.assertEqual(close_sequence(run.log()), EXPECTED)

    def test_a_page_that_asks_before_leaving_is_answered_leave_without_a_dialog_and_left_in_time(self):
        for how in ("close button", "end of the session"):
            with self.subTest(ended_by=how):
                try:
                    run, window = self.start(ASK_BEFORE_LEAVING)
                    self.end(run, window, how)
                    log = run.log()
                    self.assertEqual(close_sequence(log), EXPECTED_ASKING)
                    self.assertEqual([e for e in log if e.get("observation") == "ScriptDialogShown"], [],
                                     "a dialog was shown while the game closed")
                    answers = [e for e in log if e.get("observation") == "BeforeUnloadAnswered"]
                    self.assertEqual([(e["answer"], e["address"]) for e in answers], [("leave", GAME_URL)])
                    self.assertLess(close_time(log), HANDLER_TIME, "the close waited for its limit")
                finally:
                    self.tearDown()

    def test_a_navigation_of_the_page_replaced_by_the_close_does_not_end_it_early(self):
        # The page is on its way to another address (a slow server) when the game closes: the empty
        # document's navigation replaces it, and that navigation's completion, not the page's own
        # (cancelled as replaced), ends the leave.
        run = self.session.start(GAME_URL, control=True)
        window = run.wait_until_shown(START_TIMEOUT)[0]
        run.wait_for("the game page's commit",
                     lambda: [e for e in run.observations("NavigationCommitted") if e["uri"] == GAME_URL], START_TIMEOUT)
        next_address = GAME_URL + "?level=2"
        run.command("page_navigates", next_address, "slow")
        run.wait_for("the page's navigation started", lambda: len(run.calls("ICoreWebView2NavigationStartingEventArgs.get_NavigationId")) >= 2,
                     START_TIMEOUT)
        run.close_window(window)
        self.assertEqual(run.wait_exit(EXIT_TIMEOUT), 0)
        log = run.log()
        self.assertEqual(close_sequence(log), EXPECTED)
        replaced = [e for e in log if e.get("observation") == "NavigationCompleted" and e["uri"] == next_address]
        self.assertEqual([(e["is_success"], e["web_error_status"]) for e in replaced], [(False, OPERATION_CANCELED)],
                         "the page's own navigation was not replaced by the close's")
        self.assertLess(close_time(log), HANDLER_TIME, "the close waited for its limit")

    def test_a_navigation_that_never_completes_still_ends_the_program_with_0_in_time(self):
        for how in ("close button", "end of the session"):
            with self.subTest(ended_by=how):
                run, window = self.start({"TALVENOR_FAKE_WEBVIEW2_HOLD_NAVIGATION": "about:blank"})
                self.end(run, window, how)
                log = run.log()
                took = close_time(log)
                self.assertGreaterEqual(took, HANDLER_TIME, "the page's handlers were not given their time")
                self.assertLess(took, HANDLER_TIME + CLOSE_TIME)
                self.assertEqual(close_sequence(log), ["hidden", "navigate about:blank", "close"])
                held = [entry for entry in log if entry.get("observation") == "NavigationHeld"]
                self.assertEqual([entry["uri"] for entry in held], ["about:blank"])

    def test_a_launch_while_the_page_leaves_is_answered_and_shows_nothing_again(self):
        run, window = self.start({"TALVENOR_FAKE_WEBVIEW2_HOLD_NAVIGATION": "about:blank", **WATCH_HANDOVER})
        run.close_window(window)
        run.wait_for("the navigation away", lambda: [e for e in run.calls("ICoreWebView2.Navigate")
                                                     if e["uri"] == "about:blank"], START_TIMEOUT)
        second = self.session.start(GAME_URL)
        self.assertEqual(second.wait_exit(EXIT_TIMEOUT), 0)
        self.assertEqual(run.wait_exit(EXIT_TIMEOUT), 0)
        log = run.log()
        launches = [entry for entry in log if entry.get("observation") == "LaunchMessage"]
        self.assertEqual(len(launches), 1, "the handover window took the launch")
        self.assertFalse(launches[0]["main_window_after"]["visible"], "the closing window was shown again")
        away = next(i for i, e in enumerate(log) if e.get("call") == "ICoreWebView2.Navigate" and e["uri"] == "about:blank")
        shown_again = [e for e in log[away:] if e.get("call") == "ICoreWebView2Controller.put_IsVisible" and e["isVisible"]]
        self.assertEqual(shown_again, [], "the leaving page was made visible again")


if __name__ == "__main__":
    unittest.main()
