#!/usr/bin/env python3
"""The environment the Windows build's web view runs in, under Wine with the stand-in WebView2 runtime:
the browser arguments, language and target version of the environment options; every setting with
its value, the settings interface version that carries it, and their order; the user data folder
under the local application-data folder (redirected to a temporary folder for the test) and a
WEBVIEW2_USER_DATA_FOLDER of the user's passed on; the preferred colour scheme for the light and dark
app themes, with high contrast, and after a change of the theme while the program runs; and, with no
runtime, the dialog titled "Error" and exit code 101 with the message.

Wine has no high-contrast mode; the stand-in emulates one for the program when
TALVENOR_FAKE_WEBVIEW2_HIGH_CONTRAST is 1 (see fake-webview2/high_contrast.hpp).
"""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import wine_session

GAME_URL = "http://127.0.0.1:8123/play/"
START_TIMEOUT = 60
EXIT_TIMEOUT = 30
OK = "0x00000000"
IDENTIFIER = "com.vornhaldt.talvenor"

ARGUMENTS = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required"
TARGET_VERSION = "145.0.3800.47"

# The settings applied at creation, in order: (call, value).
SETTINGS = [
    ("ICoreWebView2Settings.put_IsStatusBarEnabled", False),
    ("ICoreWebView2Settings.put_AreDefaultContextMenusEnabled", True),
    ("ICoreWebView2Settings.put_IsZoomControlEnabled", False),
    ("ICoreWebView2Settings.put_AreDevToolsEnabled", False),
    ("ICoreWebView2Settings.put_IsScriptEnabled", True),
    ("ICoreWebView2Settings4.put_IsGeneralAutofillEnabled", True),
    ("ICoreWebView2Settings5.put_IsPinchZoomEnabled", False),
    ("ICoreWebView2Settings6.put_IsSwipeNavigationEnabled", False),
    ("ICoreWebView2Settings9.put_IsNonClientRegionSupportEnabled", True),
    # With the page behaviour: the page's script dialogs are the program's own, so that a page that asks
    # before it is left can be answered during the close.
    ("ICoreWebView2Settings.put_AreDefaultScriptDialogsEnabled", False),
]

LIGHT, DARK = 1, 2  # COREWEBVIEW2_PREFERRED_COLOR_SCHEME

SHELL_FOLDERS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders"
PERSONALIZE = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"

DIALOG_CONTENT = re.compile(
    r"Could not find the WebView2 Runtime\.\\n\\n"
    r"Make sure it is installed or download it from <a href=\"(?P<href>[^\"]+)\">(?P<text>[^<]+)</a>\\n\\n"
    r"You may have it installed on another user account, but it is not available for this one\.", re.I)


class WebViewEnvironmentTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = wine_session.WineSession()
        try:
            cls.original_local = cls.query(SHELL_FOLDERS, "Local AppData")
            cls.original_theme = cls.query(PERSONALIZE, "AppsUseLightTheme")
            cls.local = tempfile.mkdtemp(prefix="local-app-data-", dir=cls.session.work)
            cls.reg("add", SHELL_FOLDERS, "/v", "Local AppData", "/t", "REG_EXPAND_SZ", "/d",
                    wine_session.windows_path(cls.local), "/f")
            cls.set_theme(light=True)
        except BaseException:
            cls.session.close()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            if cls.original_local is not None:
                cls.reg("add", SHELL_FOLDERS, "/v", "Local AppData", "/t", "REG_EXPAND_SZ", "/d", cls.original_local, "/f")
            if cls.original_theme is None:
                cls.reg("delete", PERSONALIZE, "/v", "AppsUseLightTheme", "/f", check=False)
            else:
                cls.reg("add", PERSONALIZE, "/v", "AppsUseLightTheme", "/t", "REG_DWORD", "/d", cls.original_theme, "/f")
        finally:
            cls.session.close()

    @classmethod
    def reg(cls, *arguments, check=True):
        return cls.session.reg(*arguments, check=check)

    @classmethod
    def query(cls, key, value):
        found = re.search(rf"^\s*{re.escape(value)}\s+REG_\w+\s+(.*)$", cls.reg("query", key, "/v", value, check=False), re.M)
        if not found:
            return None
        text = found.group(1).strip()
        return str(int(text, 16)) if text.startswith("0x") else text

    @classmethod
    def set_theme(cls, light):
        cls.reg("add", PERSONALIZE, "/v", "AppsUseLightTheme", "/t", "REG_DWORD", "/d", "1" if light else "0", "/f")

    def start(self, extra_env=None, control=False):
        run = self.session.start(GAME_URL, extra_env=extra_env, control=control)
        run.wait_for("ICoreWebView2.Navigate call", lambda: run.calls("ICoreWebView2.Navigate"), START_TIMEOUT)
        return run

    def close(self, run):
        windows = run.wait_for("window titled Talvenor", run.find_windows, START_TIMEOUT)
        run.close_window(windows[0])
        self.assertEqual(run.wait_exit(EXIT_TIMEOUT), 0, f"stderr: {run.stderr_lines()}")
        self.assertEqual(run.stderr_lines(), [])

    @staticmethod
    def colour_schemes(run):
        return [c["value"] for c in run.calls("ICoreWebView2Profile.put_PreferredColorScheme")]

    def test_options_settings_and_data_folder(self):
        with self.start(extra_env={"LANG": "de_DE.UTF-8", "LC_ALL": "de_DE.UTF-8"}) as run:
            self.close(run)
            created = run.calls("CreateWebViewEnvironmentWithOptionsInternal")
            self.assertEqual(len(created), 1)
            options = created[0]["environmentOptions"]
            self.assertEqual(options["AdditionalBrowserArguments"], ARGUMENTS)
            self.assertEqual(options["Language"], "de-DE", "the user's interface language as a locale name")
            self.assertEqual(options["TargetCompatibleBrowserVersion"], TARGET_VERSION)
            folder = os.path.join(self.local, IDENTIFIER)
            self.assertEqual(created[0]["userDataFolder"], wine_session.windows_path(folder))
            self.assertTrue(os.path.isdir(folder), "the data folder is created")

            puts = [(e["call"], e.get("value"), e["hr"]) for e in run.log()
                    if e.get("call", "").startswith("ICoreWebView2Settings") and ".put_" in e["call"]]
            self.assertEqual(puts, [(call, value, OK) for call, value in SETTINGS])
        with self.start(extra_env={"LANG": "fr_CA.UTF-8", "LC_ALL": "fr_CA.UTF-8"}) as run:
            self.assertEqual(run.calls("CreateWebViewEnvironmentWithOptionsInternal")[0]["environmentOptions"]["Language"],
                             "fr-CA")
            self.close(run)

    def test_user_data_folder_from_the_environment_is_passed_on(self):
        chosen = tempfile.mkdtemp(prefix="user-data-", dir=self.session.work)
        shutil.rmtree(os.path.join(self.local, IDENTIFIER), ignore_errors=True)
        with self.start(extra_env={"WEBVIEW2_USER_DATA_FOLDER": wine_session.windows_path(chosen)}) as run:
            self.close(run)
            created = run.calls("CreateWebViewEnvironmentWithOptionsInternal")
            self.assertEqual(created[0]["userDataFolder"], wine_session.windows_path(chosen))
            ours = os.path.join(self.local, IDENTIFIER)
            self.assertTrue(os.path.isdir(ours), "the shell's folder is still created")
            self.assertEqual(os.listdir(ours), [], "and stays empty")

    def test_colour_scheme_follows_the_app_theme_and_its_changes(self):
        self.set_theme(light=True)
        with self.start(control=True) as run:
            self.assertEqual(self.colour_schemes(run), [LIGHT], "light app theme at creation")
            self.assertEqual(run.command("theme", "0")["registry_written"], True)
            self.assertEqual(self.colour_schemes(run), [LIGHT, DARK], "switched to dark while running")
            run.command("theme", "1")
            self.assertEqual(self.colour_schemes(run), [LIGHT, DARK, LIGHT], "and back to light")
            self.close(run)
        self.set_theme(light=False)
        with self.start() as run:
            self.assertEqual(self.colour_schemes(run), [DARK], "dark app theme at creation")
            self.close(run)
        with self.start(extra_env={"TALVENOR_FAKE_WEBVIEW2_HIGH_CONTRAST": "1"}) as run:
            emulated = [e["emulated"] for e in run.log() if e.get("observation") == "HighContrast"]
            self.assertEqual(emulated, [True], "the stand-in could not turn high contrast on")
            self.assertEqual(self.colour_schemes(run), [LIGHT], "high contrast with the dark app theme is light")
            self.close(run)
        self.set_theme(light=True)

    def test_no_runtime_shows_the_error_dialog_and_exits_101(self):
        empty = tempfile.mkdtemp(prefix="no-runtime-", dir=self.session.work)
        tool = wine_session.required_path("TALVENOR_WINE_WINDOW_TOOL", "window_tool.exe")
        run = self.session.start(GAME_URL, extra_env={"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": wine_session.windows_path(empty)})
        with run:
            def dialog():
                return [int(w) for w in self.session.xdotool("search", "--name", "^Error$", check=False).split()]
            shown = run.wait_for("dialog titled Error", dialog, START_TIMEOUT)

            def texts():
                result = subprocess.run([self.session.wine64, tool, "texts", "Error"], env=self.session.env,
                                        stdin=subprocess.DEVNULL, capture_output=True)
                lines = [line.split("\t", 1) for line in result.stdout.decode("utf-8").splitlines() if "\t" in line]
                return lines if any(c == "SysLink" for c, _ in lines) else None
            lines = run.wait_for("the dialog's controls", texts, START_TIMEOUT)
            self.assertEqual(lines[0], ["#32770", "Error"])
            content = [text for cls, text in lines if cls == "SysLink"]
            self.assertEqual(len(content), 1, lines)
            match = DIALOG_CONTENT.fullmatch(content[0])
            self.assertIsNotNone(match, content[0])
            self.assertEqual(match["href"], match["text"], "the link shows its own address")
            self.assertTrue(match["href"].startswith("https://"), match["href"])
            self.assertEqual([text for cls, text in lines if cls == "Button"], ["OK"])
            visible = self.session.xdotool("search", "--onlyvisible", "--name", "^Talvenor$", check=False).split()
            self.assertEqual(visible, [], "a window titled Talvenor is shown")
            run.close_window(shown[0])
            self.assertEqual(run.wait_exit(EXIT_TIMEOUT), 101)
            lines = run.stderr_lines()
            self.assertEqual(lines[:1], ["Failed to setup app: error encountered during setup hook: runtime error: "
                                         "Could not find the webview runtime, make sure it is installed"])
            self.assertEqual(run.log(), [], "the stand-in runtime was started")


if __name__ == "__main__":
    unittest.main(verbosity=2)
