#!/usr/bin/env python3
"""The game address of the Windows build under Wine: the built-in address when TALVENOR_GAME_URL is
unset or not valid Unicode, the parser's serialisation of the value when it is set, and exit code 101
with the exact message on standard error, with no window and no web view, for values that cannot be used.

BUILT_IN_ADDRESS is the address the program must carry: https, the built-in host, the path /play/;
TALVENOR_WINE_LAUNCHER starts the .exe with TALVENOR_GAME_URL holding an unpaired UTF-16 surrogate.
"""

import re
import unittest

import wine_session

START_TIMEOUT = 60
EXIT_TIMEOUT = 30

# The value of TALVENOR_GAME_URL, and the first line the program writes to standard error.
REFUSED = [
    ("", "invalid game url: RelativeUrlWithoutBase"),
    ("example.com/play/", "invalid game url: RelativeUrlWithoutBase"),
    ("http://", "invalid game url: EmptyHost"),
    ("http://example.com:70000/", "invalid game url: InvalidPort"),
    ("http://1.2.3.4.5/", "invalid game url: InvalidIpv4Address"),
    ("http://[::1::]/", "invalid game url: InvalidIpv6Address"),
    ("http://exa mple.com/", "invalid game url: InvalidDomainCharacter"),
    ("http://%EF%BF%BD/", "invalid game url: IdnaError"),
    ("data:text/html,hi",
     "Failed to setup app: error encountered during setup hook: invalid window url: data URLs are not supported"),
]

# The second line of every fatal message: where in our source it was raised.
SOURCE_LOCATION = re.compile(r"^  at \S+:\d+$")

BUILT_IN_ADDRESS = "https://talvenor.vornhaldt.net/play/"

# Values the program accepts, and the address the web view is sent to (None: the variable is unset).
ACCEPTED = [
    (None, BUILT_IN_ADDRESS),
    ("  HTTPS://Game.EXAMPLE:443/play/../play/?level=2  ", "https://game.example/play/?level=2"),
    # A file address is handed to the web view as any other scheme is.
    ("file:///C:/Games/Talvenor/index.html", "file:///C:/Games/Talvenor/index.html"),
]


class GameAddressTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = wine_session.WineSession()

    @classmethod
    def tearDownClass(cls):
        cls.session.close()

    def test_accepted_values_are_navigated_to(self):
        for value, address in ACCEPTED:
            with self.subTest(game_url=value), self.session.start(value) as run:
                navigations = run.wait_for("ICoreWebView2.Navigate call",
                                           lambda: run.calls("ICoreWebView2.Navigate"), START_TIMEOUT)
                self.assertEqual([n["uri"] for n in navigations], [address])
                windows = run.wait_for("window titled Talvenor", run.find_windows, START_TIMEOUT)
                run.close_window(windows[0])
                self.assertEqual(run.wait_exit(EXIT_TIMEOUT), 0, f"stderr: {run.stderr_lines()}")
                self.assertEqual(run.stderr_lines(), [])

    def test_value_with_unpaired_surrogate_falls_back_to_built_in_address_silently(self):
        built_in = BUILT_IN_ADDRESS
        launcher = wine_session.required_path("TALVENOR_WINE_LAUNCHER", "launch_with_env.exe")
        with self.session.start(None, launcher=launcher) as run:
            windows = run.wait_until_shown(START_TIMEOUT)
            run.close_window(windows[0])
            self.assertEqual(run.wait_exit(EXIT_TIMEOUT), 0, f"stderr: {run.stderr_lines()}")
            # Counted once the program has ended, so that a later navigation would be seen too; the last is
            # the close's, the page leaving for an empty document.
            self.assertEqual([n["uri"] for n in run.calls("ICoreWebView2.Navigate")], [built_in, "about:blank"])
            self.assertEqual(run.stderr_lines(), [])

    def test_refused_values_exit_101_with_their_message_and_no_window(self):
        for value, message in REFUSED:
            with self.subTest(game_url=value), self.session.start(value) as run:
                code = run.watch_until_exit(EXIT_TIMEOUT)
                lines = run.stderr_lines()
                self.assertEqual(code, 101, f"stderr: {lines}")
                self.assertEqual(lines[:1], [message])
                self.assertEqual(len(lines), 2, f"message and source location only: {lines}")
                self.assertRegex(lines[1], SOURCE_LOCATION)
                self.assertEqual(run.windows_seen, set(), "an X window titled Talvenor appeared")
                self.assertEqual(run.log(), [], "the web-view runtime was started")

    def test_a_version_text_that_is_no_semantic_version_stops_before_any_window(self):
        exe = wine_session.required_path("TALVENOR_WINDOWS_BAD_VERSION_EXE", "the build with the version text 0.1")
        with self.session.start("http://127.0.0.1:9/", exe=exe) as run:
            code = run.watch_until_exit(EXIT_TIMEOUT)
            lines = run.stderr_lines()
            self.assertEqual(code, 101, f"stderr: {lines}")
            self.assertEqual(len(lines), 3, lines)
            self.assertRegex(lines[0], r'^invalid package version: .*"0\.1"')
            self.assertRegex(lines[1], r"^  at shell/src/context\.cpp:\d+$")
            self.assertEqual(lines[2], "the generated application context failed during creation")
            self.assertEqual(run.windows_seen, set(), "an X window titled Talvenor appeared")
            self.assertEqual(run.log(), [], "the web-view runtime was started")


if __name__ == "__main__":
    unittest.main(verbosity=2)
