#!/usr/bin/env python3
"""Which installed WebView2 runtime our loader starts, under Wine: a copy of the stand-in runtime is
registered for each of the four release channels (EdgeUpdate's ClientState keys of the user, as an
installer writes them), no runtime folder is named, and the channel set and search order come from
WEBVIEW2_RELEASE_CHANNELS, WEBVIEW2_CHANNEL_SEARCH_KIND and the ReleaseChannels group policy.

The channel set is a comma-separated list of channel indexes (Stable 0, Beta 1, Dev 2, Canary 3); an
entry that is no such index counts as Stable. The runtime that was chosen is the library the stand-in
reports it was loaded from.

Then where a runtime is registered: for the whole machine (HKEY_LOCAL_MACHINE, read first), for the
user (HKEY_CURRENT_USER), or both, each registration with a folder and version of its own; and the
oldest runtime that counts, build 1150: an older one alone is no runtime (the runtime-missing dialog,
exit code 101), and beside a newer one on another channel the newer one is used. The version the
loader gives is what the test-only runtime probe (TALVENOR_RUNTIME_PROBE) prints: the shipped program
asks the same function and throws the answer away.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

import wine_session

START_TIMEOUT = 30

# Release channels, most stable first: the name of the copy, its EdgeUpdate client identifier, and the
# version its folder is named after.
CHANNELS = {
    "stable": ("{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", "145.0.3800.47"),
    "beta": ("{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}", "146.0.3856.6"),
    "dev": ("{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}", "147.0.3895.2"),
    "canary": ("{65C35B14-6C1D-4122-AC46-7148CC9D6497}", "148.0.3911.0"),
}

CLIENT_STATE = r"HKEY_CURRENT_USER\Software\Microsoft\EdgeUpdate"
POLICIES = r"HKEY_CURRENT_USER\Software\Policies\Microsoft\Edge\WebView2"

# (WEBVIEW2_RELEASE_CHANNELS, WEBVIEW2_CHANNEL_SEARCH_KIND, the channel whose runtime is started)
ENVIRONMENT_CASES = [
    (None, None, "stable"),
    (None, "1", "canary"),
    ("0", None, "stable"),
    ("2", None, "dev"),
    ("3,1", None, "beta"),
    ("1, 3", "1", "canary"),
    ("2,0", "1", "dev"),
    ("x,3", None, "stable"),
    ("7,2", "1", "dev"),
    ("4", "1", "stable"),
]


def environments_created(session, env, exe=None, cwd=None):
    """The stand-in's log lines of the environment's creation, once the program has made one."""
    extra = {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": None, **env}
    with session.start("http://127.0.0.1:9/", extra_env=extra, exe=exe, cwd=cwd) as run:
        return run.wait_for("the runtime's environment",
                            lambda: run.calls("CreateWebViewEnvironmentWithOptionsInternal"), START_TIMEOUT)


def reg_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


class RuntimeChannelsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = wine_session.WineSession()
        try:
            cls.runtimes = os.path.join(cls.session.work, "runtimes")
            library = os.path.join(cls.session.runtime_folder, "EBWebView", "x64", "EmbeddedBrowserWebView.dll")
            cls.libraries = {}
            lines = ["REGEDIT4", ""]
            for name, (client, version) in CHANNELS.items():
                folder = os.path.join(cls.runtimes, name, "Application", version)
                os.makedirs(os.path.join(folder, "EBWebView", "x64"))
                copy = os.path.join(folder, "EBWebView", "x64", "EmbeddedBrowserWebView.dll")
                shutil.copyfile(library, copy)
                cls.libraries[name] = wine_session.windows_path(copy).lower()
                lines += [f"[{CLIENT_STATE}\\ClientState\\{client}]",
                          f'"EBWebView"={reg_string(wine_session.windows_path(folder))}', ""]
            cls.import_registry("\n".join(lines), "32")
        except BaseException:
            cls.session.close()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            cls.remove_registry(CLIENT_STATE, "32")
            cls.remove_registry(POLICIES, "64")
        finally:
            cls.session.close()

    @classmethod
    def import_registry(cls, text, view):
        """Imports `text` into the registry view the loader reads it from ("32" or "64")."""
        with tempfile.NamedTemporaryFile("w", suffix=".reg", dir=cls.session.work, delete=False) as f:
            f.write(text.replace("\n", "\r\n"))
        cls.session.reg("import", wine_session.windows_path(f.name), f"/reg:{view}")

    @classmethod
    def remove_registry(cls, key, view):
        cls.session.reg("delete", key, "/f", f"/reg:{view}", check=False)

    def started_runtime(self, env):
        """The channel whose copy of the stand-in the program loaded, found in the stand-in's log."""
        extra = {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": None, **env}
        with self.session.start("http://127.0.0.1:9/", extra_env=extra) as run:
            created = run.wait_for("the runtime's environment",
                                   lambda: run.calls("CreateWebViewEnvironmentWithOptionsInternal"), START_TIMEOUT)
        self.assertEqual(len(created), 1)
        self.assertEqual(created[0]["runtimeType"], 0, "an installed runtime, not a fixed-version folder")
        module = created[0]["module"].lower()
        names = [name for name, library in self.libraries.items() if library == module]
        self.assertEqual(len(names), 1, f"loaded {module}, none of {self.libraries}")
        return names[0]

    def test_release_channels_from_the_environment(self):
        self.remove_registry(POLICIES, "64")
        for channels, search_kind, expected in ENVIRONMENT_CASES:
            with self.subTest(WEBVIEW2_RELEASE_CHANNELS=channels, WEBVIEW2_CHANNEL_SEARCH_KIND=search_kind):
                env = {"WEBVIEW2_RELEASE_CHANNELS": channels, "WEBVIEW2_CHANNEL_SEARCH_KIND": search_kind}
                self.assertEqual(self.started_runtime(env), expected)

    def test_release_channels_policy_and_the_variable_before_it(self):
        self.import_registry(f"REGEDIT4\n\n[{POLICIES}\\ReleaseChannels]\n\"*\"=\"2\"\n", "64")
        try:
            self.assertEqual(self.started_runtime({}), "dev", "the policy's channel set")
            self.assertEqual(self.started_runtime({"WEBVIEW2_RELEASE_CHANNELS": "1"}), "beta",
                             "the environment variable wins over the policy")
        finally:
            self.remove_registry(POLICIES, "64")


class RelativeRuntimeFolderTest(unittest.TestCase):
    """A relative runtime folder, from WEBVIEW2_BROWSER_EXECUTABLE_FOLDER or the BrowserExecutableFolder
    policy, is taken relative to the folder of the executable. The program runs from a copy of its own
    beside a runtime folder "runtime", in a working directory where no such folder is."""

    @classmethod
    def setUpClass(cls):
        cls.session = wine_session.WineSession()
        try:
            library = os.path.join(cls.session.runtime_folder, "EBWebView", "x64", "EmbeddedBrowserWebView.dll")
            cls.app = os.path.join(cls.session.work, "app")
            cls.elsewhere = os.path.join(cls.session.work, "elsewhere")
            folder = os.path.join(cls.app, "runtime", "EBWebView", "x64")
            os.makedirs(folder)
            os.makedirs(cls.elsewhere)
            shutil.copyfile(library, os.path.join(folder, "EmbeddedBrowserWebView.dll"))
            cls.library = wine_session.windows_path(os.path.join(folder, "EmbeddedBrowserWebView.dll")).lower()
            cls.exe = os.path.join(cls.app, os.path.basename(cls.session.exe))
            shutil.copyfile(cls.session.exe, cls.exe)
        except BaseException:
            cls.session.close()
            raise

    @classmethod
    def tearDownClass(cls):
        try:
            cls.session.reg("delete", POLICIES, "/f", "/reg:64", check=False)
        finally:
            cls.session.close()

    def loaded(self, env):
        created = environments_created(self.session, env, exe=self.exe, cwd=self.elsewhere)
        self.assertEqual(len(created), 1)
        self.assertEqual(created[0]["runtimeType"], 1, "a fixed-version runtime folder")
        return created[0]["module"].lower()

    def test_relative_folder_from_the_environment(self):
        for value in ("runtime", "runtime\\", ".\\runtime", "..\\app\\runtime"):
            with self.subTest(WEBVIEW2_BROWSER_EXECUTABLE_FOLDER=value):
                self.assertEqual(self.loaded({"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": value}), self.library)

    def test_relative_folder_from_the_policy(self):
        self.session.reg("add", POLICIES + "\\BrowserExecutableFolder", "/v", "*", "/t", "REG_SZ", "/d", "runtime",
                         "/f", "/reg:64")
        try:
            self.assertEqual(self.loaded({}), self.library)
        finally:
            self.session.reg("delete", POLICIES, "/f", "/reg:64", check=False)


HIVES = {
    "machine": r"HKEY_LOCAL_MACHINE\Software\Microsoft\EdgeUpdate",
    "user": r"HKEY_CURRENT_USER\Software\Microsoft\EdgeUpdate",
}

# (what, the registrations as (hive, channel, version), the registration the loader must choose or None)
HIVE_CASES = [
    ("for the machine only", [("machine", "stable", "145.0.3800.47")], 0),
    ("for the user only", [("user", "stable", "144.0.3719.93")], 0),
    # The machine's registration is read first, even when the user's is newer.
    ("for both", [("machine", "stable", "145.0.3800.47"), ("user", "stable", "146.0.3856.6")], 0),
    ("too old alone", [("user", "stable", "109.0.1149.0")], None),
    ("too old for the machine alone", [("machine", "stable", "120.0.1100.5")], None),
    # The stable channel is searched first, but its runtime is too old; build 1150 is old enough.
    ("too old beside a newer channel", [("machine", "stable", "109.0.1149.0"), ("user", "beta", "110.0.1150.0")], 1),
]


class RuntimeRegistrationTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = wine_session.WineSession()
        try:
            cls.probe = wine_session.required_path("TALVENOR_RUNTIME_PROBE", "runtime_probe.exe")
            cls.tool = wine_session.required_path("TALVENOR_WINE_WINDOW_TOOL", "window_tool.exe")
        except BaseException:
            cls.session.close()
            raise
        cls.library = os.path.join(cls.session.runtime_folder, "EBWebView", "x64", "EmbeddedBrowserWebView.dll")

    @classmethod
    def tearDownClass(cls):
        try:
            cls.unregister()
        finally:
            cls.session.close()

    @classmethod
    def unregister(cls):
        for key in HIVES.values():
            cls.session.reg("delete", key, "/f", "/reg:32", check=False)

    def register(self, registrations):
        """Copies of the stand-in, each in a folder named after its version as an installer makes it,
        registered in EdgeUpdate's ClientState keys; gives the Windows path of each copy's library."""
        self.unregister()
        folders = tempfile.mkdtemp(prefix="runtimes-", dir=self.session.work)
        lines = ["REGEDIT4", ""]
        libraries = []
        for hive, channel, version in registrations:
            folder = os.path.join(folders, hive, channel, "Application", version)
            os.makedirs(os.path.join(folder, "EBWebView", "x64"))
            copy = os.path.join(folder, "EBWebView", "x64", "EmbeddedBrowserWebView.dll")
            shutil.copyfile(self.library, copy)
            libraries.append(wine_session.windows_path(copy).lower())
            lines += [f"[{HIVES[hive]}\\ClientState\\{CHANNELS[channel][0]}]",
                      f'"EBWebView"={reg_string(wine_session.windows_path(folder))}', ""]
        with tempfile.NamedTemporaryFile("w", suffix=".reg", dir=self.session.work, delete=False) as f:
            f.write("\r\n".join(lines))
        self.session.reg("import", wine_session.windows_path(f.name), "/reg:32")
        return libraries

    def probed_version(self):
        """What the loader's GetAvailableCoreWebView2BrowserVersionString gives, as the probe prints it."""
        run = self.session.start(None, exe=self.probe, extra_env={"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": None})
        with run:
            self.assertEqual(run.wait_exit(START_TIMEOUT), 0)
            with open(run.stdout_path, "rb") as f:
                return f.read().decode("utf-8", "replace").strip()

    def assert_started(self, library):
        created = environments_created(self.session, {})
        self.assertEqual(len(created), 1)
        self.assertEqual(created[0]["runtimeType"], 0, "an installed runtime, not a fixed-version folder")
        self.assertEqual(created[0]["module"].lower(), library)

    def assert_runtime_missing(self):
        run = self.session.start("http://127.0.0.1:9/", extra_env={"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": None})
        with run:
            def dialog():
                return [int(w) for w in self.session.xdotool("search", "--name", "^Error$", check=False).split()]
            shown = run.wait_for("the runtime-missing dialog titled Error", dialog, START_TIMEOUT)

            def texts():
                result = subprocess.run([self.session.wine64, self.tool, "texts", "Error"], env=self.session.env,
                                        stdin=subprocess.DEVNULL, capture_output=True)
                content = [line.split("\t", 1)[1] for line in result.stdout.decode("utf-8").splitlines()
                           if line.startswith("SysLink\t")]
                return content or None
            content = run.wait_for("the dialog's text", texts, START_TIMEOUT)
            self.assertTrue(content[0].startswith("Could not find the WebView2 Runtime."), content)
            run.close_window(shown[0])
            self.assertEqual(run.wait_exit(START_TIMEOUT), 101)
            self.assertEqual(run.stderr_lines()[:1], [
                "Failed to setup app: error encountered during setup hook: runtime error: "
                "Could not find the webview runtime, make sure it is installed"])
            self.assertEqual(run.log(), [], "the stand-in runtime was started")

    def test_the_registered_runtime_that_is_used(self):
        for what, registrations, chosen in HIVE_CASES:
            with self.subTest(what):
                libraries = self.register(registrations)
                version = self.probed_version()
                if chosen is None:
                    self.assertTrue(version.startswith("none 0x"), version)
                    self.assert_runtime_missing()
                else:
                    self.assertEqual(version, "version " + registrations[chosen][2])
                    self.assert_started(libraries[chosen])


if __name__ == "__main__":
    unittest.main(verbosity=2)
