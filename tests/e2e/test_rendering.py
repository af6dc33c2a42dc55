"""How pages are drawn and shown on a machine without a GPU: with the engine's CPU path, not an
emulated GPU, and still with WebGL for the pages that use it; and, without a desktop session, without
the accessibility work that no assistive technology could use."""

import glob
import os
import shutil
import unittest

from e2e_support import (DisplayTestCase, Screenshot, all_processes, colour, environment, geometry, near,
                         process_tree, wait_until)

CANVAS_COLOUR = "#3060c0"
WEBGL_COLOUR = "#c03060"

# A 2D canvas game filling the window, drawing every frame.
CANVAS_PAGE = f"""<!doctype html>
<html><head><meta charset="utf-8"><title>canvas</title>
<style>html,body{{margin:0;height:100%;overflow:hidden}}canvas{{display:block}}</style></head>
<body><canvas id="c"></canvas><script>
  const canvas = document.getElementById("c"), g = canvas.getContext("2d");
  canvas.width = innerWidth; canvas.height = innerHeight;
  let frames = 0;
  (function frame() {{
    g.fillStyle = "{CANVAS_COLOUR}"; g.fillRect(0, 0, canvas.width, canvas.height);
    g.fillStyle = "#ffffff"; g.fillRect(frames % 200, 10, 20, 20);
    if (++frames === 30) fetch("/report/drawn?frames=" + frames);
    requestAnimationFrame(frame);
  }})();
</script></body></html>
""".encode()

# A WebGL canvas filling the window, cleared to one colour.
WEBGL_PAGE = f"""<!doctype html>
<html><head><meta charset="utf-8"><title>webgl</title>
<style>html,body{{margin:0;height:100%;overflow:hidden}}canvas{{display:block}}</style></head>
<body><canvas id="c"></canvas><script>
  const canvas = document.getElementById("c");
  canvas.width = innerWidth; canvas.height = innerHeight;
  const gl = canvas.getContext("webgl");
  if (gl) {{
    const [r, g, b] = [{", ".join(str(int(WEBGL_COLOUR[i:i + 2], 16) / 255) for i in (1, 3, 5))}];
    gl.clearColor(r, g, b, 1); gl.clear(gl.COLOR_BUFFER_BIT);
  }}
  fetch("/report/webgl?available=" + Boolean(gl));
</script></body></html>
""".encode()


def gpu_present():
    return bool(glob.glob("/dev/dri/renderD*") or glob.glob("/dev/dri/card*") or os.path.exists("/dev/nvidiactl"))


def thread_names(pid):
    names = []
    for comm in glob.glob(f"/proc/{pid}/task/*/comm"):
        try:
            with open(comm) as f:
                names.append(f.read().strip())
        except OSError:
            pass
    return names


class RenderingWithoutAGpuTest(DisplayTestCase):
    pages = {
        "/canvas/": ("text/html; charset=utf-8", CANVAS_PAGE, []),
        "/webgl/": ("text/html; charset=utf-8", WEBGL_PAGE, []),
    }

    def setUp(self):
        super().setUp()
        if gpu_present():
            self.skipTest("this machine has a GPU: the web view keeps the engine's GPU rendering there")

    def window_filled_with(self, shell, window, expected, name):
        x, y, width, height = geometry(self.xvfb, window)

        def filled():
            shot = Screenshot(self.xvfb, self.artifact(name))
            inside = [(x + 40, y + height // 2), (x + width - 3, y + 60), (x + 2, y + height - 3),
                      (x + width - 3, y + height - 3)]
            return shot if all(near(colour(expected))(shot.pixel(*p)) for p in inside) else None

        return wait_until(filled, timeout=15, interval=0.3)

    def test_a_canvas_page_is_drawn_without_an_emulated_gpu(self):
        shell = self.start(self.server.origin + "/canvas/")
        window = shell.find_window()
        self.server.report("drawn", timeout=30)
        self.assertIsNotNone(self.window_filled_with(shell, window, CANVAS_COLOUR, "canvas-without-gpu.png"),
                             "the canvas never filled the window")
        tree = process_tree(shell.process.pid)
        self.assertIn("WebKitWebProces", tree.values(), f"no web process among {tree}")
        # Mesa's software rasteriser runs a pool of threads named after it in a process that draws with
        # it: neither the web process that draws the page nor the program that shows it needs one.
        emulating = {f"{pid} {name}": sum(t.startswith("llvmpipe") for t in thread_names(pid))
                     for pid, name in tree.items()}
        self.assertEqual({k: n for k, n in emulating.items() if n}, {},
                         "processes drawing or showing the page through an emulated GPU")
        # Nor does the program load a GL driver only to learn that there is no GPU.
        with open(f"/proc/{shell.process.pid}/maps") as maps:
            drivers = sorted({line.split()[-1] for line in maps
                              if "/dri/" in line or "libLLVM" in line or "libEGL_mesa" in line})
        self.assertEqual(drivers, [], "GL drivers loaded by the program itself")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)
        self.assertEqual(shell.stderr(), b"")

    def test_webgl_stays_available_and_is_shown(self):
        shell = self.start(self.server.origin + "/webgl/")
        window = shell.find_window()
        report, _ = self.server.report("webgl", timeout=30)
        self.assertEqual(report["available"], "true")
        self.assertIsNotNone(self.window_filled_with(shell, window, WEBGL_COLOUR, "webgl-without-gpu.png"),
                             "the WebGL canvas never filled the window")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)


class PageWorkWithoutADesktopSessionTest(DisplayTestCase):
    """These starts have no session bus, as on a machine without a desktop session: the program runs a
    bus of its own, which no screen reader can reach, so it starts no accessibility bus on it."""

    pages = {"/canvas/": ("text/html; charset=utf-8", CANVAS_PAGE, [])}

    def test_no_accessibility_bus_is_started_for_a_bus_of_the_programs_own(self):
        if shutil.which("dbus-launch"):
            self.skipTest("dbus-launch is installed: D-Bus clients start the session bus themselves here")
        shell = self.start(self.server.origin + "/canvas/")
        window = shell.find_window()
        # The engine asks for the accessibility bus while it starts the web process, before the page.
        self.server.report("drawn", timeout=30)
        tree = process_tree(shell.process.pid)
        web = [pid for pid, name in tree.items() if name == "WebKitWebProces"]
        self.assertEqual(len(web), 1, f"the program's tree: {tree}")
        address = environment(web[0]).get("DBUS_SESSION_BUS_ADDRESS", "")
        self.assertTrue(address and "dbus-daemon" in tree.values(), f"no bus of the program's own: {tree}")
        # A service that a bus starts leaves its tree (it is started as a daemon) but carries the
        # address of the bus that started it.
        started = {f"{pid} {name}" for pid, name in all_processes().items()
                   if environment(pid).get("DBUS_STARTER_ADDRESS") == address}
        self.assertEqual(started, set(), "services started on the program's own bus")
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)
        self.assertEqual(shell.stderr(), b"")

if __name__ == "__main__":
    unittest.main()
