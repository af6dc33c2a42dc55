"""How the web view treats the pages it shows on Linux: navigation, new windows, downloads, the title,
window.close(), the initialisation scripts, the local schemes, zoom and the context menu."""

import os
import time
import unittest

from e2e_support import (DisplayTestCase, FixtureServer, MapWatch, Screenshot, colour, geometry, near,
                         wait_until)

PAGE_BACKGROUND = "#6b2a8c"


def page(body, head=""):
    return ("text/html; charset=utf-8",
            f"""<!doctype html>
<html lang="en">
  <head><meta charset="utf-8"><title>fixture</title>{head}</head>
  <body style="margin:0;background:{PAGE_BACKGROUND}">
{body}
  </body>
</html>
""".encode(), [])


REPORT = """<script>
  const report = (kind, fields) => fetch("/report/" + kind + "?" + new URLSearchParams(fields || {}));
</script>"""

# The initialisation scripts' marks, as the page sees them at its very first script: the page runtime
# marks the page as running inside the shell, the message script gives it a frozen message object.
SCRIPT_PROBE = """<script>
  fetch("/report/" + KIND + "?" + new URLSearchParams({
    runtime: typeof window.__SHELL_INTERNALS__,
    runtime_os: window.__SHELL_INTERNALS__ ? window.__SHELL_INTERNALS__.os : "",
    channel: window.ipc ? typeof window.ipc.postMessage : "undefined",
    frozen: String(Object.isFrozen(window.ipc)),
    elements: String(document.getElementsByTagName("*").length),
  }));
</script>"""


class PageTestCase(DisplayTestCase):
    """Opens one of the class's pages as the game page and ends the run as a user does."""

    def open_page(self, path, ready=None, extra_env=None):
        shell = self.start(self.server.origin + path, extra_env=extra_env)
        window = shell.find_window()
        if ready:
            self.server.report(ready, timeout=30)
        return shell, window

    def close(self, shell, window):
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)


def script_probe(kind):
    return f'<script>const KIND = "{kind}";</script>' + SCRIPT_PROBE


class NavigationTest(PageTestCase):
    pages = {
        "/play/": page(REPORT + """<a id="away" href="OTHER/landing">away</a>
<script>report("first"); setTimeout(() => document.getElementById("away").click(), 200);</script>"""),
    }

    def test_link_to_another_loopback_port_is_followed(self):
        other = FixtureServer({"/landing": page(REPORT + "<script>report('landed', {at: location.href});</script>")})
        self.addCleanup(other.stop)
        self.server.pages["/play/"] = (self.server.pages["/play/"][0],
                                       self.server.pages["/play/"][1].replace(b"OTHER", other.origin.encode()), [])
        shell, window = self.open_page("/play/")
        self.server.report("first", timeout=30)
        landed, _ = other.report("landed", timeout=30)
        self.assertEqual(landed["at"], other.origin + "/landing")
        self.close(shell, window)


# A button that calls window.open and a link with target=_blank, each clicked by a real pointer.
NEW_WINDOW_PAGE = page(REPORT + """
<button id="open" style="position:absolute;left:0;top:0;width:400px;height:200px">open</button>
<a id="blank" href="/blank-target" target="_blank"
   style="position:absolute;left:0;top:300px;width:400px;height:200px;display:block;background:#fff">blank</a>
<script>
  document.getElementById("open").addEventListener("click", () => {
    const opened = window.open("/popup", "_blank", "width=300,height=300");
    report("opened", {result: opened === null ? "null" : typeof opened});
  });
  setInterval(() => report("still", {at: location.pathname}), 300);
  report("ready");
</script>""")


class NewWindowTest(PageTestCase):
    pages = {"/play/": NEW_WINDOW_PAGE, "/popup": page("popup"), "/blank-target": page("blank")}

    def test_window_open_returns_null_and_blank_links_do_nothing(self):
        shell, window = self.open_page("/play/", ready="ready")
        x, y, _, _ = geometry(self.xvfb, window)
        watch = MapWatch(self.xvfb)
        try:
            self.xvfb.run("xdotool", "mousemove", str(x + 200), str(y + 100), "click", "1")
            opened, _ = self.server.report("opened", timeout=20)
            self.assertEqual(opened["result"], "null")
            self.xvfb.run("xdotool", "mousemove", str(x + 200), str(y + 400), "click", "1")
            time.sleep(1.5)
            still, _ = self.server.report("still", timeout=10)
        finally:
            mapped = watch.stop()
        self.assertEqual(mapped, [], "a window was shown")
        self.assertEqual(still["at"], "/play/")
        self.assertNotIn("/popup", self.server.requests)
        self.assertNotIn("/blank-target", self.server.requests)
        self.close(shell, window)


def download_page(*paths):
    links = "".join(f'<a href="{p}" download>{p}</a>' for p in paths)
    return page(REPORT + links + """<script>
  const links = Array.from(document.querySelectorAll("a"));
  links.forEach((link, i) => setTimeout(() => link.click(), 1500 + 700 * i));
  report("ready");
</script>""")


def attachment(body):
    return ("application/octet-stream", body, [("Content-Disposition", 'attachment; filename="score.txt"')])


class DownloadTest(PageTestCase):
    pages = {"/play/": download_page("/first", "/second"), "/first": attachment(b"first download\n"),
             "/second": attachment(b"second download\n")}

    def download_twice(self, folder, extra_env=None, configure=None):
        """Runs the page that downloads two files named score.txt; gives the folder's files by name."""
        if configure:
            configure()
        shell, window = self.open_page("/play/", ready="ready", extra_env=extra_env)
        # The downloads start 1.5 s after the page has loaded: the watch sees whatever they show.
        watch = MapWatch(self.xvfb)
        try:
            def both():
                if not os.path.isdir(folder):
                    return None
                files = {}
                for name in os.listdir(folder):
                    with open(os.path.join(folder, name), "rb") as reader:
                        files[name] = reader.read()
                # The engine writes into "<name>.wkdownload" and renames it once the transfer is
                # finished: a folder that still holds one is not done yet.
                if any(name.endswith(".wkdownload") for name in files):
                    return None
                done = [v for v in files.values() if v.endswith(b"download\n")]
                return files if len(done) == 2 else None

            files = wait_until(both, timeout=20, interval=0.2)
        finally:
            mapped = watch.stop()
        found = os.listdir(folder) if os.path.isdir(folder) else "no folder"
        self.assertIsNotNone(files, f"two downloads did not land in {folder}: {found}")
        self.assertEqual(mapped, [], "a dialog was shown")
        self.close(shell, window)
        self.assertEqual(shell.stderr(), b"")
        return files

    def test_downloads_land_in_the_user_dirs_download_folder_without_overwriting(self):
        folder = os.path.join(self.home, "Spiele Downloads")

        def configure():
            os.makedirs(folder)
            with open(os.path.join(folder, "score.txt"), "wb") as writer:
                writer.write(b"the player's own file\n")
            os.makedirs(os.path.join(self.home, "config"), exist_ok=True)
            with open(os.path.join(self.home, "config", "user-dirs.dirs"), "w") as writer:
                writer.write('XDG_DOWNLOAD_DIR="$HOME/Spiele Downloads"\n')
        files = self.download_twice(folder, configure=configure)
        self.assertEqual(files, {"score.txt": b"the player's own file\n", "score (1).txt": b"first download\n",
                                 "score (2).txt": b"second download\n"})

    def test_downloads_follow_xdg_download_dir_from_the_environment(self):
        folder = os.path.join(self.home, "from-environment")
        files = self.download_twice(folder, extra_env={"XDG_DOWNLOAD_DIR": folder})
        self.assertEqual(files, {"score.txt": b"first download\n", "score (1).txt": b"second download\n"})

    def test_downloads_go_to_home_downloads_when_nothing_names_a_folder(self):
        folder = os.path.join(self.home, "Downloads")
        files = self.download_twice(folder)
        self.assertEqual(files, {"score.txt": b"first download\n", "score (1).txt": b"second download\n"})


class TitleAndCloseTest(PageTestCase):
    pages = {
        "/title": page(REPORT + """<script>
  document.title = "Not the shell";
  setTimeout(() => report("titled", {title: document.title}), 300);
</script>"""),
        # Closes itself once the test has seen it painted and serves /go.
        "/close": page(REPORT + """<script>
  report("ready");
  const poll = setInterval(() => fetch("/go").then((r) => {
    if (r.ok) { clearInterval(poll); window.close(); }
  }), 200);
</script>"""),
    }

    def test_page_title_does_not_reach_the_window(self):
        shell, window = self.open_page("/title")
        titled, _ = self.server.report("titled", timeout=30)
        self.assertEqual(titled["title"], "Not the shell")
        time.sleep(0.5)
        for prop in ("WM_NAME", "_NET_WM_NAME"):
            self.assertEqual(self.xvfb.run("xprop", "-id", str(window), "-notype", prop).strip(), f'{prop} = "Talvenor"')
        self.close(shell, window)

    def test_window_close_removes_the_web_view_and_keeps_the_window(self):
        shell, window = self.open_page("/close")
        self.server.report("ready", timeout=30)
        x, y, width, height = geometry(self.xvfb, window)
        centre = (x + width // 2, y + height // 2)
        shown = wait_until(lambda: near(colour(PAGE_BACKGROUND))(
            Screenshot(self.xvfb, self.artifact("before-close.png")).pixel(*centre)), timeout=15, interval=0.2)
        self.assertTrue(shown, "the page never showed")
        self.server.pages["/go"] = ("text/plain", b"go", [])
        gone = wait_until(lambda: not near(colour(PAGE_BACKGROUND))(
            Screenshot(self.xvfb, self.artifact("after-close.png")).pixel(*centre)), timeout=15, interval=0.2)
        self.assertTrue(gone, "the page still fills the window after window.close()")
        time.sleep(0.5)
        self.assertIsNone(shell.process.poll(), "the program ended")
        self.assertEqual(geometry(self.xvfb, window)[2:], (width, height))
        self.assertEqual(shell.find_window(), window)
        self.close(shell, window)
        self.assertEqual(shell.stderr(), b"")


class InitialisationScriptTest(PageTestCase):
    pages = {"/play/": page('<iframe src="FRAME/frame" style="width:300px;height:200px"></iframe>',
                            head=script_probe("top"))}

    def test_scripts_run_in_the_top_document_and_a_frame_before_the_page(self):
        other = FixtureServer({"/frame": page("frame", head=script_probe("frame"))})
        self.addCleanup(other.stop)
        content_type, body, _ = self.server.pages["/play/"]
        self.server.pages["/play/"] = (content_type, body.replace(b"FRAME", other.origin.encode()), [])
        shell, window = self.open_page("/play/")
        top, _ = self.server.report("top", timeout=30)
        frame, _ = other.report("frame", timeout=30)
        for where, seen in (("top", top), ("frame", frame)):
            with self.subTest(where):
                self.assertEqual(seen["runtime"], "object")
                self.assertEqual(seen["runtime_os"], "linux")
                self.assertEqual(seen["channel"], "function")
                self.assertEqual(seen["frozen"], "true")
                # Run before the page's own first script: the document holds no more than its head so far.
                self.assertLessEqual(int(seen["elements"]), 6)
        self.close(shell, window)


class LocalSchemeTest(PageTestCase):
    pages = {"/play/": page(REPORT + """<script>
  const probe = (address) => fetch(address, {mode: "no-cors"}).then((r) => "answered " + r.type,
                                                                   (e) => "failed");
  Promise.all([probe("ipc://localhost/probe"), probe("asset://localhost/"), probe("unregistered://localhost/")])
    .then(([ipc, asset, other]) => report("schemes", {ipc, asset, other}));
</script>""")}

    def test_ipc_and_asset_schemes_are_registered(self):
        shell, window = self.open_page("/play/")
        schemes, _ = self.server.report("schemes", timeout=30)
        self.assertEqual(schemes["ipc"], "answered opaque")
        self.assertEqual(schemes["asset"], "answered opaque")
        self.assertEqual(schemes["other"], "failed")  # what an unknown scheme gives
        self.close(shell, window)


ZOOM_PAGE = page(REPORT + """<script>
  const state = () => ({width: innerWidth, ratio: devicePixelRatio, scale: visualViewport.scale,
                        wheels: WHEELS, keys: KEYS});
  let WHEELS = 0, KEYS = 0;
  addEventListener("wheel", () => { WHEELS += 1; }, {passive: true});
  addEventListener("keydown", () => { KEYS += 1; });
  addEventListener("contextmenu", () => report("contextmenu"));
  report("ready", state());
  addEventListener("message", () => {});
  setInterval(() => report("state", state()), 250);
</script>""")


class InputTest(PageTestCase):
    pages = {"/play/": ZOOM_PAGE}

    def state_after_input(self):
        """The page's state once it has seen both the keys and the wheel (or after 15 s), a moment later."""
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            state, _ = self.server.report("state", timeout=5)
            if int(state["keys"]) > 0 and int(state["wheels"]) > 0:
                break
        time.sleep(0.5)
        while not self.server.reports.empty():
            self.server.reports.get_nowait()
        state, _ = self.server.report("state", timeout=5)
        return state

    def test_no_zoom_by_keyboard_or_wheel(self):
        shell, window = self.open_page("/play/")
        ready, _ = self.server.report("ready", timeout=30)
        x, y, _, _ = geometry(self.xvfb, window)
        self.xvfb.run("xdotool", "mousemove", str(x + 300), str(y + 300))
        self.xvfb.run("xdotool", "windowfocus", "--sync", str(window))
        for keys in ("ctrl+plus", "ctrl+equal", "ctrl+KP_Add", "ctrl+minus", "ctrl+plus", "ctrl+plus"):
            self.xvfb.run("xdotool", "key", "--window", str(window), keys)
        self.xvfb.run("xdotool", "keydown", "ctrl", "click", "--repeat", "5", "4", "keyup", "ctrl")
        state = self.state_after_input()
        self.assertGreater(int(state["keys"]), 0, "the key presses never reached the page")
        self.assertGreater(int(state["wheels"]), 0, "the wheel never reached the page")
        self.assertEqual((state["width"], state["ratio"], state["scale"]), (ready["width"], "1", "1"))
        self.close(shell, window)

    def test_right_click_opens_the_default_context_menu(self):
        shell, window = self.open_page("/play/", ready="ready")
        x, y, _, _ = geometry(self.xvfb, window)
        watch = MapWatch(self.xvfb)
        try:
            self.xvfb.run("xdotool", "mousemove", str(x + 300), str(y + 300), "click", "3")
            self.server.report("contextmenu", timeout=10)
            time.sleep(1.0)
        finally:
            mapped = watch.stop()
        self.assertTrue(mapped, "no menu was shown")
        self.xvfb.run("xdotool", "key", "Escape")
        time.sleep(0.5)
        self.close(shell, window)


if __name__ == "__main__":
    unittest.main()
