#!/usr/bin/env python3
"""The Windows installer and uninstaller while the installed Talvenor runs, in a fresh prefix: both
see the program's single-instance lock and change nothing: silent, they end with exit code 3; started
as a user starts them, the installer asks for Talvenor to be closed and, cancelled, ends with 3 too.
The program runs on; once it is closed, the same upgrade goes through.
"""

import os
import unittest

import test_installer
import wine_session

EXIT_RUNNING = 3


class InstallWhileRunningTest(test_installer.InstallerBase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.window_tool = wine_session.required_path("TALVENOR_WINE_WINDOW_TOOL", "window_tool.exe")

    def test_install_and_uninstall_leave_a_running_program_alone(self):
        self.install()
        with self.prefix.session.start(None, exe=self.program) as run:
            windows = run.wait_until_shown(test_installer.START_TIMEOUT)

            self.assertEqual(self.prefix.run(self.newer_installer, "/S"), EXIT_RUNNING)
            self.assert_installed(test_installer.VERSION, self.built_program)
            # Run in place (_?=) the uninstaller reports its own exit code.
            uninstaller = self.install_dir + "\\" + test_installer.UNINSTALLER
            self.assertEqual(self.prefix.run(uninstaller, "/S", "/REMOVEDATA", "_?=" + self.install_dir),
                             EXIT_RUNNING)
            self.assert_installed(test_installer.VERSION, self.built_program)
            self.assertTrue(os.path.isdir(self.prefix.unix(self.data_folder)), "the data folder went")

            # Started as a user starts it, the installer asks for Talvenor to be closed; cancelled,
            # it ends with the same code and has changed nothing.
            installer = self.prefix.start(self.newer_installer)
            self.addCleanup(installer.kill)
            code, output = self.prefix.run_with_output(self.window_tool, "dialog", "Talvenor Setup", "60000",
                                                       "--press", "Cancel")
            self.assertEqual(code, 0, output)
            self.assertIn("Talvenor is running. Please close it, then click Retry.", output)
            self.assertIn("\t&Retry", output)
            self.assertEqual(installer.wait(test_installer.EXIT_TIMEOUT), EXIT_RUNNING)
            self.assert_installed(test_installer.VERSION, self.built_program)

            self.assertIsNone(run.process.poll(), "the program ended")
            self.assertEqual(run.find_windows(), windows)
            run.close_window(windows[0])
            self.assertEqual(run.wait_exit(test_installer.EXIT_TIMEOUT), 0, f"stderr: {run.stderr_lines()}")

        self.install(self.newer_installer)
        self.assert_installed(test_installer.NEWER_VERSION, self.newer_program)


if __name__ == "__main__":
    unittest.main()
