#!/usr/bin/env python3
"""A WebView2 process that ends while the game runs, under Wine with the stand-in runtime, which raises
ProcessFailed on the test's command (process_failed <kind>):

- the browser process (COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED): the runtime closes
  the web view for good, and the stand-in then refuses every call on the old controller, web view and
  environment; our side makes a new environment and controller in the same host window, with the same
  options, settings, colour scheme, handlers, filters and scripts, and loads the game address again;
  the page has the keyboard again and is hidden if the window is minimised; a window that the old page
  had in full screen is back at its style and place, as the new page holds no full-screen element;
- four times within a minute (a hung page that a Reload did not bring back counts as one more end):
  a dialog titled "Error" says that the web view keeps stopping, and the program ends with exit code
  101 once it is closed;
- the main frame's renderer (RENDER_PROCESS_EXITED): the stand-in shows the runtime's error page until
  our side reloads or navigates; our side reloads, once within 30 s, and the next time within them
  shows the page that says the game stopped (through NavigateToString), whose button loads the game
  address;
- a renderer that stops answering (RENDER_PROCESS_UNRESPONSIVE, raised again every 15 s while it
  lasts, and meanwhile running no script): about 10 s after the first report a dialog titled
  "Talvenor", owned by the game window, asks "Wait" or "Reload"; it stays while the reports go on and
  goes away by itself only once the page answers again; "Reload" reloads, "Wait" (also Return) asks
  again only after another while; a renderer still reported after the Reload gets a new web view, made
  from our own message, not from a loop inside the runtime's event; a renderer that ends while the
  question is up takes the question with it and is reloaded once;
- a close of the window while a new web view is being made, or while the question is up: the program
  ends with 0, no dialog;
- every other kind (a frame's renderer, the GPU process, ...): the runtime recovers by itself; our side
  makes nothing new.
"""

import html
import subprocess
import time
import unittest

import wine_session

GAME_URL = "http://127.0.0.1:8123/play/index.html"
START_TIMEOUT = 60
EXIT_TIMEOUT = 30
STATE_TIMEOUT = 20
BROWSER_PROCESS_EXITED, RENDER_PROCESS_EXITED, RENDER_PROCESS_UNRESPONSIVE = 0, 1, 2
# The other COREWEBVIEW2_PROCESS_FAILED_KIND values, from FRAME_RENDER_PROCESS_EXITED to UNKNOWN_PROCESS_EXITED.
OTHER_KINDS = range(3, 10)
# The question about a page that does not respond: about 10 s after the runtime's first report, so
# within 12 s of it; the runtime repeats the report "for example, every 15 seconds".
QUESTION_TITLE = "Talvenor"
QUESTION_HEADING = "The game is not responding"
QUESTION_WAIT, QUESTION_RELOAD = "Wait", "Reload"
ASKED_AFTER_S = 10
ASKED_WITHIN_S = 12
REPORT_PERIOD_S = 15
# The question goes "at once" when the renderer ends: the window tool's own start under Wine included.
GONE_AT_ONCE_S = 5
PROCESS_FAILED_HANDLER = "ICoreWebView2ProcessFailedEventHandler.Invoke"
SW_MINIMIZE, SW_RESTORE = 6, 9
VK_A = 0x41

# Log fields that differ between two creations of the same thing.
VARYING = {"t_us", "token", "id", "result"}


def creations(log):
    """The calls our side made for each web view: from the environment's creation to the navigation.
    Answers to scripts given to an earlier page, which may come meanwhile, are not part of it."""
    found, current = [], None
    for entry in log:
        name = entry.get("call") or entry.get("callback")
        if name == "CreateWebViewEnvironmentWithOptionsInternal":
            current = []
            found.append(current)
        if current is None or name is None or name == "ICoreWebView2ExecuteScriptCompletedHandler.Invoke":
            continue
        current.append({key: value for key, value in entry.items() if key not in VARYING})
        if name == "ICoreWebView2.Navigate":
            current = None
    return found


class WebViewRecoveryTest(wine_session.WindowToolTestCase):

    def start(self):
        run = self.session.start(GAME_URL, control=True)
        run.wait_until_shown(START_TIMEOUT)
        return run

    def end_browser_process(self, run, web_views):
        """The browser process ends; waits for the web view number `web_views` to be navigated."""
        answer = run.command("process_failed", str(BROWSER_PROCESS_EXITED))
        self.assertEqual((answer["handlers"], answer["web_view_closed"]), (1, True), answer)
        run.wait_for(f"web view {web_views} navigated",
                     lambda: len(run.calls("ICoreWebView2.Navigate")) >= web_views, START_TIMEOUT)

    def dialog_windows(self):
        return [int(w) for w in self.session.xdotool("search", "--name", "^Error$", check=False).split()]

    def dialog_texts(self, run, having):
        """The controls of the dialog titled "Error" (class, text), once one of them says `having`."""
        run.wait_for("dialog titled Error", self.dialog_windows, START_TIMEOUT)

        def texts():
            result = subprocess.run([self.session.wine64, self.tool_exe, "texts", "Error"], env=self.session.env,
                                    stdin=subprocess.DEVNULL, capture_output=True)
            lines = [line.split("\t", 1) for line in result.stdout.decode("utf-8").splitlines() if "\t" in line]
            return lines if any(having in text for _, text in lines) else None
        lines = run.wait_for("the dialog's text", texts, START_TIMEOUT)
        self.assertEqual(lines[0], ["#32770", "Error"])
        self.assertEqual([text for cls, text in lines if cls == "Button"], ["OK"])
        visible = self.session.xdotool("search", "--onlyvisible", "--name", "^Error$", check=False).split()
        self.assertTrue(visible, "the dialog is not shown")
        return lines

    def close(self, run):
        run.close_window(run.find_windows()[0])
        self.assertEqual(run.wait_exit(EXIT_TIMEOUT), 0, f"stderr: {run.stderr_lines()}")
        self.assertEqual(run.stderr_lines(), [])

    def test_a_browser_process_that_ended_is_replaced_in_the_same_window(self):
        run = self.start()
        host_before = run.command("host")
        scripts_before = run.command("scripts")["registered"]
        self.end_browser_process(run, 2)
        first, second = creations(run.log())
        made = [entry.get("call") or entry.get("callback") for entry in first]
        for call in ("ICoreWebView2Environment10.CreateCoreWebView2ControllerWithOptions",
                     "ICoreWebView2Settings9.put_IsNonClientRegionSupportEnabled",
                     "ICoreWebView2Profile.put_PreferredColorScheme", "ICoreWebView2.add_WebResourceRequested",
                     "ICoreWebView2_22.AddWebResourceRequestedFilterWithRequestSourceKinds",
                     "ICoreWebView2.add_ProcessFailed", "ICoreWebView2.AddScriptToExecuteOnDocumentCreated"):
            self.assertIn(call, made)
        self.assertEqual(second, first, "the second web view was not made as the first")
        self.assertEqual([n["uri"] for n in run.calls("ICoreWebView2.Navigate")], [GAME_URL, GAME_URL])
        host_after = run.command("host")
        self.assertEqual(host_after["host_handle"], host_before["host_handle"], "a new host window")
        self.assertTrue(host_after["host_alive"] and host_after["top_level_alive"])
        self.assertEqual(run.command("scripts")["registered"], scripts_before, "the scripts, the token too")
        self.assertEqual(len(run.windows_seen), 1, "another window titled Talvenor appeared")
        # The page has the keyboard again.
        run.wait_for("the keyboard focus on the new page", lambda: run.command("focus")["focus"] == "surface",
                     START_TIMEOUT)
        self.assertTrue(run.command("key", str(VK_A))["page_received"])
        # A second failure later is recovered from just the same.
        self.end_browser_process(run, 3)
        self.assertEqual(creations(run.log())[2], first)
        self.close(run)

    def window_when(self, run, what, condition):
        """Our top-level window as the stand-in sees it, once `condition` holds for it."""
        deadline = time.monotonic() + STATE_TIMEOUT
        while not condition(answer := run.command("window")):
            if time.monotonic() > deadline:
                raise AssertionError(f"no {what} after {STATE_TIMEOUT} s; last answer: {answer}")
            time.sleep(0.2)
        return answer

    def test_an_end_in_full_screen_gives_the_window_back_its_style_and_place(self):
        run = self.start()
        before = run.command("window")
        self.assertNotEqual(before["window_rect"], before["monitor_rect"])
        self.assertEqual(run.command("full_screen", "1")["changed"], True)
        self.window_when(run, "the window covering its monitor", lambda w: w["window_rect"] == w["monitor_rect"])
        # The page that held the full-screen element goes with the browser process; the new one holds none.
        self.end_browser_process(run, 2)
        after = self.window_when(run, "the window back in its place", lambda w: w["window_rect"] == before["window_rect"])
        for key in ("style", "ex_style", "window_rect", "client_rect", "zoomed", "visible"):
            self.assertEqual(after[key], before[key], f"{key} after the end; before: {before}")
        self.assertEqual(after["page_rect_in_client"], after["client_rect"], "the new page fills the window")
        bounds = run.calls("ICoreWebView2Controller.put_Bounds")[-1]["bounds"]
        self.assertEqual((bounds["right"] - bounds["left"], bounds["bottom"] - bounds["top"]),
                         (before["client_rect"]["right"], before["client_rect"]["bottom"]), "the new web view's size")
        # The new page's own full screen comes and goes as the first page's did.
        self.assertEqual(run.command("full_screen", "1")["handlers"], 1)
        self.window_when(run, "the window covering its monitor again", lambda w: w["window_rect"] == w["monitor_rect"])
        run.command("full_screen", "0")
        back = self.window_when(run, "the window back again", lambda w: w["window_rect"] == before["window_rect"])
        self.assertEqual(back["style"], before["style"])
        self.close(run)

    def test_the_new_page_is_hidden_while_the_window_is_minimised(self):
        run = self.start()
        self.tool("show", wine_session.WINDOW_TITLE, str(SW_MINIMIZE))
        run.wait_for("the page hidden", lambda: run.command("visibility")["visibilityState"] == "hidden",
                     START_TIMEOUT)
        self.end_browser_process(run, 2)
        self.assertEqual(run.command("visibility")["visibilityState"], "hidden", "the new page is shown")
        self.tool("show", wine_session.WINDOW_TITLE, str(SW_RESTORE))
        run.wait_for("the page visible", lambda: run.command("visibility")["visibilityState"] == "visible",
                     START_TIMEOUT)
        self.close(run)

    def test_four_ends_within_a_minute_show_the_dialog_and_exit_101(self):
        # The fourth end: the browser process once more, or a hung page that the player's Reload did not
        # bring back, which is made again the same way.
        for fourth in ("browser process ended", "hung page not brought back by Reload"):
            with self.subTest(fourth=fourth):
                run = self.start()
                for web_views in (2, 3, 4):
                    self.end_browser_process(run, web_views)
                if fourth == "browser process ended":
                    answer = run.command("process_failed", str(BROWSER_PROCESS_EXITED))
                    self.assertEqual(answer["handlers"], 1)
                else:
                    # Reported every 5 s, so that the report after the Reload comes well within the minute.
                    self.assertEqual(run.command("unresponsive_period", "5000")["period_ms"], 5000)
                    self.asked_within(run, self.hang(run, "reload_does_not_cure"), press=QUESTION_RELOAD)
                lines = self.dialog_texts(run, "keeps stopping")
                self.assertIn("The web view keeps stopping.", [text.split("\\n")[0] for _, text in lines])
                self.assertEqual(len(run.calls("CreateWebViewEnvironmentWithOptionsInternal")), 4,
                                 "a fifth web view was made after the fourth end within a minute")
                run.close_window(self.dialog_windows()[0])
                self.assertEqual(run.wait_exit(EXIT_TIMEOUT), 101)
                self.assertTrue(run.stderr_lines() and run.stderr_lines()[0].startswith("the web view keeps stopping"),
                                run.stderr_lines())
                run.stop()

    def test_a_web_view_that_cannot_be_made_again_shows_the_dialog_and_exits_101(self):
        run = self.start()
        answer = run.command("process_failed", str(BROWSER_PROCESS_EXITED), "runtime_gone")
        self.assertEqual(answer["handlers"], 1)
        lines = self.dialog_texts(run, "could not be started again")
        self.assertIn("The web view stopped and could not be started again.", [t.split("\\n")[0] for _, t in lines])
        run.close_window(self.dialog_windows()[0])
        self.assertEqual(run.wait_exit(EXIT_TIMEOUT), 101)
        self.assertEqual(len(run.calls("CreateWebViewEnvironmentWithOptionsInternal")), 2)
        self.assertTrue(run.stderr_lines() and run.stderr_lines()[0].startswith(
            "the web view could not be started again: failed to create webview: WebView2 error: "), run.stderr_lines())

    def question(self, run, press=None, timeout_s=START_TIMEOUT):
        """The question about the page, found as a window (its controls' class and text lines), and
        `press` clicked; None when there is none within `timeout_s`."""
        args = [self.session.wine64, self.tool_exe, "dialog", QUESTION_TITLE, str(int(timeout_s * 1000)),
                "--having", QUESTION_WAIT]
        if press:
            args += ["--press", press]
        result = subprocess.run(args, env=self.session.env, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=timeout_s + 60)
        if result.returncode == 121:
            return None
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace"))
        return [line.split("\t", 1) for line in result.stdout.decode("utf-8").splitlines() if "\t" in line]

    def no_question_for(self, run, seconds):
        self.assertIsNone(self.question(run, timeout_s=seconds), f"the question came within {seconds} s")

    def question_gone(self, run, within_s=START_TIMEOUT):
        run.wait_for("the question gone", lambda: self.question(run, timeout_s=0.1) is None, within_s)

    def hang(self, run, *mode):
        """The page's renderer stops answering: the stand-in reports it now and every 15 s from then on
        (with `mode` reload_does_not_cure, also after a Reload). Gives when the first report was made."""
        reported = time.monotonic()
        answer = run.command("process_failed", str(RENDER_PROCESS_UNRESPONSIVE), *mode)
        self.assertEqual(answer["handlers"], 1, answer)
        return reported

    def asked_within(self, run, reported, press=None):
        """The question, which must come within ASKED_WITHIN_S of the first report; `press` is clicked."""
        left = ASKED_WITHIN_S - (time.monotonic() - reported)
        lines = self.question(run, press=press, timeout_s=max(left, 0.1))
        self.assertIsNotNone(lines, f"not asked within {ASKED_WITHIN_S} s of the first report")
        return lines

    def repeated_reports(self, run):
        """How often the stand-in has reported the renderer again since its first report."""
        return len(run.observations("RendererUnresponsive"))

    def press_return_on_question(self, run, game_windows):
        """Return on the keyboard, with the keyboard focus on the question (no window manager gives it)."""
        shown = self.session.xdotool("search", "--onlyvisible", "--name", f"^{QUESTION_TITLE}$", check=False)
        dialogs = [w for w in map(int, shown.split()) if w not in game_windows]
        self.assertEqual(len(dialogs), 1, f"the question's X window among {shown.split()}")
        self.session.xdotool("windowfocus", "--sync", str(dialogs[0]))
        self.session.xdotool("key", "Return")

    def test_a_renderer_that_ended_is_reloaded_then_the_stopped_page_shown(self):
        run = self.start()
        answer = run.command("process_failed", str(RENDER_PROCESS_EXITED))
        self.assertEqual((answer["handlers"], answer["web_view_closed"]), (1, False), answer)
        run.wait_for("Reload", lambda: run.calls("ICoreWebView2.Reload"), START_TIMEOUT)
        page = run.command("page")
        self.assertEqual((page["error_page"], page["replaced_by"]), (False, "Reload"), page)
        # Again within 30 s: not started again, the shell's page says so.
        run.command("process_failed", str(RENDER_PROCESS_EXITED))
        run.wait_for("NavigateToString", lambda: run.calls("ICoreWebView2.NavigateToString"), START_TIMEOUT)
        page = run.command("page")
        self.assertEqual((page["error_page"], page["replaced_by"]), (False, "NavigateToString"), page)
        for text in ("The game stopped", ">Reload</button>", f'data-address="{html.escape(GAME_URL)}"',
                     "location.replace(this.dataset.address)"):
            self.assertIn(text, page["html"])
        self.assertEqual(len(run.calls("ICoreWebView2.Reload")), 1, "reloaded again within 30 s")
        # The page's button loads the game address, which our side lets through.
        self.assertFalse(run.command("navigation", GAME_URL)["cancel"])
        self.assertEqual(len(run.calls("CreateWebViewEnvironmentWithOptionsInternal")), 1)
        self.close(run)

    def test_an_unresponsive_page_is_asked_about_and_reload_reloads(self):
        run = self.start()
        reported = self.hang(run)
        self.no_question_for(run, ASKED_AFTER_S / 2)
        # Before the runtime's second report, 15 s after the first.
        lines = self.asked_within(run, reported, press=QUESTION_RELOAD)
        self.assertEqual(lines[0], ["#32770", QUESTION_TITLE])
        texts = [text for _, text in lines]
        self.assertTrue(any(QUESTION_HEADING in text for text in texts), texts)
        self.assertEqual([text for cls, text in lines if cls == "Button"][:2], [QUESTION_WAIT, QUESTION_RELOAD])
        run.wait_for("Reload", lambda: run.calls("ICoreWebView2.Reload"), START_TIMEOUT)
        page = run.command("page")
        self.assertEqual((page["unresponsive"], page["replaced_by"]), (False, "Reload"), page)
        self.question_gone(run)
        # The Reload brought the page back: nothing more is reported, asked or made.
        run.wait_for("a report period after the first report",
                     lambda: time.monotonic() - reported > REPORT_PERIOD_S + 3, START_TIMEOUT)
        self.assertEqual(self.repeated_reports(run), 0)
        self.assertEqual(len(run.calls("ICoreWebView2.Reload")), 1)
        self.assertEqual(len(run.calls("CreateWebViewEnvironmentWithOptionsInternal")), 1)
        self.no_question_for(run, 1)
        self.close(run)

    def test_the_question_stays_while_the_page_is_reported_and_goes_once_it_answers(self):
        run = self.start()
        reported = self.hang(run)
        self.asked_within(run, reported)
        # Two more reports, 15 s apart, with nothing from the page between them: the question stays.
        deadline = reported + 2 * REPORT_PERIOD_S + START_TIMEOUT
        while self.repeated_reports(run) < 2:
            self.assertIsNotNone(self.question(run, timeout_s=1),
                                 f"the question went {time.monotonic() - reported:.1f} s after the first report, "
                                 f"after {self.repeated_reports(run)} more, while the page did not answer")
            self.assertLess(time.monotonic(), deadline, "the stand-in did not report the page again")
            time.sleep(0.5)
        self.assertEqual(run.calls("ICoreWebView2.Reload"), [])
        # The page answers again by itself (its renderer runs scripts again): the question goes.
        self.assertTrue(run.command("responsive")["was_unresponsive"])
        self.question_gone(run)
        self.no_question_for(run, ASKED_AFTER_S + 2)
        self.assertEqual(run.calls("ICoreWebView2.Reload"), [])
        self.assertEqual(len(run.calls("CreateWebViewEnvironmentWithOptionsInternal")), 1)
        self.close(run)

    def test_a_reload_that_does_not_bring_the_page_back_makes_a_new_web_view(self):
        run = self.start()
        self.asked_within(run, self.hang(run, "reload_does_not_cure"), press=QUESTION_RELOAD)
        run.wait_for("Reload", lambda: run.calls("ICoreWebView2.Reload"), START_TIMEOUT)
        self.assertTrue(run.command("page")["unresponsive"], "the Reload cured the stand-in's renderer")
        # The runtime's next report, 15 s after the first: a new web view, made as the first was.
        run.wait_for("a new web view navigated", lambda: len(run.calls("ICoreWebView2.Navigate")) >= 2,
                     REPORT_PERIOD_S + START_TIMEOUT)
        log = run.log()
        # Made from our own message: nothing of it inside the runtime's event, no loop of ours run there.
        self.assertEqual([e for e in log if e.get("inside_callback") == PROCESS_FAILED_HANDLER and "callback" in e], [],
                         "a message loop ran inside the ProcessFailed handler")
        made = ("CreateWebViewEnvironmentWithOptionsInternal", "ICoreWebView2Controller.Close",
                "ICoreWebView2Environment10.CreateCoreWebView2ControllerWithOptions", "ICoreWebView2.Navigate")
        self.assertEqual([e for e in log if e.get("call") in made and "inside_callback" in e], [],
                         "the web view was made again inside one of our handlers")
        first, second = creations(log)
        self.assertEqual(second, first, "the new web view was not made as the first")
        self.assertEqual([n["uri"] for n in run.calls("ICoreWebView2.Navigate")], [GAME_URL, GAME_URL])
        self.assertEqual(len(run.calls("ICoreWebView2Controller.Close")), 1, "the hung page's controller")
        self.assertEqual(len(run.calls("ICoreWebView2.Reload")), 1)
        # The new page answers: nothing is asked about it.
        self.assertFalse(run.command("page")["unresponsive"])
        self.no_question_for(run, ASKED_AFTER_S + 2)
        self.assertEqual(len(run.calls("CreateWebViewEnvironmentWithOptionsInternal")), 2)
        self.close(run)

    def test_a_renderer_that_ends_while_the_question_is_up_is_reloaded_once(self):
        run = self.start()
        self.asked_within(run, self.hang(run))
        answer = run.command("process_failed", str(RENDER_PROCESS_EXITED))
        self.assertEqual(answer["handlers"], 1, answer)
        self.question_gone(run, within_s=GONE_AT_ONCE_S)
        run.wait_for("Reload", lambda: run.calls("ICoreWebView2.Reload"), START_TIMEOUT)
        # Longer than the question takes: nothing is asked over the reloaded game, nothing reloaded again.
        self.no_question_for(run, ASKED_AFTER_S + 2)
        self.assertEqual(len(run.calls("ICoreWebView2.Reload")), 1, "the game was reloaded twice")
        page = run.command("page")
        self.assertEqual((page["error_page"], page["unresponsive"], page["replaced_by"]), (False, False, "Reload"), page)
        self.assertEqual(run.calls("ICoreWebView2.NavigateToString"), [])
        self.assertEqual(len(run.calls("CreateWebViewEnvironmentWithOptionsInternal")), 1)
        self.close(run)

    def test_wait_asks_again_later_and_the_question_goes_when_the_page_responds(self):
        # Waiting by the Wait button, or by Return: Wait is the question's default button.
        for answer in (QUESTION_WAIT, "Return"):
            with self.subTest(answer=answer):
                run = self.start()
                game_windows = set(run.find_windows())
                self.asked_within(run, self.hang(run))
                self.assertEqual(self.tool("owner", QUESTION_TITLE, QUESTION_WAIT).split("\t"),
                                 [wine_session.WINDOW_TITLE, "disabled"], "not a modal dialog of the game window")
                if answer == "Return":
                    self.press_return_on_question(run, game_windows)
                else:
                    self.question(run, press=QUESTION_WAIT)
                self.question_gone(run)
                self.no_question_for(run, ASKED_AFTER_S / 2)
                self.assertEqual(run.calls("ICoreWebView2.Reload"), [], f"{answer} reloaded the game")
                self.assertIsNotNone(self.question(run), "not asked again while the page still did not respond")
                # The page answers again by itself: the question goes, nothing is reloaded.
                self.assertTrue(run.command("responsive")["was_unresponsive"])
                self.question_gone(run)
                self.assertEqual(run.calls("ICoreWebView2.Reload"), [])
                self.close(run)

    def test_the_window_closed_while_the_question_is_up_ends_with_0(self):
        run = self.start()
        self.asked_within(run, self.hang(run))
        # The player cannot reach the window behind the question; another program can close it.
        self.tool("owner", QUESTION_TITLE, QUESTION_WAIT, "--close")
        self.assertEqual(run.wait_exit(EXIT_TIMEOUT), 0, f"stderr: {run.stderr_lines()}")
        self.assertEqual(run.stderr_lines(), [])
        self.assertEqual(run.calls("ICoreWebView2.Reload"), [])

    def test_closing_while_a_new_web_view_is_made_ends_with_0_and_no_dialog(self):
        run = self.session.start(GAME_URL, control=True,
                                 extra_env={"TALVENOR_FAKE_WEBVIEW2_CONTROLLER_DELAY_MS": "4000"})
        run.wait_until_shown(START_TIMEOUT)
        run.command("process_failed", str(BROWSER_PROCESS_EXITED))
        controllers = "ICoreWebView2Environment10.CreateCoreWebView2ControllerWithOptions"
        run.wait_for("the new controller asked for", lambda: len(run.calls(controllers)) == 2, START_TIMEOUT)
        run.close_window(run.find_windows()[0])
        deadline = time.monotonic() + EXIT_TIMEOUT
        while run.process.poll() is None and time.monotonic() < deadline:
            self.assertEqual(self.dialog_windows(), [], f"a dialog; stderr: {run.stderr_lines()}")
            time.sleep(0.1)
        self.assertEqual(run.wait_exit(EXIT_TIMEOUT), 0, f"stderr: {run.stderr_lines()}")
        self.assertEqual(run.stderr_lines(), [])
        self.assertEqual(len(run.calls("ICoreWebView2.Navigate")), 1, "the new web view was made after the close")

    def test_other_processes_are_left_to_the_runtime(self):
        run = self.start()
        for kind in OTHER_KINDS:
            with self.subTest(kind=kind):
                answer = run.command("process_failed", str(kind))
                self.assertEqual((answer["kind"], answer["handlers"], answer["web_view_closed"]), (kind, 1, False))
        # Anything our side posted for itself meanwhile has run once the next command is answered.
        self.assertEqual(run.command("visibility")["visibilityState"], "visible")
        self.assertEqual(len(run.calls("CreateWebViewEnvironmentWithOptionsInternal")), 1)
        self.assertEqual(len(run.calls("ICoreWebView2.Navigate")), 1)
        self.assertEqual(run.calls("ICoreWebView2Controller.Close"), [])
        self.assertEqual(run.calls("ICoreWebView2.Reload"), [])
        self.assertEqual(run.calls("ICoreWebView2.NavigateToString"), [])
        self.close(run)


if __name__ == "__main__":
    unittest.main(verbosity=2)
