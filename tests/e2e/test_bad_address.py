"""Game addresses the program refuses: exit code 101, the exact first line on standard error, no window."""

import subprocess
import unittest

from e2e_support import DisplayTestCase, setting

SETUP_FAILED = "Failed to setup app: error encountered during setup hook: "

CASES = [
    ("", "invalid game url: RelativeUrlWithoutBase"),
    ("example.com/play/", "invalid game url: RelativeUrlWithoutBase"),
    ("http://", "invalid game url: EmptyHost"),
    ("http://example.com:70000/", "invalid game url: InvalidPort"),
    ("data:text/html,hi", SETUP_FAILED + "invalid window url: data URLs are not supported"),
]


class MapWatch:
    """Records every top-level window mapped on the display while it runs."""

    def __init__(self, xvfb):
        self.process = subprocess.Popen([setting("TALVENOR_X11_PROBE"), "watch-maps"],
                                        env={"DISPLAY": xvfb.display}, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            self.process.kill()
            raise AssertionError("the map watcher did not start")

    def stop(self):
        """The windows mapped since the start, one line each."""
        output, _ = self.process.communicate(input="", timeout=10)
        return [line for line in output.splitlines() if line]


class BadAddressTest(DisplayTestCase):
    def test_refused_addresses(self):
        for value, first_line in CASES:
            with self.subTest(TALVENOR_GAME_URL=value):
                watch = MapWatch(self.xvfb)
                shell = self.start(value)
                try:
                    code = shell.wait(timeout=30)
                finally:
                    mapped = watch.stop()
                lines = shell.stderr().decode().split("\n")
                self.assertEqual(code, 101)
                self.assertEqual(lines[0], first_line)
                self.assertRegex(lines[1], r"^  at \S+:\d+$")
                self.assertEqual(mapped, [], "a window was shown")


if __name__ == "__main__":
    unittest.main()
