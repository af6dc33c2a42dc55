"""Game addresses the program refuses: exit code 101, the exact first line on standard error, no window."""

import unittest

from e2e_support import DisplayTestCase, MapWatch

SETUP_FAILED = "Failed to setup app: error encountered during setup hook: "

CASES = [
    ("", "invalid game url: RelativeUrlWithoutBase"),
    ("example.com/play/", "invalid game url: RelativeUrlWithoutBase"),
    ("http://", "invalid game url: EmptyHost"),
    ("http://example.com:70000/", "invalid game url: InvalidPort"),
    ("http://1.2.3.4.5/", "invalid game url: InvalidIpv4Address"),
    ("http://[::1::]/", "invalid game url: InvalidIpv6Address"),
    ("http://exa mple.com/", "invalid game url: InvalidDomainCharacter"),
    ("http://%EF%BF%BD/", "invalid game url: IdnaError"),
    ("data:text/html,hi", SETUP_FAILED + "invalid window url: data URLs are not supported"),
]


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
