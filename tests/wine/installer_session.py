"""A fresh Wine prefix for one installer test: a copy of the prepared base prefix, the Windows and Unix
paths of the user's folders, the installer and uninstaller runs, and registry reads through `reg`.

Configuration comes from the environment that ctest sets (see CMakeLists.txt), besides wine_session's:
  TALVENOR_WINDOWS_PACKAGES    the folder the Windows build writes Talvenor-Setup-<version>.exe to
  TALVENOR_INSTALLER_SCRIPT    the configured .nsi the installer was made from (for a newer build)
"""

import os
import pwd
import re
import shutil
import subprocess
import tempfile
import unittest

import wine_session

INSTALLER_TIMEOUT = 120
REG_VALUE = re.compile(r"^ {4}(.+?) {4}(REG_[A-Z_]+) {4}(.*)$")


class Prefix:
    """A prefix of its own, copied from the base prefix, used on the session's display."""

    def __init__(self, base_prefix, work):
        self.path = tempfile.mkdtemp(prefix="prefix-", dir=work)
        os.rmdir(self.path)
        shutil.copytree(base_prefix, self.path, symlinks=True)
        self.user = pwd.getpwuid(os.getuid()).pw_name
        # Wine links the profile's Desktop, Documents and the like to the Unix home: give this prefix
        # folders of its own, so that nothing a test installs reaches the home folder.
        profile = os.path.join(self.path, "drive_c", "users", self.user)
        for name in os.listdir(profile):
            folder = os.path.join(profile, name)
            if os.path.islink(folder):
                os.unlink(folder)
                os.mkdir(folder)
        self.session = wine_session.WineSession(prefix=self.path)

    def close(self):
        self.session.close()
        shutil.rmtree(self.path, ignore_errors=True)

    # --- paths -------------------------------------------------------------------------------------

    @property
    def local_app_data(self):
        """%LOCALAPPDATA% as Windows sees it."""
        return rf"C:\users\{self.user}\AppData\Local"

    @property
    def start_menu_programs(self):
        return rf"C:\users\{self.user}\AppData\Roaming\Microsoft\Windows\Start Menu\Programs"

    @property
    def desktop(self):
        return rf"C:\users\{self.user}\Desktop"

    def unix(self, windows_path):
        """The Unix path of a C: path inside this prefix."""
        drive, rest = windows_path.split(":", 1)
        if drive.upper() != "C":
            raise ValueError(f"not on drive C: {windows_path}")
        unix = os.path.join(self.path, "drive_c", *[part for part in rest.split("\\") if part])
        # Wine's drive is case-insensitive; the prefix's folders may be spelt otherwise on disk.
        if not os.path.exists(unix):
            unix = self._case_insensitive(unix)
        return unix

    def _case_insensitive(self, unix):
        parts = os.path.relpath(unix, self.path).split(os.sep)
        current = self.path
        for index, part in enumerate(parts):
            candidate = os.path.join(current, part)
            if not os.path.exists(candidate) and os.path.isdir(current):
                matches = [name for name in os.listdir(current) if name.lower() == part.lower()]
                if matches:
                    candidate = os.path.join(current, matches[0])
                else:
                    return os.path.join(current, *parts[index:])
            current = candidate
        return current

    # --- programs ----------------------------------------------------------------------------------

    def run(self, program, *arguments, timeout=INSTALLER_TIMEOUT, env=None):
        """Runs a Windows program to its end; returns its exit code."""
        return self.run_with_output(program, *arguments, timeout=timeout, env=env)[0]

    def run_with_output(self, program, *arguments, timeout=INSTALLER_TIMEOUT, env=None):
        """Runs a Windows program to its end; returns its exit code and standard output. The output
        goes through a file: programs the Windows one starts (the Wine server among them) inherit
        its handles, and a pipe would stay open as long as they run."""
        with tempfile.TemporaryFile() as output:
            process = subprocess.run([self.session.wine64, program, *arguments], env=env or self.session.env,
                                     stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.DEVNULL,
                                     timeout=timeout)
            output.seek(0)
            return process.returncode, output.read().decode("utf-8", errors="replace")

    def start(self, program, *arguments, env=None):
        """Starts a Windows program and returns its process; the prefix's close ends it."""
        return subprocess.Popen([self.session.wine64, program, *arguments], env=env or self.session.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def settle(self):
        """Waits until every program of the prefix has ended (an uninstaller runs on from a copy of
        itself after the one that was started has exited)."""
        subprocess.run([self.session.wineserver, "-w"], env=self.session.env, timeout=INSTALLER_TIMEOUT,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def registry_values(self, key):
        """{name: (type, data)} of a key's values, or None when the key does not exist."""
        code, output = self.run_with_output("reg", "query", key, timeout=60)
        if code != 0:
            return None
        values = {}
        for line in output.splitlines():
            match = REG_VALUE.match(line.rstrip("\r"))
            if match:
                values[match.group(1)] = (match.group(2), match.group(3))
        return values


def installer(version):
    """The installer the Windows build made, by its expected file name."""
    folder = wine_session.required_path("TALVENOR_WINDOWS_PACKAGES", "the Windows build's packages folder")
    path = os.path.join(folder, f"Talvenor-Setup-{version}.exe")
    if not os.path.exists(path):
        raise wine_session.SetupError(f"{path} not found: build the Windows preset (it makes the installer "
                                      f"with makensis from the Debian package 'nsis')")
    return path


def build_installer(version, program, out_folder):
    """Makes an installer of `version` holding `program`, from the script the build configured."""
    script = wine_session.required_path("TALVENOR_INSTALLER_SCRIPT", "the installer's NSIS script")
    makensis = wine_session.find_tool(["makensis"], "makensis", "nsis")
    out = os.path.join(out_folder, f"Talvenor-Setup-{version}.exe")
    major, minor, patch = version.split(".")
    result = subprocess.run(
        [makensis, "-V2", "-WX", "-NOCD", f"-DTALVENOR_VERSION={version}",
         f"-DTALVENOR_VERSION_QUAD={major}.{minor}.{patch}.0", f"-DTALVENOR_PROGRAM={program}",
         f"-DTALVENOR_OUTFILE={out}", script],
        cwd=out_folder, capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise wine_session.SetupError(f"makensis failed: {result.stdout}{result.stderr}")
    return out


class FreshPrefixTestCase(unittest.TestCase):
    """The installer of `version` and, for each case, a fresh prefix (self.prefix) copied from the
    prepared base prefix."""

    version = "0.1.0"

    @classmethod
    def setUpClass(cls):
        cls.base_prefix = wine_session.required_path("TALVENOR_WINE_PREFIX", "the base Wine prefix")
        cls.installer = installer(cls.version)
        cls.work = tempfile.mkdtemp(prefix="talvenor-installer-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.prefix = Prefix(self.base_prefix, self.work)
        self.addCleanup(self.prefix.close)
