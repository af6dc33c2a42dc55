#!/usr/bin/env python3
"""The installer's WebView2 runtime check under Wine, each case in a fresh prefix: the installer
started as a user starts it, its first dialog read with window_tool.exe. Without a usable runtime
(none registered, or one whose build is below 1150) it says so and gives the download address of the
runtime-missing dialog; answering Yes opens that address in the browser (a stand-in xdg-open on PATH
records what Wine's browser bridge hands it), and setup goes on. With a runtime registered in
EdgeUpdate's ClientState key, or a fixed one named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, the first
dialog is the setup wizard.
"""

import os
import shutil
import stat
import unittest

import installer_session
import wine_session

DOWNLOAD_ADDRESS = "https://developer.microsoft.com/microsoft-edge/webview2/"
TITLE = "Talvenor Setup"
STABLE_CHANNEL = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
CLIENT_STATE = r"HKCU\Software\Microsoft\EdgeUpdate\ClientState" + "\\" + STABLE_CHANNEL
RUNTIMES = r"C:\Program Files (x86)\Microsoft\EdgeWebView\Application"
DIALOG_TIMEOUT_MS = 60000
NEXT_BUTTON = "&Next >"


class RuntimeCheckTest(installer_session.FreshPrefixTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.window_tool = wine_session.required_path("TALVENOR_WINE_WINDOW_TOOL", "window_tool.exe")
        cls.runtime = wine_session.required_path("TALVENOR_FAKE_WEBVIEW2_FOLDER", "the stand-in WebView2 runtime")

    def setUp(self):
        super().setUp()
        # A browser that only writes down what it was asked to open.
        self.opened = os.path.join(self.prefix.path, "opened.txt")
        tools = os.path.join(self.prefix.path, "tools")
        os.mkdir(tools)
        browser = os.path.join(tools, "xdg-open")
        with open(browser, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{self.opened}"\n')
        os.chmod(browser, os.stat(browser).st_mode | stat.S_IXUSR)
        self.env = dict(self.prefix.session.env, PATH=tools + os.pathsep + os.environ.get("PATH", ""))

    def register_runtime(self, version):
        """An installed runtime of `version`: the stand-in's client library in a folder named after
        the version, recorded as EdgeUpdate does (32-bit registry view)."""
        folder = RUNTIMES + "\\" + version
        shutil.copytree(os.path.join(self.runtime, "EBWebView"), os.path.join(self.prefix.unix(folder), "EBWebView"))
        code = self.prefix.run("reg", "add", CLIENT_STATE, "/v", "EBWebView", "/t", "REG_SZ", "/d", folder,
                               "/f", "/reg:32")
        self.assertEqual(code, 0, "reg add failed")

    def first_dialog(self, env=None, press=None):
        """Starts the installer and returns the texts of its first dialog (pressing `press` in it)."""
        process = self.prefix.start(self.installer, env=env or self.env)
        self.addCleanup(process.kill)
        return self.dialog(env=env, press=press)

    def dialog(self, env=None, having=None, press=None):
        """The texts of the installer's dialog (the one with a child `having`), pressing `press`."""
        arguments = ["dialog", TITLE, str(DIALOG_TIMEOUT_MS)]
        arguments += ["--having", having] if having else []
        arguments += ["--press", press] if press else []
        code, output = self.prefix.run_with_output(self.window_tool, *arguments, env=env or self.env)
        self.assertEqual(code, 0, f"window_tool {arguments} ended with {code}: {output}")
        return [line.split("\t", 1)[1].replace("\\n", "\n") for line in output.splitlines() if "\t" in line]

    def opened_addresses(self):
        if not os.path.exists(self.opened):
            return []
        with open(self.opened) as f:
            return f.read().split()

    def assert_tells_where_to_get_the_runtime(self, texts):
        message = [text for text in texts if "WebView2 Runtime" in text]
        self.assertEqual(len(message), 1, texts)
        self.assertIn("could not be found", message[0])
        self.assertIn(DOWNLOAD_ADDRESS, message[0])
        self.assertIn("&Yes", texts)
        self.assertIn("&No", texts)

    def assert_is_the_wizard(self, texts):
        self.assertIn(NEXT_BUTTON, texts)
        self.assertFalse([text for text in texts if "WebView2" in text], texts)

    def test_without_a_runtime_it_gives_the_download_address_opens_it_on_request_and_goes_on(self):
        texts = self.first_dialog(press="&Yes")
        self.assert_tells_where_to_get_the_runtime(texts)
        # Setup goes on with its wizard.
        self.assert_is_the_wizard(self.dialog(having=NEXT_BUTTON))
        self.assertEqual(self.opened_addresses(), [DOWNLOAD_ADDRESS])

    def test_a_runtime_below_build_1150_does_not_count(self):
        self.register_runtime("110.0.1000.0")
        self.assert_tells_where_to_get_the_runtime(self.first_dialog(press="&No"))
        self.assert_is_the_wizard(self.dialog(having=NEXT_BUTTON))
        self.assertEqual(self.opened_addresses(), [])

    def test_a_registered_runtime_is_found(self):
        self.register_runtime("145.0.3800.47")
        self.assert_is_the_wizard(self.first_dialog())

    def test_a_fixed_runtime_named_by_the_environment_is_found(self):
        env = dict(self.env, WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=wine_session.windows_path(self.runtime))
        self.assert_is_the_wizard(self.first_dialog(env=env))


if __name__ == "__main__":
    unittest.main()
