"""Full screen on Linux: a page that went full screen closes as any other, with exit code 0, and what it
stored is there at the next start. These starts have no session bus, as on a machine without a desktop
session, and the page plays sound (for which the engine asks the session bus): nothing warns about it."""

import os
import unittest

from e2e_support import DisplayTestCase, WindowManager, geometry, still_running

PAGE = b"""<!doctype html>
<html lang="en">
  <head><meta charset="utf-8"><title>fixture</title></head>
  <body style="margin:0;background:#345678">
    <script>
      const report = (kind, fields) => fetch("/report/" + kind + "?" + new URLSearchParams(fields || {}));
      const visits = Number(localStorage.getItem("visits") || "0");
      localStorage.setItem("visits", String(visits + 1));
      // A quiet tone: playing media makes the engine offer it to the desktop's media keys over D-Bus.
      const audio = new AudioContext();
      const gain = audio.createGain();
      gain.gain.value = 0.001;
      const tone = audio.createOscillator();
      tone.connect(gain).connect(audio.destination);
      tone.start();
      document.addEventListener("fullscreenchange", () => {
        if (document.fullscreenElement) report("fullscreen", {width: String(screen.width)});
      });
      // Full screen needs a user's gesture: the test's click.
      document.addEventListener("click", () => document.documentElement.requestFullscreen()
        .catch(error => report("refused", {error: String(error)})));
      report("loaded", {visits: String(visits)});
    </script>
  </body>
</html>
"""


class FullScreenCloseTest(DisplayTestCase):
    pages = {"/play/": ("text/html; charset=utf-8", PAGE, [])}

    def test_closing_after_full_screen_ends_with_0_every_time_keeps_the_data_and_says_nothing_of_d_bus(self):
        manager = WindowManager(self.xvfb, os.path.join(self.home, "openbox"))
        self.addCleanup(manager.stop)
        for run in range(10):
            shell = self.start(self.server.origin + "/play/")
            window = shell.find_window()
            loaded, _ = self.server.report("loaded", timeout=30)
            self.assertEqual(loaded["visits"], str(run), f"what the page stored before run {run + 1}")
            x, y, width, height = geometry(self.xvfb, window)
            self.xvfb.run("xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1")
            self.server.report("fullscreen", timeout=15)
            running = shell.descendants()
            shell.close_window(window)
            self.assertEqual(shell.wait(timeout=20), 0,
                             f"run {run + 1}; stderr: {shell.stderr().decode(errors='replace')}")
            self.assertEqual(still_running(running), [], f"still running after run {run + 1}")
            self.assertNotIn(b"D-Bus", shell.stderr(), f"run {run + 1} without a session bus")
            shell.stop()


if __name__ == "__main__":
    unittest.main()
