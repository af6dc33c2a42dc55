"""Start-up failures of the Linux program: exit code 101, the exact lines on standard error (each fatal
message followed by the place in the source it was raised), and no window ever shown."""

import os
import unittest

from e2e_support import DisplayTestCase, MapWatch

SOURCE_LOCATION = r"^  at \S+:\d+$"


class StartFailureTest(DisplayTestCase):
    def run_failing(self, **start):
        """Runs the program to its end; gives its standard error's lines."""
        watch = MapWatch(self.xvfb)
        shell = self.start(**start)
        try:
            code = shell.wait(timeout=30)
        finally:
            mapped = watch.stop()
        lines = shell.stderr().decode().split("\n")
        self.assertEqual(code, 101, lines)
        self.assertEqual(mapped, [], "a window was shown")
        self.assertEqual(lines[-1], "", "standard error ends with a line feed")
        return lines[:-1]

    def test_without_a_display_the_build_fails(self):
        # None of what names the display (X11: DISPLAY; Wayland: WAYLAND_DISPLAY; the backend's choice).
        lines = self.run_failing(game_url="http://127.0.0.1:9/",
                                 extra_env={name: None for name in self.display.environment()})
        self.assertEqual(len(lines), 2, lines)
        self.assertRegex(lines[0], r"^error while running Talvenor: \S")
        self.assertRegex(lines[1], SOURCE_LOCATION)

    def test_a_version_text_that_is_no_semantic_version_stops_the_context_constructor(self):
        program = os.environ.get("TALVENOR_DESKTOP_BAD_VERSION")
        self.assertTrue(program, "TALVENOR_DESKTOP_BAD_VERSION is not set: run the tests through ctest")
        lines = self.run_failing(game_url="http://127.0.0.1:9/", program=program)
        self.assertEqual(len(lines), 3, lines)
        # The constructor's own fatal stop, raised in the context constructor, names the rejected text.
        self.assertRegex(lines[0], r'^invalid package version: .*"0\.1"')
        self.assertRegex(lines[1], r"^  at shell/src/context\.cpp:\d+$")
        # Then the start-up routine's own line.
        self.assertEqual(lines[2], "the generated application context failed during creation")


if __name__ == "__main__":
    unittest.main()
