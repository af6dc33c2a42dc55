#!/usr/bin/env python3
"""One instance per Windows logon, under Wine: a second launch finds the handover window of the first
(class com.vornhaldt.talvenor-sic, title com.vornhaldt.talvenor-siw), sends it WM_COPYDATA with
dwData 1543 and its working directory and argument vector, and ends with exit code 0 without ever
showing a window; the first instance shows its main window if it was hidden (maximized if it was),
brings it to the foreground, and leaves a minimized one minimized.

What the first instance received is what the stand-in runtime, loaded into it, saw of its handover
window (TALVENOR_FAKE_WEBVIEW2_HANDOVER_CLASS/_TITLE): the class and window facts once, and every
WM_COPYDATA with what our window procedure answered and the main window's state before and after.
Other programs' actions (hiding, minimizing, covering the window, holding the lock) are taken with
window_tool.exe in the same prefix.
"""

import json
import os
import subprocess
import time
import unittest

import wine_session

IDENTIFIER = "com.vornhaldt.talvenor"
LOCK = IDENTIFIER + "-sim"
HANDOVER_CLASS = IDENTIFIER + "-sic"
HANDOVER_TITLE = IDENTIFIER + "-siw"
WATCH = {"TALVENOR_FAKE_WEBVIEW2_HANDOVER_CLASS": HANDOVER_CLASS,
         "TALVENOR_FAKE_WEBVIEW2_HANDOVER_TITLE": HANDOVER_TITLE}
GAME_URL = "http://127.0.0.1:8123/play/"

WS_POPUP, WS_VISIBLE, WS_CLIPSIBLINGS = 0x80000000, 0x10000000, 0x04000000
WS_EX_NOACTIVATE, WS_EX_LAYERED, WS_EX_TOOLWINDOW, WS_EX_TRANSPARENT = 0x08000000, 0x00080000, 0x80, 0x20
SW_HIDE, SW_MAXIMIZE, SW_MINIMIZE = 0, 3, 6

START_TIMEOUT = 60
SEARCH_SECONDS = 40 * 0.025


class SingleInstanceTest(wine_session.WindowToolTestCase):

    # --- helpers -----------------------------------------------------------------------------------

    def tool_in_background(self, *args):
        """Starts window_tool and waits for its first line; it is ended with the prefix at tearDown."""
        process = subprocess.Popen([self.session.wine64, self.tool_exe, *args], env=self.session.env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (process.kill(), process.wait(), process.stdout.close()))
        return process.stdout.readline().decode().strip()

    def state(self):
        return json.loads(self.tool("state", wine_session.WINDOW_TITLE))

    def first_instance(self, extra_env=None):
        run = self.session.start(GAME_URL, extra_env={**WATCH, **(extra_env or {})})
        run.wait_until_shown(START_TIMEOUT)
        observed = run.observations("HandoverWindow")
        self.assertEqual(len(observed), 1, run.call_names())
        self.assertTrue(observed[0]["found"], "the stand-in found no handover window in the first instance")
        return run

    def second_launch(self, args=(), cwd=None):
        """A launch while the first runs: returns (run, seconds from start to exit)."""
        before = set(self.session.runs[0].find_windows()) if self.session.runs else set()
        run = self.session.start(GAME_URL, args=args, cwd=cwd)
        code = run.watch_until_exit(30)
        elapsed = time.monotonic() - run.started
        self.assertEqual(code, 0, f"stderr: {run.stderr_lines()}")
        self.assertEqual(run.stderr_lines(), [])
        self.assertLessEqual(run.windows_seen, before, "the second launch showed a window of its own")
        self.assertEqual(run.calls("CreateWebViewEnvironmentWithOptionsInternal"), [],
                         "the second launch got as far as creating a web view")
        return run, elapsed

    def launch_messages(self, first, count):
        first.wait_for(f"{count} launch message(s)", lambda: len(first.observations("LaunchMessage")) >= count, 10)
        return first.observations("LaunchMessage")

    def pieces(self, message):
        return bytes.fromhex(message["payload_hex"]).decode("utf-8").split("\0")

    # --- the hand-over -----------------------------------------------------------------------------

    def test_handover_window_is_a_hidden_0_by_0_popup_of_the_first_instance(self):
        first = self.first_instance()
        window = first.observations("HandoverWindow")[0]
        self.assertTrue(window["owned_by_this_process"])
        self.assertTrue(window["owned_by_this_thread"], "the handover window belongs to the main thread")
        self.assertEqual(window["class"], {"registered_for_the_executable": True, "style": 0, "cbClsExtra": 0,
                                           "cbWndExtra": 0, "hIcon": None, "hCursor": None, "hbrBackground": None,
                                           "lpszMenuName": None, "hIconSm": None})
        self.assertTrue(window["window_hInstance_is_the_executable"])
        # Windows keeps WS_CLIPSIBLINGS on every top-level window, whatever style is set.
        self.assertEqual(window["style"] & ~WS_CLIPSIBLINGS, WS_POPUP | WS_VISIBLE, hex(window["style"]))
        self.assertEqual(window["ex_style"], WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT,
                         hex(window["ex_style"]))
        # Asked for 0 x 0 at (0, 0). Created with style 0, an overlapped window, it gets the system's
        # minimum tracking size instead, as on Windows; layered without attributes, it is never drawn.
        rect = window["window_rect"]
        self.assertEqual((rect["left"], rect["top"]), (0, 0))
        self.assertIn((rect["right"], rect["bottom"]), [(0, 0), (window["SM_CXMINTRACK"], window["SM_CYMINTRACK"])])
        self.assertIsNone(window["parent"])
        self.assertIsNone(window["owner"])
        self.assertEqual(len(first.find_windows()), 1, "only the main window is titled Talvenor")

    def test_a_second_launch_hands_over_its_directory_and_arguments_and_exits_0(self):
        first = self.first_instance()
        folder = os.path.join(self.session.work, "Päivä work")
        os.makedirs(folder, exist_ok=True)
        arguments = ["-v", "", "with space", "ärger 日本", 'say "hi"', "back\\slash\\", "tail\\\\"]
        _, elapsed = self.second_launch(arguments, cwd=folder)
        message = self.launch_messages(first, 1)[-1]
        self.assertEqual((message["dwData"], message["wParam"]), (1543, 0))
        pieces = self.pieces(message)
        self.assertEqual(message["cbData"], len(bytes.fromhex(message["payload_hex"])))
        self.assertEqual(pieces[0].lower(), wine_session.windows_path(folder).lower(), "the working directory")
        self.assertTrue(pieces[1].lower().endswith("talvenor-desktop.exe"), pieces[1])
        self.assertEqual(pieces[2:], arguments)
        self.assertEqual(message["result"], 1)
        self.assertTrue(message["main_window_after"]["foreground"])
        self.assertLess(elapsed, 15)
        self.assertIsNone(first.process.poll(), "the first instance keeps running")

    def test_an_unpaired_surrogate_in_an_argument_arrives_as_the_replacement_character(self):
        first = self.first_instance()
        result = subprocess.run([self.session.wine64, self.tool_exe, "spawn-with-surrogate",
                                 wine_session.windows_path(self.session.exe)], env=self.session.env,
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.pieces(self.launch_messages(first, 1)[-1])[2:], ["a\ufffdb"])

    def test_a_launch_is_received_while_the_web_view_is_being_created(self):
        first = self.session.start(GAME_URL, extra_env={**WATCH, "TALVENOR_FAKE_WEBVIEW2_CONTROLLER_DELAY_MS": "4000"})
        first.wait_for("controller creation", lambda: first.calls(
            "ICoreWebView2Environment10.CreateCoreWebView2ControllerWithOptions"), START_TIMEOUT)
        _, elapsed = self.second_launch(["early"])
        self.assertLess(elapsed, 4, "answered while the first instance waited for its web view")
        message = self.launch_messages(first, 1)[-1]
        self.assertEqual((self.pieces(message)[2:], message["result"]), (["early"], 1))
        created = [e for e in first.log()
                   if e.get("callback") == "ICoreWebView2CreateCoreWebView2ControllerCompletedHandler.Invoke"]
        self.assertEqual(created, [], "the launch came after the web view was created")
        # The window being made is not yet the application's main window: the callback leaves it be.
        self.assertEqual((message["main_window_after"]["exists"], message["main_window_after"]["visible"]),
                         (True, False))
        first.wait_for("navigation", lambda: first.calls("ICoreWebView2.Navigate"), START_TIMEOUT)
        self.assertEqual(len(first.find_windows()), 1)

    # --- what the first instance does with a launch ------------------------------------------------

    def test_a_window_behind_another_comes_to_the_foreground(self):
        first = self.first_instance()
        self.assertEqual(self.tool_in_background("cover"), "ready foreground")
        self.assertFalse(self.state()["foreground"])
        self.second_launch()
        message = self.launch_messages(first, 1)[-1]
        self.assertFalse(message["main_window_before"]["foreground"])
        self.assertTrue(message["main_window_after"]["foreground"], "in the foreground when the procedure returned")
        self.assertEqual(self.state(), {"visible": True, "iconic": False, "zoomed": False, "foreground": True})

    def test_a_hidden_window_is_shown_and_brought_forward(self):
        first = self.first_instance()
        self.tool("show", wine_session.WINDOW_TITLE, str(SW_HIDE))
        self.assertFalse(self.state()["visible"])
        self.second_launch()
        message = self.launch_messages(first, 1)[-1]
        self.assertFalse(message["main_window_before"]["visible"])
        self.assertEqual(self.state(), {"visible": True, "iconic": False, "zoomed": False, "foreground": True})

    def test_a_hidden_maximized_window_is_shown_maximized(self):
        self.first_instance()
        self.tool("show", wine_session.WINDOW_TITLE, str(SW_MAXIMIZE))
        self.tool("show", wine_session.WINDOW_TITLE, str(SW_HIDE))
        self.assertEqual(self.state()["visible"], False)
        self.second_launch()
        state = self.state()
        self.assertTrue(state["visible"] and state["zoomed"], state)

    def test_a_minimized_window_stays_minimized(self):
        first = self.first_instance()
        self.assertEqual(self.tool_in_background("cover"), "ready foreground")
        self.tool("show", wine_session.WINDOW_TITLE, str(SW_MINIMIZE))
        self.assertEqual(self.state(), {"visible": True, "iconic": True, "zoomed": False, "foreground": False})
        self.second_launch()
        message = self.launch_messages(first, 1)[-1]
        self.assertEqual(message["result"], 1)
        self.assertEqual(message["main_window_after"], message["main_window_before"])
        state = self.state()
        self.assertTrue(state["iconic"], state)
        self.assertFalse(state["foreground"], state)

    def test_copydata_of_another_kind_is_answered_1_and_changes_nothing_legacy_and_null_data_are_launches(self):
        first = self.first_instance()
        self.assertEqual(self.tool_in_background("cover"), "ready foreground")
        payload = "C:\\Work|app.exe|-v".encode().hex() + "00" + b"junk".hex()
        self.assertEqual(self.tool("copydata", HANDOVER_CLASS, HANDOVER_TITLE, "1544", payload), "answered 1")
        self.assertFalse(self.state()["foreground"], "a message of another kind reached the callback")
        self.assertEqual(self.tool("copydata", HANDOVER_CLASS, HANDOVER_TITLE, "1542", payload), "answered 1")
        self.assertTrue(self.state()["foreground"], "a legacy launch message re-activates")
        self.assertEqual(self.tool_in_background("cover"), "ready foreground")
        self.assertEqual(self.tool("copydata", HANDOVER_CLASS, HANDOVER_TITLE, "1543", "null"), "answered 1")
        self.assertTrue(self.state()["foreground"], "a launch message without data re-activates")
        kinds = [(m["dwData"], m["result"]) for m in self.launch_messages(first, 3)]
        self.assertEqual(kinds, [(1544, 1), (1542, 1), (1543, 1)])

    def test_only_re_activation_synthesises_alt_when_the_foreground_is_refused(self):
        # The stand-in refuses SetForegroundWindow unless SendInput came first, as Windows does for a
        # process that has not received the last input.
        first = self.first_instance({"TALVENOR_FAKE_WEBVIEW2_WATCH_FOREGROUND": "refuse"})
        watch = first.observations("ForegroundWatch")
        self.assertEqual(watch, [{**watch[0], "SetForegroundWindow_imported": True, "SendInput_imported": True,
                                  "refuse": True}] if watch else [], "the stand-in could not watch the calls")

        def taken():
            return [(e["observation"], e.get("returned")) for e in first.log()
                    if e.get("observation") in ("SetForegroundWindow", "SendInput")]

        first.wait_for("the creation's SetForegroundWindow", taken, 10)
        self.assertEqual(taken(), [("SetForegroundWindow", False)],
                         "creating the window asks for the foreground once and synthesises no input")
        self.assertEqual(self.tool_in_background("cover"), "ready foreground")
        self.second_launch()
        self.assertEqual(taken()[1:], [("SetForegroundWindow", False), ("SendInput", 2), ("SetForegroundWindow", True)])
        sent = first.observations("SendInput")[0]
        VK_LMENU, INPUT_KEYBOARD, KEYEVENTF_EXTENDEDKEY, KEYEVENTF_KEYUP = 0xA4, 1, 0x1, 0x2
        self.assertEqual((sent["cInputs"], sent["cbSize"]), (2, sent["sizeof_INPUT"]))
        scan = sent["MapVirtualKeyW_VK_MENU"]
        self.assertEqual(sent["input0"], {"type": INPUT_KEYBOARD, "wVk": VK_LMENU, "wScan": scan,
                                          "dwFlags": KEYEVENTF_EXTENDEDKEY})
        self.assertEqual(sent["input1"], {"type": INPUT_KEYBOARD, "wVk": VK_LMENU, "wScan": scan,
                                          "dwFlags": KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP})
        self.assertTrue(self.state()["foreground"])

    # --- no usable first instance ------------------------------------------------------------------

    def test_a_lock_without_a_handover_window_makes_a_launch_exit_0_after_about_a_second(self):
        self.assertEqual(self.tool_in_background("hold-lock", LOCK), "held 0")
        run = self.session.start(GAME_URL)
        code = run.watch_until_exit(30)
        elapsed = time.monotonic() - run.started
        self.assertEqual(code, 0, run.stderr_lines())
        self.assertEqual(run.windows_seen, set())
        self.assertEqual(run.log(), [], "the launch made no web-view call")
        # Wine's own start-up comes on top of the search.
        self.assertGreaterEqual(elapsed, SEARCH_SECONDS)
        self.assertLess(elapsed, SEARCH_SECONDS + 8)

    def test_ten_launches_at_once_leave_exactly_one_instance(self):
        runs = [self.session.start(GAME_URL) for _ in range(10)]
        deadline = time.monotonic() + 90
        while sum(1 for r in runs if r.process.poll() is None) > 1 and time.monotonic() < deadline:
            time.sleep(0.1)
        running = [r for r in runs if r.process.poll() is None]
        self.assertEqual(len(running), 1, [r.process.returncode for r in runs])
        ended = [r for r in runs if r is not running[0]]
        self.assertEqual([r.process.returncode for r in ended], [0] * 9,
                         [(r.process.returncode, open(r.stderr_path, "rb").read()[-2000:], r.call_names())
                          for r in ended if r.process.returncode != 0])
        survivor = running[0]
        survivor.wait_for("window titled Talvenor", survivor.find_windows, START_TIMEOUT)
        time.sleep(1)
        self.assertEqual(len(survivor.find_windows()), 1)
        self.assertEqual(sum(1 for r in runs if r.calls("ICoreWebView2.Navigate")), 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
