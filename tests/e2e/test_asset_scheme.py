"""The local asset scheme on Linux: the start page at asset://localhost, and the game page reading it."""

import unittest

from e2e_support import DisplayTestCase, Screenshot, colour, geometry, near, wait_until

# The start page's colours: its background fills the view, its paragraph is light warm text.
START_BACKGROUND = colour("#0b0e18")
START_TEXT = colour("#e8e4d4")

# Fetches the start page from the game page's origin and reports what came back; on its first visit it
# then moves to a second origin (localhost instead of 127.0.0.1) and does the same there.
CROSS_ORIGIN_PAGE = b"""<!doctype html>
<html lang="en">
  <head><meta charset="utf-8"><title>fixture game</title></head>
  <body>
    <script>
      const report = (fields) =>
        fetch("/report/asset?" + new URLSearchParams({origin: location.origin, ...fields}));
      fetch("asset://localhost/index.html")
        .then((response) => response.text().then((body) => report({
          status: response.status,
          type: response.headers.get("content-type"),
          start_page: body.includes("<p>Opening Talvenor...</p>"),
        })))
        .catch((error) => report({error: String(error)}))
        .then(() => {
          if (location.hostname === "127.0.0.1") location.href = "http://localhost:" + location.port + "/play/";
        });
    </script>
  </body>
</html>
"""


class StartPageTest(DisplayTestCase):
    def start_page_screenshot(self, window, name):
        """A screenshot once the start page is painted in the window, or None."""
        x, y, width, height = geometry(self.xvfb, window)

        def painted():
            shot = Screenshot(self.xvfb, self.artifact(name))
            corners = [(x + 2, y + 2), (x + width - 3, y + 2), (x + 2, y + height - 3), (x + width - 3, y + height - 3)]
            if not all(near(START_BACKGROUND)(shot.pixel(*p)) for p in corners):
                return None
            # "Opening Talvenor..." stands in the top left corner, inside the body's 48 px padding.
            text = shot.count((x + 40, y + 48, x + 400, y + 100), near(START_TEXT, tolerance=12))
            return shot if text >= 40 else None

        return wait_until(painted, timeout=20, interval=0.3)

    def test_local_origin_shows_the_start_page(self):
        shell = self.start("asset://localhost/")
        window = shell.find_window()
        self.assertIsNotNone(self.start_page_screenshot(window, "start-page.png"),
                             "the start page (dark blue ground, light text) never showed")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)
        self.assertEqual(shell.stderr(), b"")

    def test_unknown_path_falls_back_to_the_start_page(self):
        shell = self.start("asset://localhost/missing/page")
        window = shell.find_window()
        self.assertIsNotNone(self.start_page_screenshot(window, "start-page-fallback.png"),
                             "asset://localhost/missing/page did not end at the start page")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)


class CrossOriginTest(DisplayTestCase):
    pages = {"/play/": ("text/html; charset=utf-8", CROSS_ORIGIN_PAGE, [])}

    def test_only_the_game_page_origin_may_read_the_assets(self):
        shell = self.start(self.server.origin + "/play/")
        window = shell.find_window()
        # The web view was created on the game page: its origin is the one the assets answer.
        first, _ = self.server.report("asset", timeout=30)
        self.assertEqual(first, {"origin": self.server.origin, "status": "200", "type": "text/html",
                                 "start_page": "true", "cookie": ""})
        # The same web view on another origin: the answer names the first one, so the engine refuses it.
        second, _ = self.server.report("asset", timeout=30)
        self.assertEqual(second["origin"], f"http://localhost:{self.server.port}")
        self.assertIn("error", second)
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)


if __name__ == "__main__":
    unittest.main()
