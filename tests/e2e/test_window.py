"""The game window on Linux: title, size, minimum size, icon, the page it shows, what it keeps, how it ends."""

import os
import re
import subprocess
import time
import unittest

from e2e_support import (DisplayTestCase, Mutter, ProxyRecorder, Screenshot, colour, geometry, near, setting,
                         still_running, wait_until, wayland_only, x11_only)

IDENTIFIER = "com.vornhaldt.talvenor"
BUILT_IN_HOST = "talvenor.vornhaldt.net"

PAGE_BACKGROUND = "#2a6f4e"

# Reports that it loaded, with the engine's user agent, its viewport size, the visits it counted in its
# local storage and the cookie it found, set on an earlier visit.
GAME_PAGE = f"""<!doctype html>
<html lang="en">
  <head><meta charset="utf-8"><title>fixture game</title></head>
  <body style="margin:0;background:{PAGE_BACKGROUND}">
    <script>
      const visits = Number(localStorage.getItem("visits") || "0");
      const earlier = document.cookie;
      localStorage.setItem("visits", String(visits + 1));
      document.cookie = "player=returning; max-age=86400; path=/";
      const size = window.innerWidth + "x" + window.innerHeight;
      fetch("/report/loaded?ua=" + encodeURIComponent(navigator.userAgent) + "&visits=" + visits +
            "&earlier=" + encodeURIComponent(earlier) + "&size=" + size + "&ratio=" + devicePixelRatio);
    </script>
  </body>
</html>
""".encode()


def icon_pixels(xvfb, window):
    """(width, height, [ARGB cardinals]) of the first image in the window's _NET_WM_ICON."""
    text = xvfb.run("xprop", "-id", str(window), "-notype", "32c", "_NET_WM_ICON")
    values = [int(v) for v in re.findall(r"\d+", text.split("=", 1)[1])] if "=" in text else []
    if len(values) < 2:
        raise AssertionError("the window carries no icon: " + text.strip())
    width, height = values[0], values[1]
    return width, height, values[2:2 + width * height]


class GameWindowTest(DisplayTestCase):
    pages = {"/play/": ("text/html; charset=utf-8", GAME_PAGE, [])}

    def open_game(self, home=None, extra_env=None):
        shell = self.start(self.server.origin + "/play/", home=home, extra_env=extra_env)
        window = shell.find_window()
        report, _ = self.server.report("loaded", timeout=30)
        return shell, window, report

    @x11_only("the size, title and focus from the X server (xwininfo, xprop, xdotool), the pixels by import")
    def test_window_titled_talvenor_1280_by_800_shows_the_game_page(self):
        shell, window, report = self.open_game()
        self.assertEqual(geometry(self.xvfb, window)[2:], (1280, 800))
        # The web view fills the window: the page's viewport is the whole inner size.
        self.assertEqual(report["size"], "1280x800")
        self.assertIn("AppleWebKit", report["ua"])
        self.assertEqual(self.xvfb.run("xprop", "-id", str(window), "-notype", "WM_NAME").strip(),
                         'WM_NAME = "Talvenor"')
        self.assertEqual(self.xvfb.run("xdotool", "getwindowfocus").strip(), str(window))

        x, y, width, height = geometry(self.xvfb, window)
        screenshot = wait_until(lambda: self.painted(x, y, width, height), timeout=15, interval=0.3)
        self.assertIsNotNone(screenshot, "the page's background never filled the window")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)

    def painted(self, x, y, width, height):
        shot = Screenshot(self.xvfb, self.artifact("game-window.png"))
        corners = [(x + 2, y + 2), (x + width - 3, y + 2), (x + 2, y + height - 3), (x + width - 3, y + height - 3)]
        inside = all(near(colour(PAGE_BACKGROUND))(shot.pixel(*p)) for p in corners)
        # Just outside the window the screen stays black: the window is exactly the page.
        outside = shot.pixel(x + width + 2, y + 2) == (0, 0, 0)
        return shot if inside and outside else None

    def test_closing_as_a_user_ends_with_exit_code_0_and_writes_nothing(self):
        shell, window, _ = self.open_game()
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)
        self.assertEqual(shell.stderr(), b"")

    @x11_only("the size hints with xprop, resizes with xdotool")
    def test_minimum_inner_size_is_960_by_600(self):
        shell, window, _ = self.open_game()
        hints = self.xvfb.run("xprop", "-id", str(window), "WM_NORMAL_HINTS")
        self.assertIn("program specified minimum size: 960 by 600", hints)

        # Xvfb runs no window manager, so nothing but the program itself keeps the size: a resize
        # above the minimum applies as asked, one below it ends at the minimum.
        self.xvfb.run("xdotool", "windowsize", str(window), "1000", "700")
        self.assertTrue(wait_until(lambda: geometry(self.xvfb, window)[2:] == (1000, 700), timeout=5),
                        f"a resize to 1000 x 700 did not apply: {geometry(self.xvfb, window)}")
        self.xvfb.run("xdotool", "windowsize", str(window), "600", "400")
        time.sleep(1.0)
        self.assertEqual(geometry(self.xvfb, window)[2:], (960, 600))
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)

    @x11_only("GDK_SCALE and the size hints of the X server (Wayland: WaylandScaleTwoTest)")
    def test_sizes_are_logical_pixels(self):
        # At a scale of 2 the window holds twice the pixels; the page still sees 1280 x 800.
        shell, window, report = self.open_game(extra_env={"GDK_SCALE": "2"})
        self.assertEqual(geometry(self.xvfb, window)[2:], (2560, 1600))
        self.assertEqual(report["size"], "1280x800")
        hints = self.xvfb.run("xprop", "-id", str(window), "WM_NORMAL_HINTS")
        self.assertIn("program specified minimum size: 1920 by 1200", hints)
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)

    @x11_only("the icon from _NET_WM_ICON with xprop (a Wayland client's icon comes from its desktop entry)")
    def test_window_icon_is_the_application_icon(self):
        shell, window, _ = self.open_game()
        width, height, argb = icon_pixels(self.xvfb, window)
        png = setting("TALVENOR_E2E_ICON")
        expected_size = subprocess.run(["convert", png, "-format", "%w %h", "info:"], capture_output=True,
                                       text=True, check=True).stdout.split()
        self.assertEqual((width, height), tuple(int(v) for v in expected_size))
        rgba = subprocess.run(["convert", png, "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout
        mismatches = 0
        for i, value in enumerate(argb):
            r, g, b, a = rgba[i * 4:i * 4 + 4]
            shown = ((value >> 16) & 255, (value >> 8) & 255, value & 255, value >> 24)
            # Fully transparent pixels carry no colour worth comparing.
            if shown[3] != a or (a != 0 and shown[:3] != (r, g, b)):
                mismatches += 1
        self.assertEqual(mismatches, 0, f"{mismatches} of {width * height} icon pixels differ from {png}")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)

    @x11_only("WM_CLASS with xprop (Wayland: the application id)")
    def test_window_class_is_the_application_identifier_that_names_the_desktop_entry(self):
        shell, window, _ = self.open_game()
        self.assertEqual(self.xvfb.run("xprop", "-id", str(window), "WM_CLASS").strip(),
                         f'WM_CLASS(STRING) = "{IDENTIFIER}", "{IDENTIFIER}"')
        entry = setting("TALVENOR_E2E_DESKTOP_ENTRY")
        self.assertEqual(os.path.basename(entry), IDENTIFIER + ".desktop")
        with open(entry, encoding="utf-8") as f:
            keys = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        self.assertEqual(keys.get("StartupWMClass"), IDENTIFIER)
        self.assertEqual(keys.get("Icon"), IDENTIFIER)
        # Launchers then give each launch a startup id (and on Wayland an activation token).
        self.assertEqual(keys.get("StartupNotify"), "true")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)

    def test_cookies_and_local_storage_persist_in_the_data_folder(self):
        # The page stores at load, and the window closes as soon as it has reported: what it stored
        # just before the close is there at the next launch, which follows the end at once. The web
        # engine commits the data in processes of its own, so nothing of the program may still run once
        # it has ended: a user may start it again at once, or log out.
        folder = os.path.join(self.home, "data", IDENTIFIER)
        for launch in range(3):
            shell, window, report = self.open_game()
            earlier = "" if launch == 0 else "player=returning"
            self.assertEqual((report["visits"], report["earlier"]), (str(launch), earlier),
                             f"what the page found at launch {launch + 1}")
            running = shell.descendants()
            self.assertTrue(running, "the web engine runs no process of its own under the program")
            shell.close_window(window)
            self.assertEqual(shell.wait(timeout=20), 0)
            self.assertEqual(still_running(running), [], f"still running after the program ended (launch {launch + 1})")
            self.assertTrue(os.path.isdir(folder), f"no data folder {folder}")


def decorations(window, page_size):
    """What the window draws around the page on Wayland (its own title bar): the window geometry it
    gave last, less the page's size."""
    width, height = window.geometry[-1]
    return width - page_size[0], height - page_size[1]


@wayland_only("what the program asks of the compositor")
class WaylandWindowTest(DisplayTestCase):
    """The window as a Wayland client: 1280 x 800 for the page, never less than 960 x 600 for it, and
    the application identifier as its app id, which names the desktop entry."""

    pages = {"/play/": ("text/html; charset=utf-8", GAME_PAGE, [])}
    scale = 1

    def test_the_page_sees_1280_by_800_the_minimum_keeps_960_by_600_for_it_and_the_app_id_names_the_entry(self):
        shell = self.start(self.server.origin + "/play/")
        window = shell.find_window()
        report, _ = self.server.report("loaded", timeout=30)
        self.assertEqual((report["size"], report["ratio"]), ("1280x800", str(self.scale)))
        self.assertEqual(window.app_id, IDENTIFIER)
        with open(setting("TALVENOR_E2E_DESKTOP_ENTRY"), encoding="utf-8") as f:
            entry = f.read()
        self.assertIn(f"StartupWMClass={IDENTIFIER}\n", entry)
        self.assertIn("StartupNotify=true\n", entry)
        self.assertEqual(os.path.basename(setting("TALVENOR_E2E_DESKTOP_ENTRY")), window.app_id + ".desktop")
        # Sizes on the protocol are logical; the window geometry is the page and the title bar.
        extra_width, extra_height = decorations(window, (1280, 800))
        self.assertEqual(extra_width, 0, window.geometry)
        self.assertGreater(extra_height, 0, f"no title bar above the page: {window.geometry}")
        self.assertEqual(window.min_size, (960 + extra_width, 600 + extra_height),
                         "the smallest window the compositor may make leaves the page 960 x 600")
        buffer_scales = [args for _, args in shell.protocol().sent("set_buffer_scale", window.surface)]
        self.assertEqual(buffer_scales[-1:], [str(self.scale)], "the window draws at the monitor's scale")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0, shell.stderr())
        self.assertEqual(shell.stderr(), b"")


class WaylandScaleTwoTest(WaylandWindowTest):
    """The same on a monitor at scale 2: twice the pixels, the same logical sizes."""

    scale = 2

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # A second compositor for this class, its monitor at scale 2 (3840 x 2160 pixels, 1920 x 1080
        # logical).
        cls.display.stop()
        cls.display = cls.xvfb = Mutter(os.path.join(cls.display_folder, "scale-2"), (3840, 2160), scale=2)
        cls.display.shells = []


class BuiltInAddressTest(DisplayTestCase):
    """Without a usable TALVENOR_GAME_URL the web view loads the built-in address, https on port 443 of
    the built-in host with the path /play/; a recording proxy shows where the engine went."""

    def test_unset_or_not_utf8_value_loads_the_built_in_address_silently(self):
        # Taken as text, the second value would be a relative reference and end the program with 101.
        for value in (None, b"\xff\xfeexample.com/play/"):
            with self.subTest(TALVENOR_GAME_URL=value):
                proxy = ProxyRecorder()
                self.addCleanup(proxy.stop)
                home = os.path.join(self.home, "unset" if value is None else "not-utf8")
                shell = self.start(value, home=home, extra_env=proxy.environment)
                window = shell.find_window()
                self.assertEqual(proxy.first_request(timeout=20), f"CONNECT {BUILT_IN_HOST}:443 HTTP/1.1")
                self.assertIsNone(shell.process.poll())
                shell.close_window(window)
                self.assertEqual(shell.wait(timeout=20), 0)
                self.assertEqual(shell.stderr(), b"")


class FileAddressTest(DisplayTestCase):
    def test_a_file_address_is_opened_in_the_web_view(self):
        page = os.path.join(self.home, "local game.html")
        with open(page, "w", encoding="utf-8") as f:
            f.write(f"""<!doctype html><meta charset="utf-8"><title>local</title>
<script>fetch({self.server.origin!r} + "/report/file?href=" + encodeURIComponent(location.href));</script>
""")
        shell = self.start("file://" + page.replace(" ", "%20"))
        window = shell.find_window()
        report, _ = self.server.report("file", timeout=30)
        self.assertEqual(report["href"], "file://" + page.replace(" ", "%20"))
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)


if __name__ == "__main__":
    unittest.main()
