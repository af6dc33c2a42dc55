#!/usr/bin/env python3
"""A load of the game that fails, under Wine with the stand-in runtime, which fails every main-frame
navigation with a COREWEBVIEW2_WEB_ERROR_STATUS while the test says so (TALVENOR_FAKE_WEBVIEW2_FAIL_NAVIGATIONS
from the start, `fail_navigations` later) and reports a change of the machine's network on `network_change`:

- a failure the network or the server may get over (no connection, a name not resolved) is loaded again
  by itself (Reload), after 2 s, then after 4 s, and at once when the network changes;
- once a page has loaded, the next failure waits 2 s again;
- only the failures of the way to the server are loaded again (SERVER_UNREACHABLE, TIMEOUT,
  CONNECTION_ABORTED, CONNECTION_RESET, DISCONNECTED, CANNOT_CONNECT, HOST_NAME_NOT_RESOLVED); a
  cancelled or replaced navigation, a certificate the runtime refused, a failed redirect, a server or
  proxy that wants credentials, and an HTTP error answer (a page the server sent) never are, neither
  after the pause nor on a network change;
- once the window is closing, nothing is loaded again, neither after the pause nor on a network change.
"""

import time
import unittest

import wine_session

GAME_URL = "http://127.0.0.1:8123/play/index.html"
START_TIMEOUT = 60
EXIT_TIMEOUT = 30
# COREWEBVIEW2_WEB_ERROR_STATUS values, as Microsoft's WebView2 documentation numbers them.
CERTIFICATE_IS_INVALID, CANNOT_CONNECT, HOST_NAME_NOT_RESOLVED, OPERATION_CANCELED = 5, 12, 13, 14
# Every status, by its number, and whether a load that failed with it is tried again by itself; with an
# HTTP status the failure is an error answer of the server's.
RETRY_TABLE = [
    # (name, web error status, HTTP status, tried again)
    ("SERVER_UNREACHABLE", 6, 0, True),
    ("TIMEOUT", 7, 0, True),
    ("CONNECTION_ABORTED", 9, 0, True),
    ("CONNECTION_RESET", 10, 0, True),
    ("DISCONNECTED", 11, 0, True),
    ("CANNOT_CONNECT", 12, 0, True),
    ("HOST_NAME_NOT_RESOLVED", 13, 0, True),
    ("OPERATION_CANCELED", 14, 0, False),
    ("CERTIFICATE_COMMON_NAME_IS_INCORRECT", 1, 0, False),
    ("CERTIFICATE_EXPIRED", 2, 0, False),
    ("CLIENT_CERTIFICATE_CONTAINS_ERRORS", 3, 0, False),
    ("CERTIFICATE_REVOKED", 4, 0, False),
    ("CERTIFICATE_IS_INVALID", 5, 0, False),
    ("REDIRECT_FAILED", 15, 0, False),
    ("VALID_AUTHENTICATION_CREDENTIALS_REQUIRED", 17, 0, False),
    ("VALID_PROXY_AUTHENTICATION_REQUIRED", 18, 0, False),
    # An HTTP error answer is the server's page, whatever status comes with it.
    ("HTTP 404", 0, 404, False),
    ("HTTP 503 with CONNECTION_RESET", 10, 503, False),
    ("HTTP 502 with SERVER_UNREACHABLE", 6, 502, False),
]
RENDER_PROCESS_EXITED = 1
# The pauses before the first and the second try again, and how far a measured pause may stray
# (a thread timer and the stand-in's posted steps under Wine).
FIRST_PAUSE_S, SECOND_PAUSE_S = 2, 4
SLACK_S = 0.7


def pauses(log):
    """Seconds from each failed navigation to the Reload that followed it."""
    found, failed_at = [], None
    for entry in log:
        if entry.get("observation") == "NavigationFailed":
            failed_at = entry["t_us"]
        elif entry.get("call") == "ICoreWebView2.Reload" and failed_at is not None:
            found.append((entry["t_us"] - failed_at) / 1e6)
            failed_at = None
    return found


class FailedLoadTest(wine_session.WindowToolTestCase):

    def start(self, failing_with):
        run = self.session.start(GAME_URL, control=True,
                                 extra_env={"TALVENOR_FAKE_WEBVIEW2_FAIL_NAVIGATIONS": str(failing_with)})
        run.wait_until_shown(START_TIMEOUT)
        run.wait_for("the failed navigation", lambda: run.observations("NavigationFailed"), START_TIMEOUT)
        return run

    def reloads(self, run):
        return run.calls("ICoreWebView2.Reload")

    def assert_pause(self, measured, expected):
        self.assertGreaterEqual(measured, expected - 0.1, f"tried again after {measured:.2f} s, not {expected} s")
        self.assertLess(measured, expected + SLACK_S, f"tried again after {measured:.2f} s, not {expected} s")

    def close(self, run):
        run.close_window(run.find_windows()[0])
        self.assertEqual(run.wait_exit(EXIT_TIMEOUT), 0, f"stderr: {run.stderr_lines()}")
        self.assertEqual(run.stderr_lines(), [])

    def test_a_failed_load_is_tried_again_after_2_then_4_s_at_once_on_a_network_change(self):
        run = self.start(CANNOT_CONNECT)
        run.wait_for("the second try", lambda: len(self.reloads(run)) >= 2, START_TIMEOUT)
        first, second = pauses(run.log())[:2]
        self.assert_pause(first, FIRST_PAUSE_S)
        self.assert_pause(second, SECOND_PAUSE_S)
        # The network comes back: tried at once, not after the next pause of 8 s.
        run.wait_for("the second try's failure", lambda: len(run.observations("NavigationFailed")) >= 3, START_TIMEOUT)
        run.command("fail_navigations")
        changed = run.command("network_change")
        self.assertEqual(changed["callbacks"], 1, "our side did not ask for network changes")
        run.wait_for("the try on the network change", lambda: len(self.reloads(run)) >= 3, SECOND_PAUSE_S)
        third = self.reloads(run)[2]
        self.assertLess((third["t_us"] - run.observations("NavigationFailed")[2]["t_us"]) / 1e6, SECOND_PAUSE_S)
        run.wait_for("the game loaded", lambda: run.observations("NavigationCommitted"), START_TIMEOUT)
        # Loaded: a later failure (a renderer that ended, reloaded into a lost network) waits 2 s again.
        run.command("fail_navigations", str(HOST_NAME_NOT_RESOLVED))
        run.command("process_failed", str(RENDER_PROCESS_EXITED))
        run.wait_for("the try after the new failure", lambda: len(self.reloads(run)) >= 5, START_TIMEOUT)
        self.assert_pause(pauses(run.log())[-1], FIRST_PAUSE_S)
        self.close(run)

    def test_which_failures_are_tried_again(self):
        # One run: the page navigates itself into each failure; a success between the cases (the try
        # again, or a navigation of the page's) starts the pause from 2 s again.
        run = self.session.start(GAME_URL, control=True)
        run.wait_until_shown(START_TIMEOUT)
        run.wait_for("the game loaded", lambda: run.observations("NavigationCommitted"), START_TIMEOUT)
        for step, (name, status, http_status, retried) in enumerate(RETRY_TABLE):
            with self.subTest(failure=name):
                address = f"{GAME_URL}?case={step}"
                failed_before, reloads_before = len(run.observations("NavigationFailed")), len(self.reloads(run))
                run.command("fail_navigations", str(status), str(http_status))
                run.command("page_navigates", address)
                run.wait_for("the failed navigation",
                             lambda: len(run.observations("NavigationFailed")) > failed_before, START_TIMEOUT)
                failed = run.observations("NavigationFailed")[-1]
                self.assertEqual((failed["uri"], failed["web_error_status"]), (address, status))
                completed = [e for e in run.observations("NavigationCompleted")
                             if e["navigation_id"] == failed["navigation_id"]]
                self.assertEqual([(e["is_success"], e["http_status"]) for e in completed], [(False, http_status)])
                if retried:
                    run.command("fail_navigations")
                    run.wait_for("a try again", lambda: len(self.reloads(run)) > reloads_before,
                                 FIRST_PAUSE_S + SLACK_S + 1)
                    self.assert_pause(pauses(run.log())[-1], FIRST_PAUSE_S)
                    run.wait_for("the game loaded again",
                                 lambda: run.observations("NavigationCommitted")[-1]["uri"] == address, START_TIMEOUT)
                else:
                    time.sleep(FIRST_PAUSE_S + SLACK_S)
                    self.assertEqual(run.command("network_change")["callbacks"], 1)
                    # Anything the change posted has run once the next command is answered.
                    run.command("page")
                    self.assertEqual(len(self.reloads(run)), reloads_before, "tried again")
                    run.command("fail_navigations")
        self.close(run)

    def test_nothing_is_tried_again_once_the_window_is_closing(self):
        # The page's leave lasts its whole limit of 2 s, past the first pause.
        run = self.session.start(GAME_URL, control=True,
                                 extra_env={"TALVENOR_FAKE_WEBVIEW2_FAIL_NAVIGATIONS": str(CANNOT_CONNECT),
                                            "TALVENOR_FAKE_WEBVIEW2_HOLD_NAVIGATION": "about:blank"})
        run.wait_until_shown(START_TIMEOUT)
        run.wait_for("the failed navigation", lambda: run.observations("NavigationFailed"), START_TIMEOUT)
        run.close_window(run.find_windows()[0])
        run.wait_for("the navigation away", lambda: [e for e in run.calls("ICoreWebView2.Navigate")
                                                     if e["uri"] == "about:blank"], START_TIMEOUT)
        self.assertEqual(run.command("network_change")["callbacks"], 1)
        self.assertEqual(run.wait_exit(EXIT_TIMEOUT), 0, f"stderr: {run.stderr_lines()}")
        self.assertEqual(self.reloads(run), [], "tried again while closing")
        # Cancelled once, while our window was still there to be posted to.
        cancelled = run.observations("CancelMibChangeNotify2")
        self.assertEqual([(entry["known"], entry["observed_host_alive"]) for entry in cancelled], [(True, True)])
        # From the window's own thread, the one that asked for the notifications, never from the
        # callback's (which deadlocks).
        self.assertEqual([(entry["from_callback_thread"], entry["same_thread_as_registration"]) for entry in cancelled],
                         [(False, True)])


if __name__ == "__main__":
    unittest.main(verbosity=2)
