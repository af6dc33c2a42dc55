"""A second launch brings the running window to the front with the token its launcher gave it, and its
launcher hears that the launch is done.

Launchers give the program they start a token: XDG_ACTIVATION_TOKEN on Wayland (xdg-activation-v1),
DESKTOP_STARTUP_ID on X11 (startup notification; many Wayland launchers pass the same token there too).
A second launch hands both over to the running instance with its working directory and arguments. On
Wayland the running instance asks the compositor to activate its window with the handed-over token
(xdg_activation_v1.activate, read from the program's side of the protocol: the headless compositor has
no keyboard whose focus could be looked at). On X11 it completes the launch's startup sequence, a
"remove: ID=<id>" message to the root window, also when its window is minimised and stays so. A token
that is longer than 4096 bytes, not UTF-8 or holds control characters is dropped, and the launch is
handled all the same. The first launch's own token raises its first window, and no process the program
starts inherits it.
"""

import os
import subprocess
import time
import unittest

from e2e_support import (DISPLAY_SERVER, DisplayTestCase, process_stat, setting, wait_until, wayland_only,
                         x11_only)

PAGE = b"<!doctype html><title>game</title><body style='background:#1d3557'>game</body>"
SOCKET = "com.vornhaldt.talvenor-sic"
TOKEN_LIMIT = 4096

# Tokens no launcher makes, each dropped by the hand-over.
MALFORMED = {
    "longer than 4096 bytes": "x" * (TOKEN_LIMIT + 1),
    "not UTF-8": b"e2e-bad\xff-token",
    "a control character": "e2e-bad\x01-token",
    "a line break": "e2e-bad\n-token",
    "a C1 control character": "e2e-bad\u0085-token",
}


def startup_message(text):
    """A startup notification message as (type, {key: value}), quotes and backslash escapes undone."""
    kind, _, rest = text.partition(":")
    fields, key, value, quoted, escaped, in_value = {}, "", "", False, False, False
    for char in rest + " ":
        if not in_value:
            if char == "=":
                in_value = True
            elif char != " ":
                key += char
        elif escaped:
            value, escaped = value + char, False
        elif char == "\\":
            escaped = True
        elif char == '"':
            quoted = not quoted
        elif char == " " and not quoted:
            fields[key], key, value, in_value = value, "", "", False
        else:
            value += char
    return kind, fields


class StartupWatch:
    """The startup notification messages sent to the X display's root window while it runs."""

    def __init__(self, xvfb):
        self.process = subprocess.Popen([setting("TALVENOR_X11_PROBE"), "watch-startup"],
                                        env={"DISPLAY": xvfb.display}, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            self.process.kill()
            raise AssertionError("the startup watcher did not start")
        self.lines = []

    def stop(self):
        if self.process.poll() is None:
            output, _ = self.process.communicate(input="", timeout=10)
            self.lines = [startup_message(line[len("startup "):]) for line in output.splitlines()
                          if line.startswith("startup ")]
        return self.lines


def removed(startup_id):
    return "remove", {"ID": startup_id}


class ActivationTest(DisplayTestCase):
    pages = {"/play/": ("text/html; charset=utf-8", PAGE, [])}

    def launch(self, **kwargs):
        return self.start(self.server.origin + "/play/", **kwargs)

    def first_instance(self, **kwargs):
        shell = self.launch(**kwargs)
        window = shell.find_window()
        socket_path = os.path.join(self.home, "runtime", SOCKET)
        self.assertTrue(wait_until(lambda: os.path.exists(socket_path), 10), "the first instance does not listen")
        return shell, window

    def second_launch(self, tokens):
        """A launch through the front with `tokens` in its environment; it must hand over and end with 0."""
        second = self.launch(extra_env=tokens)
        self.assertEqual(second.wait(20), 0, second.stderr())
        self.assertEqual(second.stderr(), b"")

    def activations(self, shell, window):
        """The tokens the program asked the compositor to activate `window` with, in order."""
        return [args.rsplit(", ", 1)[0].strip('"') for _, args in shell.protocol().sent("activate")
                if args.endswith(", " + window.surface)]

    def environment_of(self, pid):
        with open(f"/proc/{pid}/environ", "rb") as f:
            return [entry.split(b"=", 1)[0] for entry in f.read().split(b"\0") if entry]

    def assert_no_process_inherits_the_tokens(self, shell):
        def engine():
            found = [pid for pid, _ in shell.descendants()]
            return found if any((process_stat(pid) or ("",))[0] == "WebKitWebProces" for pid in found) else None
        children = wait_until(engine, 30)
        self.assertTrue(children, "no web process started")
        # The program's own /proc environ is what it was started with, whatever it took out since.
        for pid in children:
            names = self.environment_of(pid)
            self.assertNotIn(b"XDG_ACTIVATION_TOKEN", names, (process_stat(pid) or ("?",))[0])
            self.assertNotIn(b"DESKTOP_STARTUP_ID", names, (process_stat(pid) or ("?",))[0])

    # --- Wayland -----------------------------------------------------------------------------------

    @wayland_only("xdg-activation")
    def test_the_handed_over_token_activates_the_window(self):
        first, window = self.first_instance()
        cases = [
            ("both, as a Wayland launcher gives them", {"XDG_ACTIVATION_TOKEN": "e2e-both", "DESKTOP_STARTUP_ID": "e2e-both"},
             "e2e-both"),
            ("the activation token alone", {"XDG_ACTIVATION_TOKEN": "e2e-activation-only"}, "e2e-activation-only"),
            ("the startup id alone, from an older launcher", {"DESKTOP_STARTUP_ID": "e2e-startup-only"},
             "e2e-startup-only"),
            ("the activation token before the startup id", {"XDG_ACTIVATION_TOKEN": "e2e-wayland-token",
                                                            "DESKTOP_STARTUP_ID": "e2e-x11-id"}, "e2e-wayland-token"),
        ]
        for name, tokens, expected in cases:
            with self.subTest(name):
                self.second_launch(tokens)
                self.assertTrue(wait_until(lambda: expected in self.activations(first, window), 10),
                                f"activations for {window}: {self.activations(first, window)}")
                self.assertNotIn("e2e-x11-id", self.activations(first, window))
        first.close_window(window)
        self.assertEqual(first.wait(20), 0)

    @wayland_only("xdg-activation")
    def test_a_launch_without_a_token_or_with_a_malformed_one_is_still_handled(self):
        first, window = self.first_instance()
        cases = {"no token": {}, **{name: {"XDG_ACTIVATION_TOKEN": value, "DESKTOP_STARTUP_ID": value}
                                       for name, value in MALFORMED.items()}}
        for name, tokens in cases.items():
            with self.subTest(name):
                before = len(self.activations(first, window))
                self.second_launch(tokens)
                # The window is still brought to the front: GTK asks the compositor for a token of its own.
                self.assertTrue(wait_until(lambda: len(self.activations(first, window)) > before, 10),
                                f"the window was not activated: {self.activations(first, window)}")
                for token in self.activations(first, window):
                    self.assertNotIn("e2e-bad", token)
                    self.assertNotEqual(token, MALFORMED["longer than 4096 bytes"])
        self.assertIsNone(first.process.poll())
        first.close_window(window)
        self.assertEqual(first.wait(20), 0)

    @wayland_only("xdg-activation")
    def test_the_first_launch_raises_its_window_with_its_own_token_and_passes_it_on_to_no_process(self):
        shell, window = self.first_instance(extra_env={"XDG_ACTIVATION_TOKEN": "e2e-first-launch"})
        self.assertIn("e2e-first-launch", self.activations(shell, window))
        self.assert_no_process_inherits_the_tokens(shell)
        shell.close_window(window)
        self.assertEqual(shell.wait(20), 0)

    # --- X11 ---------------------------------------------------------------------------------------

    @x11_only("startup notification messages on the root window")
    def test_the_second_launchs_startup_sequence_is_completed_and_its_time_taken(self):
        first, window = self.first_instance()
        watch = StartupWatch(self.xvfb)
        self.addCleanup(watch.stop)
        self.second_launch({"DESKTOP_STARTUP_ID": "e2e-launcher-42_TIME123456"})
        self.second_launch({"DESKTOP_STARTUP_ID": "e2e launcher \"quoted\"", "XDG_ACTIVATION_TOKEN": "e2e-wayland"})
        time.sleep(1)
        messages = watch.stop()
        self.assertIn(removed("e2e-launcher-42_TIME123456"), messages)
        self.assertIn(removed('e2e launcher "quoted"'), messages)
        self.assertNotIn(removed("e2e-wayland"), messages, "the Wayland token is no X11 startup id")
        # The id's time is the launcher's time of the user's action: the window's user time.
        user_time = self.xvfb.run("xprop", "-id", str(window), "_NET_WM_USER_TIME")
        self.assertIn("= 123456", user_time)
        first.close_window(window)
        self.assertEqual(first.wait(20), 0)

    @x11_only("startup notification messages on the root window; minimises with the X11 probe")
    def test_a_minimised_window_stays_so_and_the_startup_sequence_is_completed_all_the_same(self):
        first, window = self.first_instance()
        self.xvfb.run(setting("TALVENOR_X11_PROBE"), "iconify", str(window))
        map_state = lambda: "IsUnMapped" in self.xvfb.run("xwininfo", "-id", str(window))
        self.assertTrue(wait_until(map_state, 5))
        time.sleep(0.3)  # let the program see the unmap
        watch = StartupWatch(self.xvfb)
        self.addCleanup(watch.stop)
        self.second_launch({"DESKTOP_STARTUP_ID": "e2e-minimised_TIME77"})
        time.sleep(1)
        messages = watch.stop()
        self.assertIn(removed("e2e-minimised_TIME77"), messages)
        self.assertTrue(map_state(), "the minimised window was shown")
        first.stop()

    @x11_only("startup notification messages on the root window")
    def test_a_malformed_startup_id_is_dropped_and_the_launch_still_handled(self):
        first, window = self.first_instance()
        watch = StartupWatch(self.xvfb)
        self.addCleanup(watch.stop)
        for name, value in MALFORMED.items():
            with self.subTest(name):
                started = time.monotonic()
                self.second_launch({"DESKTOP_STARTUP_ID": value, "XDG_ACTIVATION_TOKEN": value})
                self.assertLess(time.monotonic() - started, 10, "the launch was not answered")
        self.second_launch({"DESKTOP_STARTUP_ID": "e2e-well-formed"})
        time.sleep(1)
        messages = watch.stop()
        self.assertIn(removed("e2e-well-formed"), messages, "the instance stopped answering")
        self.assertEqual([fields for _, fields in messages if fields.get("ID") != "e2e-well-formed"], [],
                         "only the well-formed id was completed")
        self.assertIsNone(first.process.poll())
        first.close_window(window)
        self.assertEqual(first.wait(20), 0)

    @x11_only("startup notification messages on the root window")
    def test_the_first_launch_completes_its_own_startup_sequence_and_passes_the_id_on_to_no_process(self):
        watch = StartupWatch(self.xvfb)
        self.addCleanup(watch.stop)
        shell, window = self.first_instance(extra_env={"DESKTOP_STARTUP_ID": "e2e-first-launch",
                                                       "XDG_ACTIVATION_TOKEN": "e2e-first-launch"})
        self.assert_no_process_inherits_the_tokens(shell)
        self.assertIn(removed("e2e-first-launch"), watch.stop())
        shell.close_window(window)
        self.assertEqual(shell.wait(20), 0)


if __name__ == "__main__":
    unittest.main()
