"""Full screen on Linux: the page's full screen covers the monitor and the window comes back as it was
afterwards; a page that went full screen closes as any other, with exit code 0, and what it stored is
there at the next start. These starts have no session bus, as on a machine without a desktop session,
and the page plays sound (for which the engine asks the session bus): nothing warns about it. On X11
openbox is the window manager; on Wayland the compositor is one."""

import os
import unittest

from e2e_support import SCREEN, DisplayTestCase, WindowManager, geometry, still_running, wait_until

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
      // Full screen needs a user's gesture: the test's click, or its key press.
      const enter = () => document.documentElement.requestFullscreen()
        .catch(error => report("refused", {error: String(error)}));
      document.addEventListener("click", enter);
      document.addEventListener("keydown", enter);
      report("loaded", {visits: String(visits)});
    </script>
  </body>
</html>
"""


# Goes full screen at the first gesture and back at the next, reporting its viewport at each change.
IN_AND_OUT_PAGE = b"""<!doctype html>
<html lang="en">
  <head><meta charset="utf-8"><title>fixture</title></head>
  <body style="margin:0;background:#456789">
    <script>
      const report = (kind) => fetch("/report/" + kind + "?" + new URLSearchParams({
        size: innerWidth + "x" + innerHeight, screen: screen.width + "x" + screen.height,
        full: String(Boolean(document.fullscreenElement))}));
      const toggle = () => (document.fullscreenElement ? document.exitFullscreen()
                                                       : document.documentElement.requestFullscreen())
        .catch(error => fetch("/report/refused?" + new URLSearchParams({error: String(error)})));
      document.addEventListener("click", toggle);
      document.addEventListener("keydown", toggle);
      // The viewport settles after the change event: report once it has.
      document.addEventListener("fullscreenchange", () => setTimeout(() => report("changed"), 500));
      report("loaded");
    </script>
  </body>
</html>
"""


class FullScreenTest(DisplayTestCase):
    pages = {"/play/": ("text/html; charset=utf-8", PAGE, []),
             "/in-and-out/": ("text/html; charset=utf-8", IN_AND_OUT_PAGE, [])}

    def setUp(self):
        super().setUp()
        if not self.display.environment().get("WAYLAND_DISPLAY"):
            manager = WindowManager(self.xvfb, os.path.join(self.home, "openbox"))
            self.addCleanup(manager.stop)

    def window_as_it_is(self, shell, window):
        """What the window is on the display: X11 its size from the X server; Wayland the window
        geometry the program last gave and the size the compositor last asked for."""
        if shell.wayland:
            found = [w for w in shell.protocol().toplevels() if w.toplevel == window.toplevel][0]
            return found.geometry[-1], found.configures[-1], found.fullscreen
        return geometry(self.xvfb, window)[2:]

    def test_the_page_covers_the_monitor_in_full_screen_and_the_window_comes_back_as_it_was(self):
        shell = self.start(self.server.origin + "/in-and-out/")
        window = shell.find_window()
        loaded, _ = self.server.report("loaded", timeout=30)
        self.assertEqual((loaded["size"], loaded["full"]), ("1280x800", "false"))
        before = self.window_as_it_is(shell, window)
        shell.gesture(window)
        full, _ = self.server.report("changed", timeout=15)
        monitor = f"{SCREEN[0]}x{SCREEN[1]}"
        self.assertEqual((full["full"], full["size"], full["screen"]), ("true", monitor, monitor))
        if shell.wayland:
            self.assertEqual(self.window_as_it_is(shell, window)[1], SCREEN, "the compositor's full-screen size")
        shell.gesture(window)
        back, _ = self.server.report("changed", timeout=15)
        self.assertEqual((back["full"], back["size"]), ("false", "1280x800"))
        if shell.wayland:
            geometry_now, asked, requests = self.window_as_it_is(shell, window)
            self.assertEqual(requests, ["set_fullscreen", "unset_fullscreen"])
            self.assertEqual(geometry_now, before[0], "the window geometry is what it was")
            self.assertEqual(asked, before[0], "the compositor gave the window its size back")
        else:
            self.assertTrue(wait_until(lambda: self.window_as_it_is(shell, window) == before, 10),
                            f"{self.window_as_it_is(shell, window)} after full screen, {before} before")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0, shell.stderr())

    def test_closing_after_full_screen_ends_with_0_every_time_keeps_the_data_and_says_nothing_of_d_bus(self):
        for run in range(10):
            shell = self.start(self.server.origin + "/play/")
            window = shell.find_window()
            loaded, _ = self.server.report("loaded", timeout=30)
            self.assertEqual(loaded["visits"], str(run), f"what the page stored before run {run + 1}")
            shell.gesture(window)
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
