"""The browser's shortcut keys on Linux, as the web view offers them on Windows: F5 and Ctrl+R reload,
Ctrl+F5 and Ctrl+Shift+R reload without the cache, Alt+Left and Alt+Right go back and forward, Ctrl+P
opens the print dialog; a key the page takes first (preventDefault) stays the page's."""

import os
import time
import unittest

from e2e_support import DisplayTestCase, MapWatch, WindowManager, geometry, wait_until


def page(name, body_colour, script=""):
    return ("text/html; charset=utf-8", f"""<!doctype html>
<html lang="en">
  <head><meta charset="utf-8"><title>fixture</title></head>
  <body style="margin:0;background:{body_colour}">
    <script>
      const report = (kind, fields) => fetch("/report/" + kind + "?" + new URLSearchParams(fields || {{}}));
      addEventListener("pageshow", () => report("shown", {{page: "{name}"}}));
      {script}
    </script>
  </body>
</html>
""".encode(), [])


PAGES = {
    # "n" goes on to the second page.
    "/play/": page("first", "#2a4f6e", 'addEventListener("keydown", event => { if (event.key === "n") location.href = "/second/"; });'),
    # Takes F5 for itself, as a game may, and the first Alt+Left.
    "/second/": page("second", "#6e2a4f", """addEventListener("keydown", event => {
        if (event.key === "F5") { event.preventDefault(); report("kept", {key: event.key}); }
        if (event.altKey && event.key === "ArrowLeft" && !sessionStorage.getItem("let-go")) {
          sessionStorage.setItem("let-go", "1");
          event.preventDefault();
          report("kept", {key: "alt+" + event.key});
        }
      });"""),
}


class ShortcutKeyTest(DisplayTestCase):
    pages = PAGES

    def press(self, keys):
        self.xvfb.run("xdotool", "key", keys)

    def shown_after(self, keys, expected_page):
        """Presses `keys` and returns the headers of the page request it made, if any."""
        requests = len(self.server.headers)
        self.press(keys)
        shown, _ = self.server.report("shown", timeout=15)
        self.assertEqual(shown["page"], expected_page, f"the page shown after {keys}")
        made = self.server.headers[requests:]
        return made[-1][1] if made else None

    def test_reload_back_forward_and_print_keys_and_a_key_the_page_keeps(self):
        manager = WindowManager(self.xvfb, os.path.join(self.home, "openbox"))
        self.addCleanup(manager.stop)
        shell = self.start(self.server.origin + "/play/")
        window = shell.find_window()
        self.server.report("shown", timeout=30)
        x, y, width, height = geometry(self.xvfb, window)
        self.xvfb.run("xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1")

        for keys in ("F5", "ctrl+r"):
            headers = self.shown_after(keys, "first")
            self.assertIsNotNone(headers, f"{keys} made no request")
            self.assertNotEqual(headers.get("Cache-Control"), "no-cache", f"{keys} reloaded without the cache")
        for keys in ("ctrl+F5", "ctrl+shift+r"):
            headers = self.shown_after(keys, "first")
            self.assertIsNotNone(headers, f"{keys} made no request")
            self.assertEqual(headers.get("Cache-Control"), "no-cache", f"{keys} did not bypass the cache")

        self.shown_after("n", "second")
        for keys, key in (("F5", "F5"), ("alt+Left", "alt+ArrowLeft")):
            requests = len(self.server.headers)
            self.press(keys)
            kept, _ = self.server.report("kept", timeout=15)
            self.assertEqual(kept["key"], key)
            time.sleep(1.5)
            self.assertEqual(self.server.headers[requests:], [], f"{keys} reloaded a page that took the key")
            self.assertTrue(self.server.reports.empty(), f"another page was shown after {keys}, which the page took")

        self.shown_after("alt+Left", "first")
        self.shown_after("alt+Right", "second")

        watch = MapWatch(self.xvfb)
        try:
            self.press("ctrl+p")
            mapped = wait_until(lambda: watch.process.poll() is None and self._dialog_open(window), 20)
        finally:
            maps = watch.stop()
        self.assertTrue(maps, "Ctrl+P showed no print dialog")
        self.press("Escape")
        self.assertTrue(wait_until(lambda: not self._dialog_open(window), 15), "the print dialog stayed open")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)

    def _dialog_open(self, window):
        """Whether a visible window titled other than the game's is shown (the print dialog)."""
        ids = self.xvfb.run("xdotool", "search", "--onlyvisible", "--name", "Print", check=False).split()
        return any(int(i) != window for i in ids)


if __name__ == "__main__":
    unittest.main()
