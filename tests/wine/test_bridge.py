#!/usr/bin/env python3
"""The page-to-shell bridge of the Windows build under Wine, with the stand-in WebView2 runtime raising
the page's requests on the test's command: every built-in command refused with the exact texts, over
the ipc scheme's web-resource path and over the web-message path, from the game page and from the
local origin; requests without the per-run token dropped without an answer; malformed requests
answered with a clear status; only the asset scheme's own origin counted as local, none of the
origins that look like it. Every answer is read from what the stand-in logged."""

import hashlib
import json
import re
import unittest

import wine_session

GAME_URL = "http://127.0.0.1:8123/play/index.html"
GAME_ORIGIN = "http://127.0.0.1:8123"
LOCAL_ORIGIN = "http://asset.localhost"
START_TIMEOUT = 60
EXIT_TIMEOUT = 30

# A sample of each group's commands, with the ones pages are known to ask for; all of them are refused.
COMMANDS = [
    "plugin:window|set_title", "plugin:window|start_dragging", "plugin:window|toggle_maximize",
    "plugin:window|close", "plugin:window|set_position", "plugin:window|title", "plugin:event|listen",
    "plugin:event|emit", "plugin:app|version", "plugin:app|exit", "plugin:path|resolve_directory",
    "plugin:webview|create_webview", "plugin:image|new", "plugin:menu|popup_menu", "plugin:tray|create_tray",
    "plugin:resources|close", "plugin:nosuch|thing", "plugin:window",
]
# Names of the application's own commands: local pages pass the check and find no handler. The empty
# name is a name like any other.
UNPREFIXED = ["greet", ""]


def encoded(name):
    """The request name as the page runtime puts it in the address (encodeURIComponent)."""
    return re.sub(r"[^A-Za-z0-9\-_.!~*'()]", lambda m: "".join(f"%{b:02X}" for b in m.group(0).encode()), name)


def refused(name):
    return f"Command {name} not allowed by ACL"


def expected_text(name, local):
    return f"Command {name} not found" if local and name in UNPREFIXED else refused(name)


def reply(ident, text):
    return f"window.__SHELL_INTERNALS__&&window.__SHELL_INTERNALS__.reply({ident},false,{json.dumps(text)});"


def headers_of(answer):
    return {h["name"]: h["value"] for h in answer.get("headers", {}).values()}



def bridge_runs(log):
    """The scripts run in the top-level document, in the order of the log: each one an answer of the
    bridge (nothing else of the program runs a script there, the close neither)."""
    return [e for e in log if e.get("call") == "ICoreWebView2.ExecuteScript"]


class BridgeTest(wine_session.ScenarioTestCase):
    """One run of talvenor-desktop.exe; the requests go in turn, then the user closes the window."""

    @classmethod
    def scenario(cls):
        run = cls.session.start(GAME_URL, control=True)
        cls.run_ = run
        windows = run.wait_until_shown(START_TIMEOUT)
        cls.token = run.bridge_token()
        cls.forged = "0" * 64 if cls.token != "0" * 64 else "1" * 64

        def resource(name, origin, token=cls.token, method="POST", body="{}", address=None):
            headers = [f"Origin: {origin}", "Content-Type: application/json"]
            if token is not None:
                headers.append(f"Bridge-Token: {token}")
            return run.command("resource", address or "http://ipc.localhost/" + encoded(name), method,
                               "\r\n".join(headers), body)

        cls.scheme = {(name, origin): resource(name, origin) for name in COMMANDS + UNPREFIXED
                      for origin in (GAME_ORIGIN, LOCAL_ORIGIN)}
        cls.scheme_dropped = [resource("plugin:window|set_title", GAME_ORIGIN, token=t) for t in
                              (cls.forged, "", None, cls.token[:-1])]
        cls.scheme_malformed = {
            "invalid UTF-8": resource(None, GAME_ORIGIN, address="http://ipc.localhost/%FF%FE"),
            "another method": resource("greet", GAME_ORIGIN, method="PUT"),
        }
        cls.preflight = run.command("resource", "http://ipc.localhost/greet", "OPTIONS",
                                    f"Origin: {GAME_ORIGIN}\r\nAccess-Control-Request-Method: POST", "")

        # The message channel: each message, then what the web view was asked to run.
        cls.messages = []
        ident = 1000
        for name in COMMANDS + UNPREFIXED:
            for source in (GAME_URL, LOCAL_ORIGIN + "/index.html"):
                ident += 1
                cls.messages.append((name, source, ident))
                run.command("message", source, f"{cls.token}\n{ident}\n{encoded(name)}\n{{}}")
        cls.executed_before_forged = list(run.command("scripts")["executed"].values())
        # Forged, forged and malformed, without a token, no bridge request at all, empty.
        for text in (f"{cls.forged}\n1\n{encoded('plugin:window|set_title')}\n{{}}",
                     f"{cls.forged}\n4\n%C3%28\n{{}}", f"\n2\n{encoded('greet')}\n{{}}",
                     "plugin:window|set_title", ""):
            run.command("message", GAME_URL, text)
        cls.malformed_message = f"{cls.token}\n3\n%C3%28\n{{}}"
        run.command("message", GAME_URL, cls.malformed_message)
        cls.executed = list(run.command("scripts")["executed"].values())

        run.close_window(windows[0])
        cls.exit_code = run.wait_exit(EXIT_TIMEOUT)
        cls.log = run.log()
        with open(run.log_path, "rb") as f:
            cls.log_bytes = f.read()

    def logged_answers(self):
        return [e for e in self.log if e.get("answer") == "WebResourceRequested"]

    def test_scheme_requests_are_refused_with_the_exact_texts(self):
        for (name, origin), answer in self.scheme.items():
            with self.subTest(name=name, origin=origin):
                self.assertTrue(answer["filtered"] and answer["response"], answer)
                self.assertEqual((answer["status"], answer["reason"]), (200, "OK"))
                headers = headers_of(answer)
                self.assertEqual(headers.get("Bridge-Result"), "error")
                self.assertEqual(headers.get("Access-Control-Allow-Origin"), origin)
                expected = expected_text(name, origin == LOCAL_ORIGIN)
                self.assertEqual(bytes.fromhex(answer["body_hex"]).decode(), expected)
        # What the test was told is what the stand-in logged.
        logged = {e["id"]: e for e in self.logged_answers()}
        for answer in self.scheme.values():
            self.assertEqual(logged[answer["id"]]["body_hex"], answer["body_hex"])

    def test_scheme_requests_without_the_token_get_nothing_the_page_can_read(self):
        for answer in self.scheme_dropped:
            with self.subTest(answer["id"]):
                self.assertTrue(answer["response"], answer)
                self.assertEqual((answer["status"], answer["headers"], answer["body_hex"]), (403, {}, ""))

    def test_malformed_scheme_requests_get_a_clear_status(self):
        expected = {
            "invalid UTF-8": (400, "the request name is not valid UTF-8"),
            "another method": (405, "the ipc scheme takes POST requests, not PUT"),
        }
        for what, answer in self.scheme_malformed.items():
            with self.subTest(what):
                self.assertEqual((answer["status"], bytes.fromhex(answer["body_hex"]).decode()), expected[what])
                self.assertNotIn("Bridge-Result", headers_of(answer))

    def test_the_preflight_allows_what_the_runtime_sends(self):
        self.assertEqual(self.preflight["status"], 204)
        headers = headers_of(self.preflight)
        self.assertEqual(headers["Access-Control-Allow-Origin"], GAME_ORIGIN)
        self.assertEqual(headers["Access-Control-Allow-Headers"], "Content-Type, Bridge-Token")

    def test_messages_are_refused_through_the_reply_script(self):
        expected = []
        for name, source, ident in self.messages:
            expected.append(reply(ident, expected_text(name, source.startswith(LOCAL_ORIGIN))))
        self.assertEqual(self.executed_before_forged, expected)
        # The stand-in logged each script it was asked to run by length and hash: the same scripts.
        logged = [e["javaScript_sha256"] for e in bridge_runs(self.log)]
        self.assertEqual(logged[:len(expected)],
                         [hashlib.sha256(s.encode()).hexdigest() for s in expected])

    def test_messages_without_the_token_get_no_answer_and_malformed_ones_a_reason(self):
        self.assertEqual(self.executed[len(self.executed_before_forged):],
                         [reply(3, "the request name is not valid UTF-8")])
        runs = bridge_runs(self.log)
        self.assertEqual(len(runs), len(self.messages) + 1)

    def test_the_token_is_written_nowhere_and_the_run_ends_cleanly(self):
        self.assertNotIn(self.token.encode(), self.log_bytes)
        self.assertNotIn(self.token.encode(), self.run_.output_bytes())
        self.assertEqual(self.exit_code, 0, f"stderr: {self.run_.stderr_lines()}")
        self.assertEqual(self.run_.stderr_lines(), [])


# Origins that a careless test of "local" would let through: on Windows every local scheme is an
# http://<name>.localhost address. Each with the address of a document of that origin, the source of
# its messages. Only the asset scheme's own origin is local.
LOOKALIKE_ORIGINS = [
    ("http://evil.localhost", "http://evil.localhost/index.html"),
    ("http://ipc.localhost", "http://ipc.localhost/index.html"),
    ("http://asset.localhost:8080", "http://asset.localhost:8080/index.html"),
    ("https://asset.localhost", "https://asset.localhost/index.html"),
    ("http://sub.asset.localhost", "http://sub.asset.localhost/index.html"),
    ("http://asset.localhost.evil.example", "http://asset.localhost.evil.example/index.html"),
    ("http://asset.localhost.", "http://asset.localhost./index.html"),
    ("http://localhost", "http://localhost/index.html"),
    ("asset://localhost", "asset://localhost/index.html"),
    ("null", "about:blank"),
]
ORIGINS = [(LOCAL_ORIGIN, LOCAL_ORIGIN + "/index.html")] + LOOKALIKE_ORIGINS


class LookalikeOriginTest(wine_session.ScenarioTestCase):
    """One run: the application's own request names from the local origin and from each lookalike, over
    the ipc scheme (the origin in the Origin header the runtime writes) and the message channel (the
    origin of the sending document)."""

    @classmethod
    def scenario(cls):
        run = cls.session.start(GAME_URL, control=True)
        windows = run.wait_until_shown(START_TIMEOUT)
        token = run.bridge_token()
        cls.scheme = {}
        cls.sent = {}
        ident = 2000
        for name in UNPREFIXED:
            for origin, source in ORIGINS:
                headers = f"Origin: {origin}\r\nContent-Type: application/json\r\nBridge-Token: {token}"
                cls.scheme[name, origin] = run.command("resource", "http://ipc.localhost/" + encoded(name),
                                                       "POST", headers, "{}")
                ident += 1
                cls.sent[ident] = (name, origin)
                run.command("message", source, f"{token}\n{ident}\n{encoded(name)}\n{{}}")
        cls.executed = list(run.command("scripts")["executed"].values())
        run.close_window(windows[0])
        cls.exit_code = run.wait_exit(EXIT_TIMEOUT)

    def test_only_the_asset_origin_is_local_over_the_scheme(self):
        for (name, origin), answer in self.scheme.items():
            with self.subTest(name=name, origin=origin):
                self.assertTrue(answer["filtered"] and answer["response"], answer)
                self.assertEqual(answer["status"], 200)
                self.assertEqual(headers_of(answer).get("Access-Control-Allow-Origin"), origin)
                self.assertEqual(bytes.fromhex(answer["body_hex"]).decode(), expected_text(name, origin == LOCAL_ORIGIN))

    def test_only_the_asset_origin_is_local_over_the_message_channel(self):
        self.assertEqual(len(self.executed), len(self.sent), "one reply to each message")
        for script, (ident, (name, origin)) in zip(self.executed, self.sent.items()):
            with self.subTest(name=name, origin=origin):
                self.assertEqual(script, reply(ident, expected_text(name, origin == LOCAL_ORIGIN)))

    def test_the_run_ends_cleanly(self):
        self.assertEqual(self.exit_code, 0)


class SameDocumentNavigationTest(wine_session.ScenarioTestCase):
    """Requests the game page sends right after it changed its address within the document (a fragment,
    history.pushState): the message carries the new address while the web view's Source is still the
    old one. Each is answered once, in the top-level document, as any other request of that page."""

    CASES = [  # (the address the page changes to, request id, command)
        (GAME_URL + "#inventory", 2001, "plugin:app|version"),
        ("http://127.0.0.1:8123/play/level/2", 2002, "plugin:window|set_title"),
    ]

    @classmethod
    def scenario(cls):
        run = cls.session.start(GAME_URL, control=True)
        windows = run.wait_until_shown(START_TIMEOUT)
        token = run.bridge_token()
        cls.answers = [run.command("push_state", address, f"{token}\n{ident}\n{encoded(name)}\n{{}}")
                       for address, ident, name in cls.CASES]
        cls.executed = list(run.command("scripts")["executed"].values())
        run.close_window(windows[0])
        cls.exit_code = run.wait_exit(EXIT_TIMEOUT)
        cls.log = run.log()

    def test_a_request_right_after_a_same_document_navigation_is_answered_once(self):
        for answer, (address, _, _) in zip(self.answers, self.CASES):
            self.assertNotEqual(answer["source_during_message"], address, "the stand-in did not lag")
        expected = [reply(ident, refused(name)) for _, ident, name in self.CASES]
        self.assertEqual(self.executed, expected)
        logged = [e["javaScript_sha256"] for e in bridge_runs(self.log)]
        self.assertEqual(logged, [hashlib.sha256(s.encode()).hexdigest() for s in expected])
        self.assertEqual(self.exit_code, 0)


class FrameBridgeTest(wine_session.ScenarioTestCase):
    """Requests from iframes: a frame's postMessage raises the frame's own WebMessageReceived, and its
    answer must be run in that frame (ICoreWebView2Frame2.ExecuteScript), once, not in the top-level
    document, also when the runtime raises the web view's own WebMessageReceived for it too; a nested
    frame is known only through its parent's ICoreWebView2Frame7.FrameCreated; a destroyed frame's
    handlers go with it; a frame's request through the ipc scheme arrives without the Origin header."""

    FRAME = "https://frame.example/embed/index.html"
    NESTED = LOCAL_ORIGIN + "/inner.html"

    @classmethod
    def scenario(cls):
        run = cls.session.start(GAME_URL, control=True)
        cls.run_ = run
        windows = run.wait_until_shown(START_TIMEOUT)
        token = run.bridge_token()
        cls.frame = run.command("frame", cls.FRAME)
        cls.nested = run.command("frame", cls.NESTED, str(cls.frame["frame"]))
        first, second = str(cls.frame["frame"]), str(cls.nested["frame"])
        cls.frame_messages = [
            run.command("frame_message", first, f"{token}\n501\n{encoded('plugin:window|set_title')}\n{{}}"),
            run.command("frame_message", first, f"{token}\n502\n\n{{}}"),
            run.command("frame_message", second, f"{token}\n503\n{encoded('greet')}\n{{}}"),
            run.command("frame_message", second, f"{token}\n504\n{encoded('plugin:event|listen')}\n{{}}"),
            # Without the token: no answer.
            run.command("frame_message", first, f"{'0' * 64}\n505\n{encoded('greet')}\n{{}}"),
        ]
        # The runtime raising the web view's own WebMessageReceived for a frame's message too.
        cls.both = [run.command("frame_message", frame, f"{token}\n{ident}\n{encoded(name)}\n{{}}", "both")
                    for frame, ident, name in ((first, 506, "plugin:app|version"), (second, 507, "greet"))]
        cls.frame_resource = run.command(
            "frame_resource", first, "http://ipc.localhost/greet", "POST",
            f"Origin: https://frame.example\r\nContent-Type: application/json\r\nBridge-Token: {token}", "{}")
        cls.scripts = run.command("scripts")
        # The nested frame goes, and its handlers with it.
        cls.destroyed = run.command("frame_destroyed", second)
        cls.after_destroyed = run.command("frame", cls.FRAME)
        run.close_window(windows[0])
        cls.exit_code = run.wait_exit(EXIT_TIMEOUT)
        cls.log = run.log()

    def test_a_destroyed_frame_lets_go_of_its_handlers_at_once(self):
        self.assertEqual(self.destroyed["handlers"], 1, "nobody follows the frame's Destroyed")
        self.assertEqual(self.after_destroyed["handlers"], 1)
        kinds = [e.get("call") or e.get("callback") or e.get("answer") for e in self.log]
        # The callback's line is written when our handler returns: what it did comes before it, after
        # the answer to the command before.
        destroyed_at = kinds.index("ICoreWebView2FrameDestroyedEventHandler.Invoke")
        began_at = max(i for i, e in enumerate(self.log[:destroyed_at]) if e.get("observation") == "answer")
        removed = [n for n in kinds[began_at:destroyed_at] if n and ".remove_" in n]
        self.assertEqual(sorted(removed), ["ICoreWebView2Frame.remove_Destroyed", "ICoreWebView2Frame2.remove_WebMessageReceived",
                                           "ICoreWebView2Frame7.remove_FrameCreated"])
        # Not at the next frame's FrameCreated (its callback line is written when our handler returns).
        created_at = kinds.index("ICoreWebView2FrameCreatedEventHandler.Invoke", destroyed_at)
        later = [n for n in kinds[destroyed_at:created_at + 1] if n and ".remove_" in n]
        self.assertEqual(later, [], "handlers let go of later, not when the frame went")

    def test_frames_and_nested_frames_are_followed(self):
        self.assertEqual(self.frame["handlers"], 1, "nobody subscribed to ICoreWebView2_4.FrameCreated")
        self.assertEqual(self.nested["handlers"], 1, "nobody subscribed to the frame's ICoreWebView2Frame7.FrameCreated")
        self.assertTrue(all(m["frame"] and m["handlers"] == 1 for m in self.frame_messages), self.frame_messages)

    def test_a_frames_requests_are_answered_once_in_that_frame(self):
        frames = self.scripts["frames"]
        first, second = str(self.frame["frame"]), str(self.nested["frame"])
        self.assertEqual(list(frames[first]["executed"].values()),
                         [reply(501, refused("plugin:window|set_title")), reply(502, refused("")),
                          reply(506, refused("plugin:app|version"))])
        # The nested frame is served from the local origin: past the check to the application.
        self.assertEqual(list(frames[second]["executed"].values()),
                         [reply(503, "Command greet not found"), reply(504, refused("plugin:event|listen")),
                          reply(507, "Command greet not found")])
        self.assertEqual(self.scripts["executed"], {}, "a frame's answer was run in the top-level document")
        self.assertEqual(bridge_runs(self.log), [])
        logged = [(e["frame_id"], e["javaScript_sha256"]) for e in self.log if e.get("call") == "ICoreWebView2Frame2.ExecuteScript"]
        expected = [(int(first), reply(501, refused("plugin:window|set_title"))), (int(first), reply(502, refused(""))),
                    (int(second), reply(503, "Command greet not found")), (int(second), reply(504, refused("plugin:event|listen"))),
                    (int(first), reply(506, refused("plugin:app|version"))), (int(second), reply(507, "Command greet not found"))]
        self.assertEqual(logged, [(f, hashlib.sha256(s.encode()).hexdigest()) for f, s in expected])

    def test_a_frames_message_raised_on_both_events_is_judged_by_the_frames_handler(self):
        for answer in self.both:
            with self.subTest(answer["id"]):
                # Both our handlers were there; the answers themselves are checked above.
                self.assertEqual((answer["web_view_handlers"], answer["handlers"]), (1, 1), answer)

    def test_a_frames_scheme_request_without_its_origin_is_refused_as_remote(self):
        answer = self.frame_resource
        self.assertTrue(answer["filtered"] and answer["response"], answer)
        headers = headers_of(answer)
        self.assertEqual((answer["status"], headers.get("Bridge-Result")), (200, "error"))
        self.assertEqual(bytes.fromhex(answer["body_hex"]).decode(), refused("greet"))
        # Without the Origin header the frame's origin is unknown: the answer names none that the frame
        # has, so its runtime takes the request on to the frame's message channel.
        self.assertEqual(headers.get("Access-Control-Allow-Origin"), "null")
        self.assertEqual(self.exit_code, 0, f"stderr: {self.run_.stderr_lines()}")


if __name__ == "__main__":
    unittest.main()
