#!/usr/bin/env python3
"""The Windows installer and uninstaller while the installed Talvenor runs, in a fresh prefix: both
see the program's single-instance lock, end silently with exit code 3 and change nothing, and the
program runs on; once it is closed, the same upgrade goes through.
"""

import filecmp
import os
import unittest

import test_installer

EXIT_RUNNING = 3


class InstallWhileRunningTest(test_installer.InstallerBase):
    def test_install_and_uninstall_leave_a_running_program_alone(self):
        self.install()
        with self.prefix.session.start(None, exe=self.program) as run:
            windows = run.wait_for("window titled Talvenor", run.find_windows, test_installer.START_TIMEOUT)
            run.wait_for("ICoreWebView2.Navigate call", lambda: run.calls("ICoreWebView2.Navigate"),
                         test_installer.START_TIMEOUT)

            self.assertEqual(self.prefix.run(self.newer_installer, "/S"), EXIT_RUNNING)
            self.assert_installed(test_installer.VERSION, self.built_program)
            # Run in place (_?=) the uninstaller reports its own exit code.
            uninstaller = self.install_dir + "\\" + test_installer.UNINSTALLER
            self.assertEqual(self.prefix.run(uninstaller, "/S", "/REMOVEDATA", "_?=" + self.install_dir),
                             EXIT_RUNNING)
            self.assert_installed(test_installer.VERSION, self.built_program)
            self.assertTrue(os.path.isdir(self.prefix.unix(self.data_folder)), "the data folder went")

            self.assertIsNone(run.process.poll(), "the program ended")
            self.assertEqual(run.find_windows(), windows)
            run.close_window(windows[0])
            self.assertEqual(run.wait_exit(test_installer.EXIT_TIMEOUT), 0, f"stderr: {run.stderr_lines()}")

        self.install(self.newer_installer)
        self.assert_installed(test_installer.NEWER_VERSION, self.newer_program)


if __name__ == "__main__":
    unittest.main()
