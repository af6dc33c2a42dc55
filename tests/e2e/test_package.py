"""The Debian package talvenor_0.1.0_amd64.deb: its files and control fields, what lintian,
appstreamcli and desktop-file-validate say of it, and the program unpacked from it (dpkg-deb -x into a
temporary root) showing the game window under Xvfb.

TALVENOR_PACKAGES is the folder the build's CPack run (the e2e.package_build fixture) writes to.
"""

import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from e2e_support import DisplayTestCase, setting

PACKAGE_FILE = "talvenor_0.1.0_amd64.deb"
# What users start, and the real program it starts in its place.
FRONT = "usr/bin/talvenor-desktop"
PROGRAM = "usr/lib/talvenor-desktop/talvenor-desktop"
# The web engine's extension that gives cross-origin-isolated pages shared memory, beside the program.
WEB_PROCESS_EXTENSION = "usr/lib/talvenor-desktop/web-process/libshared-memory.so"
# The GIO module that sets TLS up early in the engine's network process, beside the program.
NETWORK_PROCESS_MODULE = "usr/lib/talvenor-desktop/network-process/libtls-warm-up.so"
# Lintian takes the front, a static PIE, for a library without dependencies; the package says why not.
LINTIAN_OVERRIDES = "usr/share/lintian/overrides/talvenor"
DESKTOP_ENTRY = "usr/share/applications/com.vornhaldt.talvenor.desktop"
METAINFO = "usr/share/metainfo/com.vornhaldt.talvenor.metainfo.xml"
ICONS = {
    "usr/share/icons/hicolor/32x32/apps/com.vornhaldt.talvenor.png": 32,
    "usr/share/icons/hicolor/128x128/apps/com.vornhaldt.talvenor.png": 128,
    "usr/share/icons/hicolor/256x256/apps/com.vornhaldt.talvenor.png": 256,
}
# Debian policy asks every package for these two.
POLICY_FILES = ["usr/share/doc/talvenor/copyright", "usr/share/doc/talvenor/changelog.gz"]

TOOLS = {"dpkg-deb": "dpkg", "dpkg-shlibdeps": "dpkg-dev", "lintian": "lintian",
         "appstreamcli": "appstream", "desktop-file-validate": "desktop-file-utils"}

GAME_PAGE = b"""<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>fixture game</title></head>
<body><script>fetch("/report/loaded?sab=" + typeof SharedArrayBuffer);</script></body></html>
"""
ISOLATION = [("Cross-Origin-Opener-Policy", "same-origin"), ("Cross-Origin-Embedder-Policy", "require-corp")]


def tool(name):
    found = shutil.which(name)
    if found is None:
        raise AssertionError(f"{name} not found: install the Debian package '{TOOLS[name]}' (scripts/setup does)")
    return found


def run(*command, cwd=None):
    return subprocess.run(command, cwd=cwd, capture_output=True, text=True, timeout=300)


class DebianPackageTest(DisplayTestCase):
    pages = {"/play/": ("text/html; charset=utf-8", GAME_PAGE, []),
             "/isolated/": ("text/html; charset=utf-8", GAME_PAGE, ISOLATION)}

    @classmethod
    def setUpClass(cls):
        for name in TOOLS:
            tool(name)
        cls.deb = os.path.join(setting("TALVENOR_PACKAGES"), PACKAGE_FILE)
        if not os.path.isfile(cls.deb):
            raise AssertionError(f"{cls.deb} not found: make it with cpack in the Linux build (scripts/package)")
        cls.root = tempfile.mkdtemp(prefix="talvenor-deb-")
        unpacked = run("dpkg-deb", "-x", cls.deb, cls.root)
        if unpacked.returncode != 0:
            shutil.rmtree(cls.root, ignore_errors=True)
            raise AssertionError(f"dpkg-deb -x failed: {unpacked.stderr}")
        # The display tests run the program from the unpacked package.
        os.environ["TALVENOR_DESKTOP"] = os.path.join(cls.root, FRONT)
        try:
            super().setUpClass()
        except BaseException:
            shutil.rmtree(cls.root, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        shutil.rmtree(cls.root, ignore_errors=True)

    def unpacked(self, path):
        return os.path.join(self.root, path)

    def field(self, name):
        result = run("dpkg-deb", "-f", self.deb, name)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    # --- contents ----------------------------------------------------------------------------------

    def test_files_are_the_programs_extension_desktop_entry_icons_metainfo_and_lintian_overrides(self):
        listing = run("dpkg-deb", "-c", self.deb)
        self.assertEqual(listing.returncode, 0, listing.stderr)
        files = {}
        for line in listing.stdout.splitlines():
            mode, owner, _size, _date, _time, path = line.split(None, 5)
            if not mode.startswith("d"):
                files[path.removeprefix("./")] = (mode, owner)
        expected = {FRONT: "-rwxr-xr-x", PROGRAM: "-rwxr-xr-x", WEB_PROCESS_EXTENSION: "-rw-r--r--",
                    NETWORK_PROCESS_MODULE: "-rw-r--r--", DESKTOP_ENTRY: "-rw-r--r--", METAINFO: "-rw-r--r--",
                    LINTIAN_OVERRIDES: "-rw-r--r--",
                    **{icon: "-rw-r--r--" for icon in ICONS}, **{doc: "-rw-r--r--" for doc in POLICY_FILES}}
        self.assertEqual(set(files), set(expected))
        for path, mode in expected.items():
            self.assertEqual(files[path], (mode, "root/root"), path)

    def test_programs_and_the_extension_are_stripped_x86_64_files(self):
        for path in (FRONT, PROGRAM, WEB_PROCESS_EXTENSION, NETWORK_PROCESS_MODULE):
            with open(self.unpacked(path), "rb") as f:
                header = f.read(64)
            self.assertEqual(header[:4], b"\x7fELF", path)
            self.assertEqual(struct.unpack_from("<H", header, 18)[0], 62, f"{path}: EM_X86_64")
            sections = re.findall(r"\]\s+(\S+)", run("readelf", "-S", "-W", self.unpacked(path)).stdout)
            self.assertIn(".text", sections, path)
            self.assertFalse({".symtab", ".debug_info"} & set(sections), f"{path} not stripped: {sections}")

    def test_icons_are_pngs_of_their_folder_size(self):
        for path, size in ICONS.items():
            with open(self.unpacked(path), "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n", path)
            self.assertEqual(struct.unpack(">II", head[16:24]), (size, size), path)

    # --- control fields ----------------------------------------------------------------------------

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "talvenor")
        self.assertEqual(self.field("Version"), "0.1.0")
        self.assertEqual(self.field("Architecture"), "amd64")
        self.assertRegex(self.field("Maintainer"), r"^vornhaldt <[^@\s]+@[^@\s]+>$")
        self.assertTrue(self.field("Description"), "no description")
        self.assertEqual(self.field("Section"), "web")
        self.assertEqual(self.field("Priority"), "optional")

    def test_dependencies_are_those_dpkg_shlibdeps_computes_for_both_programs(self):
        work = tempfile.mkdtemp(prefix="talvenor-shlibdeps-")
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        os.mkdir(os.path.join(work, "debian"))
        open(os.path.join(work, "debian", "control"), "w").close()
        computed = run("dpkg-shlibdeps", "-O", self.unpacked(FRONT), self.unpacked(PROGRAM),
                       self.unpacked(WEB_PROCESS_EXTENSION), self.unpacked(NETWORK_PROCESS_MODULE), cwd=work)
        self.assertEqual(computed.returncode, 0, computed.stderr)
        match = re.search(r"^shlibs:Depends=(.*)$", computed.stdout, re.MULTILINE)
        self.assertIsNotNone(match, computed.stdout)

        def split(depends):
            return sorted(part.strip() for part in depends.split(","))

        depends = split(self.field("Depends"))
        self.assertEqual(depends, split(match.group(1)))
        names = {part.split()[0] for part in depends}
        self.assertLessEqual({"libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0"}, names)

    def test_the_engines_media_packages_are_recommended(self):
        # Without them the engine plays no H.264 and no Media Source Extensions.
        recommends = {part.split()[0] for part in self.field("Recommends").split(",")}
        self.assertLessEqual({"gstreamer1.0-libav", "gstreamer1.0-plugins-bad"}, recommends)

    # --- validators --------------------------------------------------------------------------------

    def test_lintian_reports_no_error(self):
        result = run("lintian", "--tag-display-limit", "0", self.deb)
        errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], result.stdout)
        self.assertIn(result.returncode, (0, 2), result.stdout + result.stderr)
        self.assertNotIn("E:", result.stderr)
        # Of the front, only the missing manual page is said (the program has none either).
        front = [line for line in result.stdout.splitlines() if f"[{FRONT}]" in line and "no-manual-page" not in line]
        self.assertEqual(front, [], result.stdout)

    def test_appstream_metainfo_validates_and_describes_the_application(self):
        result = run("appstreamcli", "validate", "--no-net", "--pedantic", self.unpacked(METAINFO))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        component = ElementTree.parse(self.unpacked(METAINFO)).getroot()
        self.assertEqual(component.get("type"), "desktop-application")
        self.assertEqual(component.findtext("id"), "com.vornhaldt.talvenor")
        self.assertEqual(component.findtext("name"), "Talvenor")
        self.assertEqual(component.findtext("developer_name"), "vornhaldt")
        self.assertEqual(component.findtext("launchable"), "com.vornhaldt.talvenor.desktop")
        self.assertEqual(component.findtext("provides/binary"), "talvenor-desktop")
        self.assertEqual([r.get("version") for r in component.iterfind("releases/release")], ["0.1.0"])

    def test_desktop_entry_validates_and_starts_the_packaged_program(self):
        result = run("desktop-file-validate", self.unpacked(DESKTOP_ENTRY))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout.strip(), "", "desktop-file-validate has remarks")
        with open(self.unpacked(DESKTOP_ENTRY), encoding="utf-8") as f:
            entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Name"], "Talvenor")
        self.assertEqual(entry["Exec"], os.path.basename(FRONT))
        self.assertEqual(entry["Icon"], "com.vornhaldt.talvenor")

    # --- the unpacked program ----------------------------------------------------------------------

    def test_unpacked_front_starts_the_program_beside_it_which_shows_the_window(self):
        shell = self.start(self.server.origin + "/play/")
        window = shell.find_window()
        # The front found the program relative to itself, not under /usr, and left argv[0] as it was.
        self.assertEqual(os.readlink(f"/proc/{shell.process.pid}/exe"), self.unpacked(PROGRAM))
        with open(f"/proc/{shell.process.pid}/cmdline", "rb") as f:
            self.assertEqual(f.read().split(b"\0")[0], self.unpacked(FRONT).encode())
        self.server.report("loaded", timeout=30)
        self.assertEqual(self.xvfb.run("xprop", "-id", str(window), "-notype", "WM_NAME").strip(),
                         'WM_NAME = "Talvenor"')
        shell.close_window(window)
        self.assertEqual(shell.wait(30), 0, shell.stderr().decode(errors="replace"))

    def test_the_unpacked_program_gives_isolated_pages_shared_memory_with_its_extension(self):
        # The program finds the extension beside itself, wherever it was unpacked.
        shell = self.start(self.server.origin + "/play/")
        fields, _ = self.server.report("loaded", timeout=30)
        self.assertEqual(fields["sab"], "undefined")
        shell.stop()
        shell = self.start(self.server.origin + "/isolated/")
        fields, _ = self.server.report("loaded", timeout=30)
        self.assertEqual(fields["sab"], "function", shell.stderr().decode(errors="replace"))

if __name__ == "__main__":
    unittest.main()
