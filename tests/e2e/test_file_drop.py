"""File drops on Linux: files dragged onto the window from a file manager are taken by the shell (the
copy cursor shows, the drop is accepted, and nothing reaches the page), while other drags (text) still
reach the page, and so do the page's own drags, with the page runtime's drop guard in every document.
On X11 the drags from outside are real XDND drags by a small X client of ours and the page's own are
the mouse's (XTEST); on Wayland a small Wayland client of ours drags from a window of its own with the
compositor's virtual pointer."""

import os
import queue
import subprocess
import threading
import time
import unittest

from e2e_support import SCREEN, DisplayTestCase, geometry, setting, wayland_only, x11_only

DROP_PAGE = b"""<!doctype html>
<html lang="en">
  <head><meta charset="utf-8"><title>fixture</title></head>
  <body style="margin:0;width:100vw;height:100vh">
    <script>
      const report = (kind, fields) => fetch("/report/" + kind + "?" + new URLSearchParams(fields || {}));
      const seen = {dragenter: 0, dragover: 0, drop: 0};
      for (const kind of Object.keys(seen)) {
        addEventListener(kind, (event) => {
          seen[kind] += 1;
          event.preventDefault();  // a drop zone: the page would take whatever is dropped
          if (kind === "drop") {
            report("dropped", {files: event.dataTransfer.files.length, text: event.dataTransfer.getData("text/plain")});
          }
        });
      }
      setInterval(() => report("seen", seen), 250);
      report("ready");
    </script>
  </body>
</html>
"""


# Drags inside the page: an element carrying a text and an image (whose drag carries its file too),
# each dragged with the mouse onto the drop zone on the right.
INSIDE_PAGE = b"""<!doctype html>
<html lang="en">
  <head><meta charset="utf-8"><title>fixture</title></head>
  <body style="margin:0;width:100vw;height:100vh">
    <div id="item" draggable="true" style="position:absolute;left:40px;top:40px;width:120px;height:60px;background:#c33"></div>
    <img id="picture" draggable="true" alt="" style="position:absolute;left:40px;top:160px;width:120px;height:120px"
         src="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==">
    <div id="zone" style="position:absolute;left:400px;top:40px;width:400px;height:400px;background:#cde"></div>
    <script>
      const report = (kind, fields) => fetch("/report/" + kind + "?" + new URLSearchParams(fields || {}));
      document.getElementById("item").addEventListener("dragstart", (event) => {
        event.dataTransfer.setData("text/plain", "an inventory item");
      });
      const zone = document.getElementById("zone");
      zone.addEventListener("dragenter", (event) => event.preventDefault());
      zone.addEventListener("dragover", (event) => event.preventDefault());
      zone.addEventListener("drop", (event) => {
        event.preventDefault();
        report("taken", {types: Array.from(event.dataTransfer.types).join(","),
                         text: event.dataTransfer.getData("text/plain")});
      });
      report("ready");
    </script>
  </body>
</html>
"""


@x11_only("drags with the X11 probe's XDND source")
class FileDropTest(DisplayTestCase):
    pages = {"/play/": ("text/html; charset=utf-8", DROP_PAGE, []),
             "/inside/": ("text/html; charset=utf-8", INSIDE_PAGE, [])}

    def drag(self, window, kind, data, *leave):
        """Drags `data` onto the window's middle; gives the statuses and the end the window answered."""
        _, _, width, height = geometry(self.xvfb, window)
        lines = self.xvfb.run(setting("TALVENOR_X11_PROBE"), "drag", str(window), str(width // 2), str(height // 2),
                              kind, data, *leave).splitlines()
        return [line for line in lines if line.startswith("status")], lines[-1]

    def seen_by_page(self):
        time.sleep(1.0)
        while not self.server.reports.empty():
            self.server.reports.get_nowait()
        seen, _ = self.server.report("seen", timeout=5)
        return seen

    def test_dropped_files_are_taken_by_the_shell(self):
        dropped = os.path.join(self.home, "save game.dat")
        with open(dropped, "wb") as writer:
            writer.write(b"not for the page\n")
        shell = self.start(self.server.origin + "/play/")
        window = shell.find_window()
        self.server.report("ready", timeout=30)
        uri = "file://" + dropped.replace(" ", "%20")
        statuses, end = self.drag(window, "files", uri + "\r\n")
        # The first position waits for the file list; from then on the copy cursor shows.
        self.assertEqual(statuses[-2:], ["status accept=1 action=XdndActionCopy"] * 2)
        self.assertEqual(end, "finished accept=1 action=XdndActionCopy")
        self.assertEqual(self.seen_by_page(), {"dragenter": "0", "dragover": "0", "drop": "0", "cookie": ""})
        self.assertNotIn("dropped", [path.split("?")[0].rsplit("/", 1)[-1] for path in self.server.requests])
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)
        self.assertEqual(shell.stderr(), b"")

    def test_other_drags_reach_the_page(self):
        shell = self.start(self.server.origin + "/play/")
        window = shell.find_window()
        self.server.report("ready", timeout=30)
        # A file drag that leaves again first: it ends there and decides nothing for the next drags.
        statuses, end = self.drag(window, "files", "file:///etc/hostname\r\n", "leave")
        self.assertEqual((statuses[-1], end), ("status accept=1 action=XdndActionCopy", "left"))
        for kind, data in (("text", "hello from the editor"), ("files", "https://example.com/a-link\r\n")):
            with self.subTest(kind=kind, data=data):
                statuses, end = self.drag(window, kind, data)
                self.assertIn("status accept=1", statuses[-1])
                self.assertIn("finished accept=1", end)
                dropped, _ = self.server.report("dropped", timeout=10)
                self.assertEqual(dropped["files"], "0")
                self.assertEqual(dropped["text"], data.strip() if kind == "text" else dropped["text"])
        seen = self.seen_by_page()
        self.assertEqual((seen["dragenter"], seen["drop"]), ("2", "2"))  # not the file drag that left
        self.assertGreater(int(seen["dragover"]), 0)
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)

    def test_drags_inside_the_page_reach_it(self):
        shell = self.start(self.server.origin + "/inside/")
        window = shell.find_window()
        self.server.report("ready", timeout=30)
        x, y, _, _ = geometry(self.xvfb, window)
        # (case, where the press starts, a type the drop carries, its text)
        cases = (("an element", (100, 70), "text/plain", "an inventory item"),
                 ("an image", (100, 220), "text/uri-list", "data:image/png;base64,"))
        for case, (start_x, start_y), kind, text in cases:
            with self.subTest(case):
                steps = ["mousemove", str(x + start_x), str(y + start_y), "mousedown", "1"]
                for i in range(1, 11):
                    steps += ["sleep", "0.05", "mousemove", str(x + start_x + i * 50), str(y + start_y + i * 10)]
                steps += ["sleep", "0.2", "mouseup", "1"]
                self.xvfb.run("xdotool", *steps)
                taken, _ = self.server.report("taken", timeout=15)
                self.assertIn(kind, taken["types"].split(","), taken)
                self.assertTrue(taken["text"].startswith(text), taken)
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)


class DragSource:
    """Our Wayland client's window, from which a file list is dragged; it reports what the compositor
    tells the drag's source (see wayland_drag.cpp)."""

    def __init__(self, mutter, mime_type, data):
        self.process = subprocess.Popen([setting("TALVENOR_WAYLAND_DRAG"), mime_type, data],
                                        env={"PATH": os.environ["PATH"], "WAYLAND_DISPLAY": mutter.socket},
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            self.process.kill()
            raise AssertionError("the drag source did not show its window")
        # Read as they come, so that a wait for the next line never misses one read along with another.
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.strip())

    def line(self, timeout):
        """Its next line, or None when it says nothing within `timeout` seconds."""
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            return None

    def until(self, last, timeout=15):
        """Its lines up to `last` (or "cancelled")."""
        lines = []
        deadline = time.monotonic() + timeout
        while not lines or lines[-1] not in (last, "cancelled"):
            line = self.line(max(0.0, deadline - time.monotonic()))
            if line is None:
                raise AssertionError(f"the drag source said {lines}, and no {last!r} within {timeout} s")
            lines.append(line)
        return lines

    def stop(self):
        self.process.communicate(input="", timeout=10)


@wayland_only("drags with a Wayland client's data source and the compositor's virtual pointer")
class WaylandFileDropTest(DisplayTestCase):
    pages = {"/play/": ("text/html; charset=utf-8", DROP_PAGE, [])}

    def find_source(self, source):
        """Moves the pointer over the screen, row by row from the top left, until it is in the drag
        source's window, then to that window's middle; gives the pointer's place then."""
        def settled():
            """The source's last word on the pointer once the pointer has stopped: (x, y) in its
            window, or None when it is not there."""
            place = None
            while (line := source.line(0.5)) is not None:
                place = tuple(int(n) for n in line.split()[1:]) if line.startswith("at ") else None
            return place

        for y in range(50, 1080, 100):
            self.display.move_pointer(-10000, -10000)  # to the top left corner, (0, 0)
            x = 50
            self.display.move_pointer(x, y)
            while x < SCREEN[0]:
                if source.line(0.1) is not None:
                    place = settled()
                    if place is not None:
                        self.display.move_pointer(100 - place[0], 100 - place[1])
                        return x + 100 - place[0], y + 100 - place[1]
                self.display.move_pointer(100, 0)
                x += 100
        raise AssertionError("the pointer never entered the drag source's window")

    def open_game_beside(self, mime_type, data):
        """The drag source's window, then the game's: shown in this order, the compositor stacks the
        game's window above the source's without covering it (the source is small, at the top left)."""
        source = DragSource(self.display, mime_type, data)
        self.addCleanup(source.stop)
        shell = self.start(self.server.origin + "/play/")
        window = shell.find_window()
        self.server.report("ready", timeout=30)
        return source, shell, window

    def drag(self, source, shell, window):
        """Drags from the drag source's window onto the middle of the screen, where the game window is;
        gives what the source heard."""
        x, y = self.find_source(source)
        self.display.button(True)
        self.assertEqual(source.until("dragging")[-1], "dragging")
        # Across to the middle of the screen, where the game window is and the source's is not.
        for _ in range(10):
            self.display.move_pointer((SCREEN[0] / 2 - x) / 10, (SCREEN[1] / 2 - y) / 10)
        entered = [args for sent, obj, name, args in shell.protocol().messages
                   if not sent and obj.startswith("wl_data_device@") and name == "enter"]
        self.assertTrue(entered and f", {window.surface}, " in entered[-1], f"the drag never entered {window}: {entered}")
        self.display.button(False)
        return [line for line in source.until("finished") if not line.startswith("at ") and line != "left"]

    def test_dropped_files_are_taken_by_the_shell(self):
        dropped = os.path.join(self.home, "save game.dat")
        with open(dropped, "wb") as writer:
            writer.write(b"not for the page\n")
        requests = len(self.server.requests)  # what earlier tests' pages asked for is not this one's
        source, shell, window = self.open_game_beside("text/uri-list", "file://" + dropped.replace(" ", "%20") + "\r\n")
        said = self.drag(source, shell, window)
        self.assertIn("target text/uri-list", said, "the file list was not accepted")
        self.assertEqual([line for line in said if line.startswith("action")][-1:], ["action copy"], said)
        self.assertEqual(said[-2:], ["dropped", "finished"])
        self.assertEqual(self.seen_by_page(), {"dragenter": "0", "dragover": "0", "drop": "0", "cookie": ""})
        self.assertNotIn("dropped", [path.split("?")[0].rsplit("/", 1)[-1] for path in self.server.requests[requests:]])
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)
        self.assertEqual(shell.stderr(), b"")

    def test_a_text_drag_reaches_the_page(self):
        source, shell, window = self.open_game_beside("text/plain;charset=utf-8", "hello from the editor")
        said = self.drag(source, shell, window)
        self.assertEqual(said[-2:], ["dropped", "finished"])
        dropped, _ = self.server.report("dropped", timeout=10)
        self.assertEqual((dropped["files"], dropped["text"]), ("0", "hello from the editor"))
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)

    seen_by_page = FileDropTest.seen_by_page


if __name__ == "__main__":
    unittest.main()
