#!/usr/bin/env python3
"""The main window of the Windows build under Wine, at the system DPI of the prefix it runs in
(TALVENOR_WINE_DPI: 96 or 144): title, client-area size, minimum track size, the web view filling
the client area (also after a resize, which stops at the minimum), the window's style bits, the window
icon, navigation to TALVENOR_GAME_URL, and exit code 0 when the window is closed the way a user closes it.

Sizes are checked twice: on the X window Wine maps our window to (without a window manager Wine
leaves the frame to one, so the X window is the client area), and in what the stand-in WebView2
runtime observed from inside the process (GetClientRect, WM_GETMINMAXINFO, GetDpiForWindow) and
received (put_Bounds).

The window icon is what the stand-in read back from our window (WM_GETICON, GetIconInfo, GetDIBits):
it must be the image of the system's large-icon size from the application icon the executable's
icon group 32512 is built from (TALVENOR_APPLICATION_ICON), pixel for pixel.
"""

import os
import time
import unittest

import icon_file
import wine_session

LOGICAL_SIZE = (1280, 800)
LOGICAL_MINIMUM = (960, 600)
RESIZED = (1000, 700)
TOO_SMALL = (600, 400)
GAME_URL = "http://127.0.0.1:8123/play/index.html?level=3"

START_TIMEOUT = 60
EXIT_TIMEOUT = 30


def size_of(rect):
    return rect["right"] - rect["left"], rect["bottom"] - rect["top"]


def scaled(size, dpi):
    return tuple(round(v * dpi / 96) for v in size)


class MainWindowTest(wine_session.ScenarioTestCase):
    """One start of the .exe with TALVENOR_GAME_URL set, observed until the user closes the window."""

    @classmethod
    def scenario(cls):
        cls.dpi = int(os.environ.get("TALVENOR_WINE_DPI", "96"))
        run = cls.session.start(GAME_URL)
        cls.run_ = run
        windows = run.wait_until_shown(START_TIMEOUT)
        run.wait_for("ICoreWebView2Controller.put_Bounds call",
                     lambda: run.calls("ICoreWebView2Controller.put_Bounds"), START_TIMEOUT)
        cls.windows = windows
        cls.x_geometry = run.geometry(windows[0])
        cls.bounds_at_start = run.calls("ICoreWebView2Controller.put_Bounds")
        cls.resize(run, windows[0])
        run.close_window(windows[0])
        cls.exit_code = run.wait_exit(EXIT_TIMEOUT)
        cls.log = run.log()

    @classmethod
    def resize(cls, run, window):
        """Resizes the X window (the client area) as a user's drag would, once above the minimum and
        once below it; notes the web view's bounds after each."""
        def bounds():
            return [size_of(c["bounds"]) for c in run.calls("ICoreWebView2Controller.put_Bounds")]

        cls.resized_to = scaled(RESIZED, cls.dpi)
        run.session.xdotool("windowsize", str(window), *map(str, cls.resized_to))
        run.wait_for(f"put_Bounds of {cls.resized_to}", lambda: cls.resized_to in bounds(), START_TIMEOUT)
        seen = len(bounds())
        run.session.xdotool("windowsize", str(window), *map(str, scaled(TOO_SMALL, cls.dpi)))
        run.wait_for("put_Bounds after the second resize", lambda: len(bounds()) > seen, START_TIMEOUT)
        time.sleep(0.5)  # anything smaller that would still follow
        cls.bounds_after_shrinking = bounds()[seen:]

    def host_window(self):
        observed = [entry for entry in self.log if entry.get("observation") == "HostWindow"]
        self.assertEqual(len(observed), 1, "one controller creation, observed once")
        return observed[0]

    def calls(self, name):
        return [entry for entry in self.log if entry.get("call") == name]

    def test_one_window_titled_talvenor(self):
        self.assertEqual(len(self.run_.windows_seen), 1, f"X windows titled Talvenor: {self.run_.windows_seen}")
        self.assertEqual(self.host_window()["top_level"]["title"], "Talvenor")

    def test_system_dpi_applies(self):
        host = self.host_window()
        self.assertEqual(host["top_level"]["dpi"], self.dpi,
                         f"GetDpiForWindow; the prefix's LogPixels should make it {self.dpi}")
        self.assertEqual(host["parent"]["dpi"], self.dpi)

    def test_client_area_is_the_logical_size_scaled(self):
        expected = scaled(LOGICAL_SIZE, self.dpi)
        self.assertEqual(size_of(self.host_window()["top_level"]["client_rect"]), expected, "GetClientRect")
        self.assertEqual(self.x_geometry, expected, "the X window Wine maps the client area to")

    def test_minimum_track_size_is_the_logical_minimum_scaled(self):
        host = self.host_window()
        top = host["top_level"]
        # WM_GETMINMAXINFO sizes are whole-window sizes: take off the frame the window has now.
        frame_width = size_of(top["window_rect"])[0] - size_of(top["client_rect"])[0]
        frame_height = size_of(top["window_rect"])[1] - size_of(top["client_rect"])[1]
        minimum = host["top_level_WM_GETMINMAXINFO"]["ptMinTrackSize"]
        self.assertEqual((minimum["x"] - frame_width, minimum["y"] - frame_height), scaled(LOGICAL_MINIMUM, self.dpi),
                         f"ptMinTrackSize {minimum}, frame {frame_width} x {frame_height}")

    def test_web_view_follows_a_resize_and_the_minimum_holds(self):
        self.assertNotEqual(self.resized_to, scaled(LOGICAL_SIZE, self.dpi))
        # Reaching here means the web view was given the resized client area (see resize()).
        self.assertTrue(self.bounds_after_shrinking)
        self.assertEqual(self.bounds_after_shrinking[-1], scaled(LOGICAL_MINIMUM, self.dpi),
                         "a resize below the minimum stops at the minimum")
        minimum_width, minimum_height = scaled(LOGICAL_MINIMUM, self.dpi)
        for width, height in self.bounds_after_shrinking:
            self.assertGreaterEqual(width, minimum_width)
            self.assertGreaterEqual(height, minimum_height)

    def test_window_styles_are_a_normal_top_level_window(self):
        top = self.host_window()["top_level"]
        style, ex_style = top["style"], top["ex_style"]
        overlapped_window = 0x00CF0000  # caption, system menu, sizing frame, minimize and maximize boxes
        self.assertEqual(style & overlapped_window, overlapped_window, hex(style))
        # Not a popup or child, not minimized, maximized or disabled.
        self.assertEqual(style & (0x80000000 | 0x40000000 | 0x20000000 | 0x01000000 | 0x08000000), 0, hex(style))
        # Not always on top, not a tool window (it is in the task bar), not layered or transparent,
        # not kept from activation.
        self.assertEqual(ex_style & (0x00000008 | 0x00000080 | 0x00080000 | 0x00000020 | 0x08000000), 0, hex(ex_style))
        self.assertEqual(self.host_window()["parent"]["style"] & 0x40000000, 0x40000000, "the host is a child window")

    def test_web_view_fills_the_client_area(self):
        bounds = self.bounds_at_start
        self.assertTrue(bounds, "put_Bounds was never called")
        last = bounds[-1]
        self.assertEqual(last["bounds"], last["observed_parent_client_rect"])
        self.assertEqual((last["bounds"]["left"], last["bounds"]["top"]), (0, 0))
        self.assertEqual(size_of(last["bounds"]), scaled(LOGICAL_SIZE, self.dpi))
        parent_client = size_of(self.host_window()["parent"]["client_rect"])
        self.assertEqual(parent_client, scaled(LOGICAL_SIZE, self.dpi), "the host child fills the client area")

    def test_controller_is_made_with_options_in_the_default_profile(self):
        made = self.calls("ICoreWebView2Environment10.CreateCoreWebView2ControllerWithOptions")
        self.assertEqual(len(made), 1, [e.get("call") for e in self.log])
        self.assertEqual(made[0]["hr"], "0x00000000")
        self.assertEqual(made[0]["options"], {"ProfileName": "", "IsInPrivateModeEnabled": False})

    def test_window_icon_is_the_application_icon_at_the_large_icon_size(self):
        host = self.host_window()
        metrics = host["system_icon_metrics"]
        size = (metrics["SM_CXICON"], metrics["SM_CYICON"])
        icons = host["top_level_WM_GETICON"]
        big = icons["ICON_BIG"]
        self.assertIsNotNone(big, "WM_GETICON ICON_BIG: the main window has no icon")
        self.assertEqual((big["width"], big["height"]), size, "the icon is made at SM_CXICON x SM_CYICON")
        self.assertEqual(big["colour_bits_per_pixel"], 32)
        self.assertIsNotNone(big["rgba"], "the icon's colour bitmap could not be read")
        pixels = bytes.fromhex(big["rgba"])
        width, height = size

        def alpha(x, y):
            return pixels[(y * width + x) * 4 + 3]

        corners = [(0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1)]
        self.assertEqual([alpha(x, y) for x, y in corners], [0, 0, 0, 0], "the corners are transparent")
        self.assertEqual(alpha(width // 2, height // 2), 255, "the centre is opaque")

        _, _, expected = icon_file.png_image_of_size(wine_session.required_path(
            "TALVENOR_APPLICATION_ICON", "the application icon"), width)
        self.assertEqual(len(pixels), len(expected), "one RGBA quadruple per pixel")
        differing = sum(1 for p in range(0, len(expected), 4) if pixels[p:p + 4] != expected[p:p + 4])
        self.assertEqual(differing, 0, f"pixels of {width} x {height} differing from the icon file's image")
        # The title bar draws the small icon: the window has no other.
        self.assertEqual(icons["ICON_SMALL"], big, "ICON_SMALL is the same image")

    def test_navigates_to_the_game_url(self):
        navigations = self.calls("ICoreWebView2.Navigate")
        # The second is the close's: the page leaves for an empty document before the controller closes.
        self.assertEqual([n["uri"] for n in navigations], [GAME_URL, "about:blank"])
        self.assertEqual(navigations[0]["hr"], "0x00000000")

    def test_closing_the_window_exits_with_0(self):
        self.assertEqual(self.exit_code, 0, f"stderr: {self.run_.stderr_lines()}")
        self.assertEqual(self.run_.stderr_lines(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
