#!/usr/bin/env python3
"""The page runtime's drop guard in Chromium, the engine of WebView2: files dragged in from other
programs never reach the page's listeners, in the page or in a frame of another site, get the no-drop
effect, and nothing navigates to them; text and links from other programs, and every drag that starts
inside the page, reach the page as in a browser tab. The scripts are the shell's, as the bridge
assembles them for WebView2 (PAGE_SCRIPTS_DUMP http); the same fixture without them shows what the
page would hear and what the engine would open."""

import os
import subprocess
import tempfile
import unittest

from devtools_pipe import Browser
import guarded_page
from guarded_page import BARE, FRAME, ITEM, PICTURE, REFUSED, VANISHING, ZONE, FixtureServer, GuardedPage


def shell_scripts():
    """The WebView2 page's scripts in the order the shell adds them: the runtime, then the message
    script (which takes its post function from the runtime's host object)."""
    dump = os.environ.get("PAGE_SCRIPTS_DUMP")
    if not dump:
        raise RuntimeError("PAGE_SCRIPTS_DUMP names no program: run this test through ctest")
    text = subprocess.run([dump, "http"], check=True, capture_output=True, text=True).stdout
    message, runtime = text.split("\n//--\n")
    return [guarded_page.WEBVIEW_HOST_OBJECT, runtime, message]


def with_files(records):
    return [e for e in records["heard"] if "Files" in e["types"]]


def drops(records, where):
    return [e for e in records["heard"] if e["type"] == "drop" and e["where"] == where]


# Drags of files from another program: (case, point, items besides the files, the fixture's query).
OUTSIDE_FILES = [
    ("over the page's drop zone", ZONE, (), ""),
    ("over page without a handler of its own", BARE, (), ""),
    ("over a frame of another site", FRAME, (), ""),
    ("with a text, over the drop zone", ZONE, (("text/plain", "the file's name"),), ""),
    ("over a page that replaced the DOM's functions", ZONE, (), "tamper"),
]

# Drags without files from another program: (case, point, items, where the drop is heard, what it carries).
OUTSIDE_OTHER = [
    ("a text over the drop zone", ZONE, (("text/plain", "dragged words"),), "zone", "dragged words"),
    ("a link over the drop zone", ZONE, (("text/uri-list", "https://example.com/help"),), "zone", ""),
    ("a text over a frame of another site", FRAME, (("text/plain", "words for the frame"),), "frame",
     "words for the frame"),
]

# Drags the player makes inside the page: (case, element, the fixture's query, what the zone's drop
# carries: text, files, whether "Files" is among its types).
INSIDE = [
    ("an element carrying a text", ITEM, "", "an inventory item", 0, False),
    ("an image, whose drag carries its file", PICTURE, "", "", 1, True),
    ("an element the page removes as its drag starts", VANISHING, "", "a card played", 0, False),
    ("an element whose dragend the page stops on its way", ITEM, "swallow-dragend", "an inventory item", 0, False),
]


class DropGuardTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scripts = shell_scripts()
        cls.folder = tempfile.TemporaryDirectory(prefix="talvenor-drop-")
        cls.dropped = []
        for name in ("savegame.dat", "notes.txt"):
            path = os.path.join(cls.folder.name, name)
            with open(path, "w") as f:
                f.write(f"the player's {name}\n")
            cls.dropped.append(path)
        cls.server = FixtureServer()
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()
        cls.folder.cleanup()

    def open(self, scripts=None, query=""):
        page = GuardedPage(self.browser, self.server, self.scripts if scripts is None else scripts, query)
        self.addCleanup(page.close)
        self.assertEqual(page.evaluate("typeof window.__SHELL_INTERNALS__"), "object" if scripts is None else "undefined")
        return page

    def assert_files_refused(self, page, records, point, what):
        self.assertEqual(records["heard"], [], f"the page's listeners heard the files {what}")
        if point is not FRAME:
            saw = records["engineSaw"]
            self.assertTrue(saw and all(e["type"] != "drop" for e in saw),
                            f"the engine dropped the files {what}: {saw}")
            refused = [e for e in saw if e["type"] in ("dragenter", "dragover")]
            self.assertTrue(refused, saw)
            self.assertEqual({(e["cancelled"], e["dropEffect"]) for e in refused}, {(True, "none")},
                             f"not the no-drop effect {what}: {saw}")
        self.assertEqual(page.file_navigations(), [], f"something opened a dropped file {what}")
        self.assertEqual(page.location(), page.url)

    def test_files_from_another_program_are_refused(self):
        for case, point, items, query in OUTSIDE_FILES:
            with self.subTest(case):
                page = self.open(query=query)
                records = page.outside_drag(point, items=items, files=self.dropped)
                self.assert_files_refused(page, records, point, case)

    def test_text_and_links_from_another_program_reach_the_page(self):
        for case, point, items, where, text in OUTSIDE_OTHER:
            with self.subTest(case):
                page = self.open()
                records = page.outside_drag(point, items=items)
                heard = drops(records, where)
                self.assertEqual(len(heard), 1, f"{case}: {records['heard']}")
                self.assertEqual(heard[0]["types"], [items[0][0]])
                self.assertEqual((heard[0]["text"], heard[0]["files"]), (text, 0))
                if where == "zone":
                    self.assertEqual({e["type"] for e in records["heard"] if e["where"] == "window capture"},
                                     {"dragenter", "dragover", "drop"}, "the page's own capturing listeners")

    def test_drags_inside_the_page_reach_it_and_files_from_outside_are_refused_after_them(self):
        for case, start, query, text, files, carries_files in INSIDE:
            with self.subTest(case):
                page = self.open(query=query)
                records = page.mouse_drag(start, ZONE)
                heard = drops(records, "zone")
                self.assertEqual(len(heard), 1, f"{case}: the drop zone did not get the drop: {records['heard']}")
                self.assertEqual((heard[0]["text"], heard[0]["files"], "Files" in heard[0]["types"]),
                                 (text, files, carries_files), heard[0])
                self.assertEqual(records["heard"][0]["type"], "dragstart")
                self.assertIn("dragend", [e["type"] for e in records["heard"]])
                after = page.outside_drag(ZONE, files=self.dropped)
                self.assert_files_refused(page, after, ZONE, f"after {case}")

    def test_files_from_outside_are_refused_after_a_drag_the_page_cancelled(self):
        page = self.open()
        records = page.mouse_drag(REFUSED, ZONE, expect_drag=False)
        self.assertEqual([e["type"] for e in records["heard"] if e["where"] == "window capture"], ["dragstart"],
                         "the page's cancelled dragstart started a drag")
        after = page.outside_drag(ZONE, files=self.dropped)
        self.assert_files_refused(page, after, ZONE, "after a drag the page cancelled")

    def test_a_drop_event_of_the_page_s_own_making_reaches_it_with_its_file(self):
        page = self.open()
        page.evaluate("window.dropOwnFile()")
        page.settle()
        heard = drops(page.take_records(), "zone")
        self.assertEqual([(e["files"], e["types"]) for e in heard], [(1, ["Files"])])

    def test_a_page_without_the_scripts_hears_the_files_and_the_engine_opens_them(self):
        """The fixture shows the fault that the scripts keep away: without them the same drags reach
        the page, the frame included, and a file dropped where the page has no handler is opened."""
        page = self.open(scripts=[])
        self.assertEqual(len([e for e in drops(page.outside_drag(ZONE, files=self.dropped), "zone")
                              if e["files"] == 2]), 1)
        self.assertTrue(with_files(page.outside_drag(FRAME, files=self.dropped)))
        bare = page.outside_drag(BARE, files=self.dropped)
        self.assertTrue(with_files(bare))
        opened = page.file_navigations()
        self.assertTrue(opened, "the engine opened no dropped file")
        self.assertTrue(all(url.startswith("file:///") for _, url, _ in opened), opened)


if __name__ == "__main__":
    unittest.main(verbosity=2)
