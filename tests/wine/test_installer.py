#!/usr/bin/env python3
"""The Windows installer Talvenor-Setup-0.1.0.exe under Wine, each case in a fresh prefix of its own:
a silent per-user install (program, Start-menu shortcut, uninstall key), the installed program started
from its shortcut with the stand-in WebView2 runtime, an upgrade in place by a newer build, and silent
uninstalls with and without removing the game's saved data.

The newer build is made here with makensis from the script the build configured, with version 0.2.0
and a program file that differs from the built one (a marker appended past its image).
"""

import filecmp
import os
import shutil
import time
import unittest

import installer_session
import shell_link
import wine_session

VERSION = "0.1.0"
NEWER_VERSION = "0.2.0"
PROGRAM = "talvenor-desktop.exe"
UNINSTALLER = "uninstall.exe"
DATA_FOLDER = "com.vornhaldt.talvenor"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\com.vornhaldt.talvenor"

START_TIMEOUT = 60
EXIT_TIMEOUT = 30


def wait_until(what, condition, timeout):
    deadline = time.monotonic() + timeout
    while not (result := condition()):
        if time.monotonic() > deadline:
            raise AssertionError(f"no {what} after {timeout} s")
        time.sleep(0.05)
    return result


class InstallerBase(installer_session.FreshPrefixTestCase):
    """The installers under test and a fresh prefix for each case."""

    version = VERSION

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.built_program = wine_session.required_path("TALVENOR_WINDOWS_EXE", "talvenor-desktop.exe")
        newer_program = os.path.join(cls.work, PROGRAM)
        shutil.copyfile(cls.built_program, newer_program)
        with open(newer_program, "ab") as f:
            f.write(b"newer build\0")
        cls.newer_program = newer_program
        cls.newer_installer = installer_session.build_installer(NEWER_VERSION, newer_program, cls.work)

    def setUp(self):
        super().setUp()
        self.install_dir = self.prefix.local_app_data + r"\Programs\Talvenor"
        self.program = self.install_dir + "\\" + PROGRAM
        self.shortcut = self.prefix.start_menu_programs + r"\Talvenor.lnk"
        self.desktop_shortcut = self.prefix.desktop + r"\Talvenor.lnk"
        self.data_folder = self.prefix.local_app_data + "\\" + DATA_FOLDER

    # --- steps -------------------------------------------------------------------------------------

    def install(self, installer=None, *arguments):
        code = self.prefix.run(installer or self.installer, "/S", *arguments)
        self.assertEqual(code, 0, "the silent install failed")

    def uninstall_quietly(self, *arguments):
        """Runs the key's QuietUninstallString, as a package manager does, and waits for its end."""
        values = self.prefix.registry_values(UNINSTALL_KEY)
        self.assertIsNotNone(values, "no uninstall key")
        command = values["QuietUninstallString"][1]
        self.assertEqual(command, f'"{self.install_dir}\\{UNINSTALLER}" /S')
        code = self.prefix.run(self.install_dir + "\\" + UNINSTALLER, "/S", *arguments)
        self.prefix.settle()
        self.assertEqual(code, 0, "the silent uninstall failed")

    def place_saved_data(self):
        """A file where the web view keeps the game's storage; returns its Unix path and content."""
        folder = self.prefix.unix(self.data_folder + r"\EBWebView\Default\Local Storage")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "leveldb.log")
        with open(path, "wb") as f:
            f.write(b"saved game state\n")
        return path, b"saved game state\n"

    def assert_file_content(self, path, content):
        self.assertTrue(os.path.isfile(path), f"{path} is gone")
        with open(path, "rb") as f:
            self.assertEqual(f.read(), content)

    def assert_installed(self, version, program_source):
        program = self.prefix.unix(self.program)
        self.assertTrue(os.path.isfile(program), f"no {self.program}")
        self.assertTrue(filecmp.cmp(program, program_source, shallow=False), "the installed program differs")
        self.assertTrue(os.path.isfile(self.prefix.unix(self.install_dir + "\\" + UNINSTALLER)))

        link = shell_link.read(self.prefix.unix(self.shortcut))
        self.assertEqual(link.target.lower(), self.program.lower())
        self.assertEqual(link.icon_location.lower(), self.program.lower())
        self.assertEqual(link.icon_index, 0)
        self.assertEqual(link.working_dir.lower(), self.install_dir.lower())

        values = self.prefix.registry_values(UNINSTALL_KEY)
        self.assertIsNotNone(values, f"no key {UNINSTALL_KEY}")
        expected = {
            "DisplayName": ("REG_SZ", "Talvenor"),
            "DisplayVersion": ("REG_SZ", version),
            "Publisher": ("REG_SZ", "vornhaldt"),
            "DisplayIcon": ("REG_SZ", f'"{self.program}",0'),
            "InstallLocation": ("REG_SZ", self.install_dir),
            "UninstallString": ("REG_SZ", f'"{self.install_dir}\\{UNINSTALLER}"'),
            "QuietUninstallString": ("REG_SZ", f'"{self.install_dir}\\{UNINSTALLER}" /S'),
            "NoModify": ("REG_DWORD", "0x1"),
            "NoRepair": ("REG_DWORD", "0x1"),
        }
        for name, value in expected.items():
            self.assertEqual(values.get(name), value, name)
        # The size of the installed files in KiB.
        folder = self.prefix.unix(self.install_dir)
        size = sum(os.path.getsize(os.path.join(folder, name)) for name in os.listdir(folder))
        kind, data = values["EstimatedSize"]
        self.assertEqual(kind, "REG_DWORD")
        self.assertLessEqual(abs(int(data, 16) - size // 1024), 1, f"EstimatedSize {data} for {size} bytes")
        self.assertEqual(set(values) - set(expected), {"EstimatedSize"}, "unexpected values in the key")

    def assert_removed(self):
        folder = self.prefix.unix(self.install_dir)
        self.assertFalse(os.path.exists(folder),
                         f"the install folder is left, holding {os.listdir(folder) if os.path.isdir(folder) else '?'}")
        self.assertFalse(os.path.exists(self.prefix.unix(self.shortcut)), "the Start-menu shortcut is left")
        self.assertFalse(os.path.exists(self.prefix.unix(self.desktop_shortcut)), "the desktop shortcut is left")
        self.assertIsNone(self.prefix.registry_values(UNINSTALL_KEY), "the uninstall key is left")


class InstallerTest(InstallerBase):

    def test_silent_install_creates_the_program_the_shortcut_and_the_uninstall_key(self):
        self.install()
        self.assert_installed(VERSION, self.built_program)
        self.assertFalse(os.path.exists(self.prefix.unix(self.desktop_shortcut)),
                         "a desktop shortcut although none was asked for")
        self.assertFalse(os.path.exists(self.prefix.unix(self.data_folder)), "the install made the data folder")

    def test_desktop_shortcut_is_made_on_request(self):
        self.install(None, "/DESKTOPSHORTCUT")
        link = shell_link.read(self.prefix.unix(self.desktop_shortcut))
        self.assertEqual(link.target.lower(), self.program.lower())
        self.assertEqual(link.icon_location.lower(), self.program.lower())

    def test_installed_program_starts_from_its_shortcut_and_shows_the_window(self):
        self.install()
        # start.exe hands the shortcut to the shell, which starts the program, and ends at once.
        run = self.prefix.session.start(None, launcher="start", exe=self.shortcut)
        self.assertEqual(run.wait_exit(EXIT_TIMEOUT), 0)
        windows = wait_until("window titled Talvenor", run.find_windows, START_TIMEOUT)
        wait_until("ICoreWebView2.Navigate call", lambda: run.calls("ICoreWebView2.Navigate"), START_TIMEOUT)
        environments = run.calls("CreateWebViewEnvironmentWithOptionsInternal")
        self.assertEqual(len(environments), 1)
        self.assertEqual(environments[0]["userDataFolder"].lower(), self.data_folder.lower())
        run.close_window(windows[0])
        wait_until("the window to close", lambda: not run.find_windows(), EXIT_TIMEOUT)

    def test_upgrade_replaces_the_program_in_place_and_keeps_the_saved_data(self):
        self.install(None, "/DESKTOPSHORTCUT")
        saved, content = self.place_saved_data()
        self.install(self.newer_installer)
        self.assert_installed(NEWER_VERSION, self.newer_program)
        self.assertTrue(os.path.isfile(self.prefix.unix(self.desktop_shortcut)),
                        "the upgrade dropped the desktop shortcut")
        self.assert_file_content(saved, content)

    def test_upgrade_into_a_chosen_folder_stays_there(self):
        chosen = r"C:\Games\Talvenor"
        self.install(None, "/D=" + chosen)
        self.install(self.newer_installer)
        values = self.prefix.registry_values(UNINSTALL_KEY)
        self.assertEqual(values["InstallLocation"], ("REG_SZ", chosen))
        self.assertEqual(values["DisplayVersion"], ("REG_SZ", NEWER_VERSION))
        self.assertTrue(filecmp.cmp(self.prefix.unix(chosen + "\\" + PROGRAM), self.newer_program, shallow=False))
        self.assertFalse(os.path.exists(self.prefix.unix(self.install_dir)), "a second copy was installed")

    def test_silent_uninstall_removes_program_shortcuts_and_key_and_keeps_the_saved_data(self):
        self.install(None, "/DESKTOPSHORTCUT")
        saved, content = self.place_saved_data()
        self.uninstall_quietly()
        self.assert_removed()
        self.assert_file_content(saved, content)

    def test_silent_uninstall_with_remove_data_removes_the_saved_data(self):
        self.install()
        self.place_saved_data()
        self.uninstall_quietly("/REMOVEDATA")
        self.assert_removed()
        self.assertFalse(os.path.exists(self.prefix.unix(self.data_folder)), "the data folder is left")

    def test_uninstall_leaves_files_the_user_put_in_the_install_folder(self):
        self.install()
        own = os.path.join(self.prefix.unix(self.install_dir), "notes.txt")
        with open(own, "wb") as f:
            f.write(b"mine\n")
        self.uninstall_quietly()
        self.assert_file_content(own, b"mine\n")
        self.assertEqual(os.listdir(os.path.dirname(own)), ["notes.txt"])


if __name__ == "__main__":
    unittest.main()
