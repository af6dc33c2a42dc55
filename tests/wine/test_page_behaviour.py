#!/usr/bin/env python3
"""How the Windows build's web view treats its pages, under Wine with the stand-in WebView2 runtime,
which raises the page's events on the test's command (its control channel) and logs every answer of
ours: the order in which the page behaviour is registered, navigations (top level through the
navigation check, frames not), new-window requests, downloads, local-scheme requests (the asset
scheme with the game origin's CORS header, and 400 "Bad Request" for a request that cannot be
converted), web messages, the two initialisation scripts and the per-run token they carry (and, since
the stand-in runs no script, what those scripts do with dropped files, in Chromium), the drop targets
(the runtime's on its windows, ours on our own), and a page's close request, after which the main
window stays until the user closes it.

The probe program (TALVENOR_PAGE_PROBE, test-only) is the same platform with a plug-in that refuses
navigations to addresses with "/vetoed/" and a diagnostics sink on standard error, where the
platform's drag-and-drop reports show.
"""

import glob
import os
import re
import subprocess
import sys
import threading
import unittest

import wine_session

# The Chromium driver of tests/chromium: the scripts the stand-in was given, run in the engine of WebView2.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "chromium"))
import devtools_pipe  # noqa: E402
import guarded_page  # noqa: E402

GAME_URL = "http://127.0.0.1:8123/play/index.html"
GAME_ORIGIN = "http://127.0.0.1:8123"
START_TIMEOUT = 60
EXIT_TIMEOUT = 30
OK = "0x00000000"

# Requests that cannot become a valid request: (what is wrong, address, method, headers, body, flag).
UNCONVERTIBLE = [
    ("a method that is no token", "http://asset.localhost/", "GE T", "", "", ""),
    ("a header name that is no token", "http://asset.localhost/", "GET", "Bad Name: 1", "", ""),
    ("an address with an unpaired surrogate", "http://asset.localhost/index", "GET", "", "", "unpaired"),
]


# Downloads whose proposed name is taken: (proposed name, files in the folder already, name given).
NUMBERED_DOWNLOADS = [
    ("save.dat", ["save.dat"], "save (1).dat"),
    ("report.pdf", ["report.pdf", "report (1).pdf"], "report (2).pdf"),
    ("backup.tar.gz", ["backup.tar.gz"], "backup (1).tar.gz"),
    ("README", ["README"], "README (1)"),
]


def headers_of(answer):
    return [(h["name"], h["value"]) for h in answer["headers"].values()]


def header(answer, name):
    values = [value for key, value in headers_of(answer) if key.lower() == name.lower()]
    return values[0] if len(values) == 1 else values


def body_of(answer):
    return bytes.fromhex(answer["body_hex"])


def drive_c_path(prefix, windows_path):
    """The Unix path of a C:\\ path of the prefix."""
    assert windows_path[:3].upper() == "C:\\", windows_path
    return os.path.join(prefix, "drive_c", *windows_path[3:].split("\\"))


def start(session, exe=None):
    run = session.start(GAME_URL, exe=exe, control=True)
    windows = run.wait_until_shown(START_TIMEOUT)
    return run, windows


class PageBehaviourTest(wine_session.ScenarioTestCase):
    """One run of talvenor-desktop.exe: every event raised in turn, then the page's close request, then
    the user closing the window."""

    @classmethod
    def scenario(cls):
        run, windows = start(cls.session)
        cls.run_ = run
        cls.top_navigation = run.command("navigation", "https://other.example/next/")
        cls.frame_navigation = run.command("navigation", "https://frame.example/", "frame")
        cls.new_window = run.command("new_window", "https://popup.example/")
        cls.downloads = cls.prepare_download_folder()
        cls.download = run.command("download", "https://game.example/saves/slot1.dat",
                                   cls.download_path("new folder", "slot1.dat"))
        cls.numbered_downloads = [(case, run.command("download", f"https://game.example/{case[0]}",
                                                     cls.download_path(case[0])))
                                  for case in NUMBERED_DOWNLOADS]
        # Two downloads of one name while the first has not written its file yet.
        cls.concurrent_downloads = [run.command("download", "https://game.example/twice.dat",
                                                cls.download_path("twice.dat"), "pending") for _ in range(2)]
        cls.finished_downloads = run.command("finish_downloads")
        origin = f"Origin: {GAME_ORIGIN}"
        cls.asset_root = run.command("resource", "http://asset.localhost/", "GET", origin, "")
        cls.asset_missing = run.command("resource", "http://asset.localhost/missing/page?level=2#top", "GET",
                                        origin, "")
        cls.asset_post = run.command("resource", "http://asset.localhost/index.html", "POST",
                                     origin + "\r\nContent-Type: application/octet-stream", "x" * 3000)
        cls.unconvertible = [(case[0], run.command("resource", *case[1:])) for case in UNCONVERTIBLE]
        cls.unfiltered = run.command("resource", "https://asset.example/", "GET", "", "")
        cls.ipc = run.command("resource", "http://ipc.localhost/plugin%3Aapp%7Cversion", "POST",
                              origin + "\r\nContent-Type: application/json", "{}")
        cls.message = run.command("message", GAME_URL, "hello from the page")
        cls.scripts = run.command("scripts")
        cls.windows_before_close = set(run.find_windows())
        cls.close_request = run.command("close_request")
        run.wait_for("ICoreWebView2Controller.Close call",
                     lambda: run.calls("ICoreWebView2Controller.Close"), EXIT_TIMEOUT)
        cls.host_after_close = run.command("host")
        # The main window stays; a resize afterwards must not reach the closed web view.
        cls.windows_after_close = set(run.find_windows())
        cls.session.xdotool("windowsize", str(windows[0]), "1100", "700")
        cls.session.xdotool("sync", check=False)
        run.close_window(windows[0])
        cls.exit_code = run.wait_exit(EXIT_TIMEOUT)
        cls.log = run.log()
        with open(run.log_path, "rb") as f:
            cls.log_bytes = f.read()

    @classmethod
    def prepare_download_folder(cls):
        """A download folder holding the files of NUMBERED_DOWNLOADS already, each with its own content."""
        folder = os.path.join(cls.session.work, "Downloads")
        os.makedirs(folder)
        for _, existing, _ in NUMBERED_DOWNLOADS:
            for name in existing:
                with open(os.path.join(folder, name), "w") as f:
                    f.write(f"kept {name}")
        return folder

    @classmethod
    def download_path(cls, *parts):
        return wine_session.windows_path(os.path.join(cls.downloads, *parts))

    def names(self):
        return [e.get("call") or e.get("callback") or e.get("observation") for e in self.log]

    def calls(self, name):
        return [e for e in self.log if e.get("call") == name]

    def test_registration_order_after_the_settings(self):
        names = [n for n in self.names() if n and not n.endswith(".QueryInterface")]
        colour = names.index("ICoreWebView2Profile.put_PreferredColorScheme")
        navigate = names.index("ICoreWebView2.Navigate")
        # The stand-in's browser process window, started inside Navigate, is logged before the call.
        between = [n for n in names[colour + 1:navigate]
                   if not n.startswith(("ICoreWebView2_13.get_Profile", "StandInBrowserWindow"))]
        self.assertEqual(between, [
            "ICoreWebView2.add_NavigationStarting",
            "ICoreWebView2.add_NavigationCompleted",
            "ICoreWebView2.add_ScriptDialogOpening",
            "ICoreWebView2.get_Settings",
            "ICoreWebView2Settings.put_AreDefaultScriptDialogsEnabled",
            "ICoreWebView2.add_NewWindowRequested",
            "ICoreWebView2_4.add_DownloadStarting",
            "ICoreWebView2.add_WindowCloseRequested",
            "ICoreWebView2.add_WebResourceRequested",
            "ICoreWebView2_22.AddWebResourceRequestedFilterWithRequestSourceKinds",
            "ICoreWebView2_22.AddWebResourceRequestedFilterWithRequestSourceKinds",
            "ICoreWebView2.add_WebMessageReceived",
            "ICoreWebView2.add_ContainsFullScreenElementChanged",
            "ICoreWebView2.add_ProcessFailed",
            "ICoreWebView2_4.add_FrameCreated",
            "ICoreWebView2.AddScriptToExecuteOnDocumentCreated",
            "ICoreWebView2.AddScriptToExecuteOnDocumentCreated",
            "ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler.Invoke",
            "ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler.Invoke",
        ])
        for name in ("add_FrameNavigationStarting", "add_DocumentTitleChanged", "add_PermissionRequested"):
            self.assertNotIn(f"ICoreWebView2.{name}", names, "registered although the page keeps the runtime's own")

    def test_one_filter_per_local_scheme_for_all_contexts_and_source_kinds(self):
        filters = self.calls("ICoreWebView2_22.AddWebResourceRequestedFilterWithRequestSourceKinds")
        self.assertEqual([(f["uri"], f["ResourceContext"], f["requestSourceKinds"], f["hr"]) for f in filters],
                         [("http://asset.*", 0, -1, OK), ("http://ipc.*", 0, -1, OK)])
        self.assertEqual(self.calls("ICoreWebView2.AddWebResourceRequestedFilter"), [],
                         "ICoreWebView2_22 is offered: its form of the filter is the one to use")

    def test_top_level_navigation_is_allowed_and_frames_do_not_ask(self):
        self.assertEqual((self.top_navigation["handlers"], self.top_navigation["cancel"]), (1, False))
        self.assertEqual(self.frame_navigation["handlers"], 0, "frame navigations do not pass the check")

    def test_new_window_request_is_handled_with_no_window(self):
        answer = self.new_window
        self.assertEqual((answer["handlers"], answer["handled"], answer["new_window"]), (1, True, None))
        self.assertFalse(answer["runtime_opens_window"])
        self.assertTrue(answer["page_proxy_closed"], "window.open gets a proxy closed at once")
        self.assertEqual(self.windows_before_close, set(self.run_.windows_seen), "another window appeared")

    def test_download_keeps_its_path_and_is_handled(self):
        answer = self.download
        expected = self.download_path("new folder", "slot1.dat")
        self.assertEqual((answer["handlers"], answer["cancel"], answer["handled"]), (1, False, True))
        self.assertEqual(answer["result_file_path"], expected)
        self.assertEqual(self.calls("ICoreWebView2DownloadStartingEventArgs.put_ResultFilePath")[0]["resultFilePath"],
                         expected)
        self.assertEqual((answer["overwrites_a_file"], answer["written"]), (False, True))

    def test_a_download_never_overwrites_a_file(self):
        for (proposed, existing, given), answer in self.numbered_downloads:
            with self.subTest(proposed):
                self.assertEqual((answer["cancel"], answer["handled"]), (False, True))
                self.assertEqual(answer["result_file_path"], self.download_path(given), "the next free numbered name")
                self.assertEqual((answer["overwrites_a_file"], answer["written"]), (False, True))
                for name in existing:
                    with open(os.path.join(self.downloads, name)) as f:
                        self.assertEqual(f.read(), f"kept {name}", f"{name} was overwritten")
                with open(os.path.join(self.downloads, given)) as f:
                    self.assertEqual(f.read(), f"downloaded from https://game.example/{proposed}\n")

    def test_two_downloads_of_one_name_get_two_files(self):
        self.assertEqual([a["result_file_path"] for a in self.concurrent_downloads],
                         [self.download_path("twice.dat"), self.download_path("twice (1).dat")],
                         "the second download was given the path of the first, whose file was not there yet")
        self.assertEqual(self.finished_downloads["written"], {"0": True, "1": True})
        self.assertEqual(sorted(n for n in os.listdir(self.downloads) if n.startswith("twice")),
                         ["twice (1).dat", "twice.dat"])

    def test_asset_requests_are_served_with_the_game_origins_cors_header(self):
        for answer in (self.asset_root, self.asset_missing, self.asset_post):
            with self.subTest(id=answer["id"]):
                self.assertTrue(answer["filtered"] and answer["response"], answer)
                self.assertEqual((answer["status"], answer["reason"]), (200, "OK"))
                self.assertEqual(header(answer, "Access-Control-Allow-Origin"), GAME_ORIGIN)
                self.assertEqual(header(answer, "Content-Type"), "text/html")
                page = body_of(answer).decode("utf-8")
                self.assertTrue(page.startswith("<!doctype html>\n"), page[:40])
                self.assertIn("<title>Talvenor</title>", page)
                self.assertIn("Opening Talvenor...", page)
        self.assertEqual(self.asset_root["filter"], "http://asset.*")

    def test_request_bodies_are_read_in_chunks_of_1024_bytes(self):
        names = self.names()
        start = next(i for i, e in enumerate(self.log) if e.get("answer") == "WebResourceRequested"
                     and e.get("id") == self.asset_missing["id"])
        end = next(i for i, e in enumerate(self.log) if e.get("answer") == "WebResourceRequested"
                   and e.get("id") == self.asset_post["id"])
        reads = [e for e in self.log[start:end] if e.get("call") == "RequestBody.Read"]
        self.assertEqual([r["cb"] for r in reads], [1024, 1024, 1024], names[start:end])
        self.assertEqual(sum(r["read"] for r in reads), 3000)

    def test_unconvertible_requests_are_answered_400_at_once(self):
        for what, answer in self.unconvertible:
            with self.subTest(what):
                self.assertTrue(answer["filtered"] and answer["response"], answer)
                self.assertEqual((answer["status"], answer["reason"]), (400, "Bad Request"))
                self.assertFalse(answer["deferred"], "a request that cannot be converted is answered at once")

    def test_requests_outside_the_local_schemes_never_reach_us(self):
        self.assertFalse(self.unfiltered["filtered"])

    def test_ipc_requests_reach_the_bridge(self):
        answer = self.ipc
        self.assertTrue(answer["filtered"] and answer["response"], answer)
        self.assertEqual(answer["filter"], "http://ipc.*")
        self.assertNotEqual(answer["status"], 400, "the request was convertible")

    def test_web_messages_reach_the_bridge_entry(self):
        self.assertEqual(self.message["handlers"], 1)
        self.assertEqual(len(self.calls("ICoreWebView2WebMessageReceivedEventArgs.TryGetWebMessageAsString")), 1)

    def test_both_scripts_are_registered_and_the_token_stays_in_the_runtime_script(self):
        registered = list(self.scripts["registered"].values())
        self.assertEqual(len(registered), 2)
        runtime, message = registered
        self.assertIn("windows", runtime)
        self.assertIn("window.chrome.webview.postMessage", message)
        tokens = set(re.findall(r'"([0-9a-f]{32,})"', runtime))
        self.assertEqual(len(tokens), 1, "one per-run token of 16 bytes or more in the runtime script")
        token = tokens.pop()
        self.assertNotIn(token, message)
        # The log names each script only by length and hash.
        added = self.calls("ICoreWebView2.AddScriptToExecuteOnDocumentCreated")
        self.assertEqual([a["javaScript_length"] for a in added], [len(s.encode("utf-16-le")) // 2 for s in registered])
        # As UTF-8 (the same as ASCII here) and as UTF-16, the two ways Windows programs write text.
        forms = [token.encode("utf-8"), token.encode("utf-16-le")]

        def assert_absent(data, where):
            for form in forms:
                self.assertNotIn(form, data, f"the token is in {where}")
        assert_absent(self.log_bytes, "the call log")
        assert_absent(self.run_.output_bytes(), "standard output or error")
        data_folder = drive_c_path(self.session.prefix,
                                   self.calls("CreateWebViewEnvironmentWithOptionsInternal")[0]["userDataFolder"])
        self.assertTrue(os.path.isdir(data_folder), data_folder)
        for path in glob.glob(os.path.join(data_folder, "**"), recursive=True) + \
                glob.glob(os.path.join(self.run_.folder, "**"), recursive=True):
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    assert_absent(f.read(), path)

    def test_the_runtime_registers_its_drop_target_on_its_hosting_window(self):
        registered = [e for e in self.log if e.get("observation") == "StandInDropTargetRegistered"]
        self.assertEqual([(e["window"], e["hr"]) for e in registered], [("page", OK)],
                         "the runtime's own target (needs OLE on the thread)")

    def test_the_registered_scripts_keep_dropped_files_from_the_page_in_chromium(self):
        """The stand-in runs no script: the scripts our side registered run in Chromium, in every
        document, as the runtime runs them, and keep files from other programs away from the page
        there, while text from them and the page's own drags reach it."""
        scripts = [guarded_page.WEBVIEW_HOST_OBJECT] + list(self.scripts["registered"].values())
        dropped = os.path.join(self.session.work, "dropped save.dat")
        with open(dropped, "w") as f:
            f.write("a file of the player's\n")
        server = guarded_page.FixtureServer()
        browser = devtools_pipe.Browser()
        try:
            for point in (guarded_page.ZONE, guarded_page.BARE, guarded_page.FRAME):
                with self.subTest(files_over=point):
                    page = guarded_page.GuardedPage(browser, server, scripts)
                    self.assertEqual(page.outside_drag(point, files=[dropped])["heard"], [])
                    self.assertEqual(page.file_navigations(), [])
                    page.close()
            page = guarded_page.GuardedPage(browser, server, scripts)
            text = page.outside_drag(guarded_page.ZONE, items=[("text/plain", "dragged words")])["heard"]
            self.assertIn(("drop", "zone", "dragged words"), [(e["type"], e["where"], e["text"]) for e in text])
            item = page.mouse_drag(guarded_page.ITEM, guarded_page.ZONE)["heard"]
            self.assertIn(("drop", "zone", "an inventory item"), [(e["type"], e["where"], e["text"]) for e in item])
            page.close()
        finally:
            browser.close()
            server.close()

    def test_close_request_destroys_the_host_and_keeps_the_main_window(self):
        self.assertEqual(self.close_request["handlers"], 1)
        closes = self.calls("ICoreWebView2Controller.Close")
        self.assertEqual(len(closes), 1, "closed once, by the close request")
        self.assertEqual((self.host_after_close["host_alive"], self.host_after_close["top_level_alive"]),
                         (False, True), "the host child is destroyed, the main window is not")
        self.assertEqual(self.windows_after_close, self.windows_before_close, "the main window stays")
        after = self.names()[self.names().index("ICoreWebView2Controller.Close") + 1:]
        touched = [n for n in after if n and n.startswith(("ICoreWebView2Controller.", "ICoreWebView2."))
                   and not n.startswith("ICoreWebView2.remove_")]
        self.assertEqual(touched, [], "the closed web view was used after its host was gone")
        self.assertEqual(self.exit_code, 0, f"stderr: {self.run_.stderr_lines()}")
        self.assertEqual(self.run_.stderr_lines(), [])


class ScriptDialogTest(wine_session.WindowToolTestCase):
    """The page's alert, confirm and prompt, and the question of a page that asks before it is left by a
    navigation of its own (a link, the reload key): the runtime's own dialogs are off, so each is a
    dialog of the program's, modal to the game window, titled as it, naming the page's origin and
    showing the page's text; the player's answer is what the page gets (what the stand-in logged)."""

    def start_game(self):
        run, _ = start(self.session)
        run.wait_for("the game page's commit",
                     lambda: [e for e in run.observations("NavigationCommitted") if e["uri"] == GAME_URL], START_TIMEOUT)
        return run

    def dialog(self, having, press, timeout_s=START_TIMEOUT):
        """Our dialog over the game window, found by a button's text: its (class, text) lines, and the
        owner it disables; then `press` is clicked."""
        args = [self.session.wine64, self.tool_exe, "dialog", wine_session.WINDOW_TITLE,
                str(int(timeout_s * 1000)), "--having", having]
        result = subprocess.run(args, env=self.session.env, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=timeout_s + 60)
        self.assertEqual(result.returncode, 0, f"no dialog with {having!r}: {result.stderr.decode(errors='replace')}")
        owner = self.tool("owner", wine_session.WINDOW_TITLE, having).split("\t")
        self.tool("dialog", wine_session.WINDOW_TITLE, "1000", "--having", having, "--press", press)
        lines = [line.split("\t", 1) for line in result.stdout.decode("utf-8").splitlines() if "\t" in line]
        return lines, owner

    def answered_in_dialog(self, run, command, having, press):
        """Sends the stand-in's `command` (answered once the dialog was), presses `press` in our dialog."""
        answer = {}
        worker = threading.Thread(target=lambda: answer.update(run.command(*command, timeout=START_TIMEOUT)))
        worker.start()
        try:
            lines, owner = self.dialog(having, press)
        finally:
            worker.join(START_TIMEOUT + 30)
        return answer, lines, owner

    def test_alert_confirm_and_prompt_are_our_dialogs_with_the_origin_and_the_text(self):
        run = self.start_game()
        # kind, page's text, default text, button pressed, (accepted, result text) the page gets
        cases = [
            ("alert", "Your game was saved.", "", "OK", (True, "")),
            ("confirm", "Start a new game?", "", "OK", (True, "")),
            ("confirm", "Quit to the menu?", "", "Cancel", (False, "")),
            ("prompt", "Name your hero:", "Aldric", "OK", (True, "Aldric")),
            ("prompt", "Name your hero:", "Aldric", "Cancel", (False, "")),
        ]
        for kind, text, default, press, expected in cases:
            with self.subTest(kind=kind, press=press):
                answer, lines, owner = self.answered_in_dialog(
                    run, ("script_dialog", kind, text, default), "OK", press)
                self.assertEqual(owner, [wine_session.WINDOW_TITLE, "disabled"], "not modal to the game window")
                texts = [t for _, t in lines]
                self.assertEqual(lines[0][1], wine_session.WINDOW_TITLE)
                self.assertTrue(any(GAME_ORIGIN in t for t in texts), f"the origin is not named: {texts}")
                self.assertTrue(any(text in t for t in texts), f"the page's text is not shown: {texts}")
                buttons = [t for c, t in lines if c == "Button"]
                self.assertEqual(buttons[:2], ["OK"] if kind == "alert" else ["OK", "Cancel"])
                if kind == "prompt":
                    self.assertIn(["Edit", default], lines, "no text field holding the default text")
                self.assertEqual(answer.get("runtime_dialog"), False)
                self.assertTrue(answer.get("deferred"), "shown inside the runtime's call")
                self.assertEqual((answer.get("accepted"), answer.get("result_text")), expected, answer)
        self.assertEqual(run.observations("ScriptDialogShown"), [], "the runtime showed a dialog of its own")
        run.close_window(run.find_windows()[0])
        self.assertEqual(run.wait_exit(EXIT_TIMEOUT), 0)

    def test_a_page_that_asks_before_its_own_navigation_asks_the_player(self):
        run = self.start_game()
        run.command("asks_before_leaving", "1")
        for press, answer, next_address in (("Stay", "stay", GAME_URL + "?level=2"), ("Leave", "leave", GAME_URL + "?level=3")):
            with self.subTest(press=press):
                self.assertTrue(run.command("page_navigates", next_address)["started"])
                lines, owner = self.dialog("Leave", press)
                self.assertEqual(owner, [wine_session.WINDOW_TITLE, "disabled"], "not modal to the game window")
                texts = [t for _, t in lines]
                self.assertTrue(any(GAME_ORIGIN in t for t in texts), f"the origin is not named: {texts}")
                self.assertEqual([t for c, t in lines if c == "Button"][:2], ["Leave", "Stay"])
                run.wait_for("the page's answer", lambda: len(run.observations("BeforeUnloadAnswered")) >= (1 if press == "Stay" else 2),
                             START_TIMEOUT)
                last = run.observations("BeforeUnloadAnswered")[-1]
                self.assertEqual((last["answer"], last["by"]), (answer, "ScriptDialogOpening deferral"))
        run.wait_for("the page left for the third address",
                     lambda: [e for e in run.observations("NavigationCommitted") if e["uri"] == GAME_URL + "?level=3"],
                     START_TIMEOUT)
        committed = [e["uri"] for e in run.observations("NavigationCommitted")]
        self.assertNotIn(GAME_URL + "?level=2", committed, "the page was left although the player chose to stay")
        self.assertEqual(run.observations("ScriptDialogShown"), [], "the runtime showed a dialog of its own")
        # The page still asks when the game closes: answered Leave by the close, no dialog.
        run.close_window(run.find_windows()[0])
        self.assertEqual(run.wait_exit(EXIT_TIMEOUT), 0)
        self.assertEqual(run.observations("BeforeUnloadAnswered")[-1]["answer"], "leave")


class ProbeTest(wine_session.ScenarioTestCase):
    """The platform with a vetoing plug-in and a diagnostics sink (the test-only probe program): the
    navigation check, then drags from other programs and from the page itself, and files dropped on
    our own window after a page's close request took the web view out of it."""

    @classmethod
    def scenario(cls):
        probe = wine_session.required_path("TALVENOR_PAGE_PROBE", "page_probe.exe")
        run, windows = start(cls.session, exe=probe)
        cls.run_ = run
        cls.vetoed = run.command("navigation", "https://game.example/vetoed/level")
        cls.allowed = run.command("navigation", "https://game.example/level")
        # Files and a text from another program: over the page (the runtime's hosting window), over the
        # browser process's render window and over a window the runtime adds later.
        cls.drags = {}
        cls.later_window = run.command("later_window")
        for place in ("page", "browser", "later"):
            cls.drag_both(run, place)
        # Drags the page starts itself: from one of its elements to another, and onto the other windows.
        cls.page_drags = {place: cls.drag_and_reports(run, "page_drag", "an inventory item", place)
                          for place in ("page", "later", "browser")}
        # Over our own window, once a page's close request has taken the web view out of it.
        run.command("close_request")
        run.wait_for("ICoreWebView2Controller.Close call",
                     lambda: run.calls("ICoreWebView2Controller.Close"), EXIT_TIMEOUT)
        cls.drag_both(run, "window")
        run.close_window(windows[0])
        cls.exit_code = run.wait_exit(EXIT_TIMEOUT)
        cls.log = run.log()

    @classmethod
    def drag_both(cls, run, place):
        cls.drags["files", place] = cls.drag_and_reports(
            run, "drag", "files", f"C:\\users\\player\\{place} one.dat\nC:\\users\\player\\two.txt", place)
        cls.drags["text", place] = cls.drag_and_reports(run, "drag", "text", "dragged words", place)

    @classmethod
    def drag_and_reports(cls, run, *command):
        """The stand-in's answer to the drag, what its drop targets logged meanwhile, and the drag
        reports the platform made of it."""
        before_log, before_reports = len(run.log()), len(cls.drag_reports(run))
        answer = run.command(*command)["result"]
        seen = [e for e in run.log()[before_log:] if e.get("observation") == "StandInDropTarget"]
        return answer, seen, cls.drag_reports(run)[before_reports:]

    @staticmethod
    def drag_reports(run):
        return [line for line in run.stderr_lines() if line.startswith("probe: drag and drop on `main`:")]

    def test_a_vetoing_plugin_cancels_the_navigation(self):
        self.assertEqual((self.vetoed["handlers"], self.vetoed["cancel"]), (1, True))
        self.assertEqual((self.allowed["handlers"], self.allowed["cancel"]), (1, False))
        hooks = [line for line in self.run_.stderr_lines() if line.startswith("probe: navigation hook")]
        # The game's own first navigation passes the hook too, as every top-level navigation does.
        self.assertEqual(hooks, [f"probe: navigation hook allows {GAME_URL}",
                                 "probe: navigation hook refuses https://game.example/vetoed/level",
                                 "probe: navigation hook allows https://game.example/level"])

    def test_a_drag_inside_the_page_reaches_the_page(self):
        for place, (drag, seen, reports) in self.page_drags.items():
            with self.subTest(place):
                self.assertEqual(drag["hr"], "0x00040100", f"DoDragDrop ends with DRAGDROP_S_DROP: {drag}")
                self.assertEqual(drag["effect"], 2, f"the page's drop zone takes the move: {drag}")
                drops = [e for e in seen if e["call"] == "Drop"]
                self.assertEqual([(e["window"], e["from_inside_page"], e["page_received_drop"]) for e in drops],
                                 [("later" if place == "later" else "page", True, True)],
                                 f"the runtime's own drop target did not get the page's drag: {seen}")
                self.assertTrue(all(e["allow_external_drop"] is True for e in seen), seen)
                self.assertEqual(reports, [], "the shell reported the page's own drag")

    def test_files_and_text_from_outside_go_to_the_page_s_scripts_through_the_runtime_s_target(self):
        for place in ("page", "browser", "later"):
            for kind in ("files", "text"):
                with self.subTest(place=place, kind=kind):
                    drag, seen, reports = self.drags[kind, place]
                    self.assertTrue(seen, "the drag never reached the runtime's drop target")
                    self.assertEqual({e["window"] for e in seen}, {"later" if place == "later" else "page"}, seen)
                    self.assertTrue(all(e["allow_external_drop"] is True and e["to_page_scripts"] is True
                                        and e["from_inside_page"] is False for e in seen), seen)
                    self.assertEqual([e.get("page_received_drop") for e in seen if e["call"] == "Drop"], [True], seen)
                    self.assertEqual(reports, [], "our drop target was on a window of the runtime's")
                    self.assertEqual(drag["effect"], 1, f"the stand-in's page takes a copy: {drag}")
                    if kind == "text":
                        self.assertEqual((drag["source_deleted_text"], drag["source_text"]), (False, "dragged words"))
        self.assertEqual(self.drags["files", "browser"][0]["window_under_cursor_process"], "another")
        self.assertTrue(self.later_window["result"]["created"], self.later_window)
        self.assertEqual([e for e in self.log if e.get("call") == "ICoreWebView2Controller4.put_AllowExternalDrop"], [],
                         "AllowExternalDrop stays at the runtime's default")

    def test_files_dropped_on_our_own_window_are_taken_and_reported(self):
        drag, seen, reports = self.drags["files", "window"]
        self.assertEqual(drag["window_under_cursor_process"], "ours")
        self.assertEqual(drag["hr"], "0x00040100", "DoDragDrop ends with DRAGDROP_S_DROP")
        self.assertEqual(drag["effect"], 1, "the copy effect")
        self.assertTrue(drag["feedback_effects"] and all(e == 1 for e in drag["feedback_effects"].values()), drag)
        self.assertEqual(seen, [], "the drag reached the page")
        asked = [e["format"] for e in self.log if e.get("observation") == "DragDataObject.GetData"]
        self.assertTrue(asked)
        for format_ in asked:
            self.assertEqual(format_, {"cfFormat": 15, "dwAspect": 1, "lindex": -1, "tymed": 1})
        kinds = [re.match(r"probe: drag and drop on `main`: (\w+) at (-?\d+),(-?\d+)", line).groups() for line in reports]
        self.assertTrue(kinds, "nothing was reported")
        self.assertEqual(kinds[0][0], "enter")
        self.assertEqual(kinds[-1][0], "drop")
        self.assertTrue(all(k[0] == "over" for k in kinds[1:-1]), kinds)
        self.assertEqual({(int(k[1]), int(k[2])) for k in kinds}, {(640, 400)}, "client coordinates of the middle")
        files = "\\n  C:\\users\\player\\window one.dat\\n  C:\\users\\player\\two.txt"
        self.assertTrue(reports[0].endswith(files), reports[0])
        self.assertTrue(reports[-1].endswith(files), reports[-1])

    def test_text_dropped_on_our_own_window_is_refused_and_survives(self):
        drag, seen, reports = self.drags["text", "window"]
        self.assertEqual(reports, [], "a text drag was reported")
        self.assertEqual(drag["offered"], 3, "the editor offers copy and move")
        # No effect at all, on enter, over and drop: an effect left as offered takes the text, and an
        # editor that offered the move deletes it.
        self.assertEqual(drag["effect"], 0, drag)
        self.assertTrue(drag["feedback_effects"] and all(e == 0 for e in drag["feedback_effects"].values()), drag)
        self.assertEqual((drag["source_deleted_text"], drag["source_text"]), (False, "dragged words"))
        self.assertEqual(self.exit_code, 0, f"stderr: {self.run_.stderr_lines()}")
        self.assertEqual([line for line in self.run_.stderr_lines() if line.startswith("probe: drop target:")], [],
                         "our drop target was refused on a window of our own")


if __name__ == "__main__":
    unittest.main(verbosity=2)
