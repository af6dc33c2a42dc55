"""File drops on Linux: files dragged onto the window from a file manager are taken by the shell (the
copy cursor shows, the drop is accepted, and nothing reaches the page), while other drags (text) still
reach the page. On X11 the drags are real XDND drags by a small X client of ours; on Wayland a small
Wayland client of ours drags from a window of its own with the compositor's virtual pointer."""

import os
import select
import subprocess
import time
import unittest

from e2e_support import DisplayTestCase, geometry, setting, wayland_only, x11_only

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


@x11_only("drags with the X11 probe's XDND source")
class FileDropTest(DisplayTestCase):
    pages = {"/play/": ("text/html; charset=utf-8", DROP_PAGE, [])}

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

    def line(self, timeout):
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        return self.process.stdout.readline().strip() if ready else None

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
        """Moves the pointer over the screen, row by row from the top left, until it enters the drag
        source's window; gives the pointer's place then."""
        for y in range(50, 1080, 100):
            self.display.move_pointer(-10000, -10000)
            self.display.move_pointer(50, y)
            for x in range(50, 1920, 100):
                if x > 50:
                    self.display.move_pointer(100, 0)
                line = source.line(0.2)
                if line is not None and line.startswith("entered"):
                    return x, y
        raise AssertionError("the pointer never entered the drag source's window")

    def drag(self, shell, window, mime_type, data):
        """Drags `data` from the drag source's window onto the middle of the screen, where the game
        window is; gives what the source heard."""
        source = DragSource(self.display, mime_type, data)
        self.addCleanup(source.stop)
        x, y = self.find_source(source)
        self.display.button(True)
        self.assertEqual(source.until("dragging"), ["dragging"])
        # Across to the middle of the screen, where the game window is and the source's is not.
        for _ in range(10):
            self.display.move_pointer((960 - x) / 10, (540 - y) / 10)
        entered = [args for sent, obj, name, args in shell.protocol().messages
                   if not sent and obj.startswith("wl_data_device@") and name == "enter"]
        self.assertTrue(entered and f", {window.surface}, " in entered[-1], f"the drag never entered {window}: {entered}")
        self.display.button(False)
        return source.until("finished")

    def test_dropped_files_are_taken_by_the_shell(self):
        dropped = os.path.join(self.home, "save game.dat")
        with open(dropped, "wb") as writer:
            writer.write(b"not for the page\n")
        requests = len(self.server.requests)  # what earlier tests' pages asked for is not this one's
        shell = self.start(self.server.origin + "/play/")
        window = shell.find_window()
        self.server.report("ready", timeout=30)
        said = self.drag(shell, window, "text/uri-list", "file://" + dropped.replace(" ", "%20") + "\r\n")
        self.assertIn("target text/uri-list", said, "the file list was not accepted")
        self.assertEqual([line for line in said if line.startswith("action")][-1:], ["action copy"], said)
        self.assertEqual(said[-2:], ["dropped", "finished"])
        self.assertEqual(self.seen_by_page(), {"dragenter": "0", "dragover": "0", "drop": "0", "cookie": ""})
        self.assertNotIn("dropped", [path.split("?")[0].rsplit("/", 1)[-1] for path in self.server.requests[requests:]])
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)
        self.assertEqual(shell.stderr(), b"")

    def test_a_text_drag_reaches_the_page(self):
        shell = self.start(self.server.origin + "/play/")
        window = shell.find_window()
        self.server.report("ready", timeout=30)
        said = self.drag(shell, window, "text/plain;charset=utf-8", "hello from the editor")
        self.assertEqual(said[-2:], ["dropped", "finished"])
        dropped, _ = self.server.report("dropped", timeout=10)
        self.assertEqual((dropped["files"], dropped["text"]), ("0", "hello from the editor"))
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)

    seen_by_page = FileDropTest.seen_by_page


if __name__ == "__main__":
    unittest.main()
