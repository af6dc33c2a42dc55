"""The page's prefers-color-scheme follows the desktop's light or dark preference on Linux, as the
desktop's settings portal publishes it, also when the user switches it while the program runs."""

import os
import subprocess
import unittest

from e2e_support import DisplayTestCase, SessionBus, setting

SCHEME_PAGE = b"""<!doctype html>
<html lang="en">
  <head><meta charset="utf-8"><title>fixture</title></head>
  <body>
    <script>
      const dark = matchMedia("(prefers-color-scheme: dark)");
      const report = (why) => fetch("/report/scheme?" + new URLSearchParams({dark: dark.matches, why}));
      report("load");
      dark.addEventListener("change", () => report("change"));
    </script>
  </body>
</html>
"""

NO_PREFERENCE, PREFER_DARK, PREFER_LIGHT = 0, 1, 2


class Portal:
    """The test's settings portal on `bus`; set() switches the desktop's colour scheme."""

    def __init__(self, bus, colour_scheme, *flags):
        self.process = subprocess.Popen(
            [setting("TALVENOR_SETTINGS_PORTAL"), f"--color-scheme={colour_scheme}", *flags],
            env={"DBUS_SESSION_BUS_ADDRESS": bus.address}, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            text=True)
        if self.process.stdout.readline().strip() != "ready":
            self.process.kill()
            raise AssertionError("the settings portal did not start")

    def set(self, colour_scheme):
        self.process.stdin.write(f"color-scheme {colour_scheme}\n")
        self.process.stdin.flush()
        if self.process.stdout.readline().strip() != "changed":
            raise AssertionError("the settings portal did not change the setting")

    def stop(self):
        self.process.communicate(input="", timeout=10)


class ColourSchemeTest(DisplayTestCase):
    pages = {"/play/": ("text/html; charset=utf-8", SCHEME_PAGE, [])}

    def start_with_portal(self, colour_scheme, *flags):
        bus = SessionBus(self.home)
        self.addCleanup(bus.stop)
        portal = Portal(bus, colour_scheme, *flags)
        self.addCleanup(portal.stop)
        shell = self.start(self.server.origin + "/play/", extra_env={"DBUS_SESSION_BUS_ADDRESS": bus.address})
        return portal, shell, shell.find_window()

    def scheme(self):
        fields, _ = self.server.report("scheme", timeout=30)
        return fields["dark"], fields["why"]

    def test_dark_preference_at_start(self):
        for flags in ((), ("--version-1",)):
            with self.subTest(portal=flags or "version 2"):
                _, shell, window = self.start_with_portal(PREFER_DARK, *flags)
                self.assertEqual(self.scheme(), ("true", "load"))
                shell.close_window(window)
                self.assertEqual(shell.wait(timeout=20), 0)

    def test_without_a_portal_the_gtk_theme_decides(self):
        for theme, dark in (("Adwaita:dark", "true"), ("Adwaita", "false")):
            with self.subTest(GTK_THEME=theme):
                shell = self.start(self.server.origin + "/play/", extra_env={"GTK_THEME": theme})
                window = shell.find_window()
                self.assertEqual(self.scheme(), (dark, "load"))
                shell.close_window(window)
                self.assertEqual(shell.wait(timeout=20), 0)

    def test_page_follows_switches_while_running(self):
        portal, shell, window = self.start_with_portal(PREFER_LIGHT)
        self.assertEqual(self.scheme(), ("false", "load"))
        portal.set(PREFER_DARK)
        self.assertEqual(self.scheme(), ("true", "change"))
        portal.set(PREFER_LIGHT)
        self.assertEqual(self.scheme(), ("false", "change"))
        portal.set(PREFER_DARK)
        self.assertEqual(self.scheme(), ("true", "change"))
        # No preference: the GTK theme decides again, and its default is light.
        portal.set(NO_PREFERENCE)
        self.assertEqual(self.scheme(), ("false", "change"))
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)
        self.assertEqual(shell.stderr(), b"")


if __name__ == "__main__":
    unittest.main()
