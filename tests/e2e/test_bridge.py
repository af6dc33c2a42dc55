"""The page-to-shell bridge on Linux: every request of the game page and of a page served from the
embedded assets is refused with the exact texts, forged requests get no answer, drag regions do nothing,
and a flood of requests is answered in full while the shell stays responsive."""

import queue
import time
import unittest

from e2e_support import DisplayTestCase, FixtureServer, Screenshot, geometry, setting, wait_until

REFUSED_TITLE = "Command plugin:window|set_title not allowed by ACL"
REFUSED_LISTEN = "Command plugin:event|listen not allowed by ACL"

# What every fixture page starts with: a report to the fixture server, and a promise's outcome as fields.
PROBE = """
      const report = (kind, fields) =>
        fetch("/report/" + kind + "?" + new URLSearchParams(Object.assign({ origin: location.origin }, fields)));
      const outcome = (promise) =>
        promise.then((value) => ({ outcome: "resolved", value: JSON.stringify(value) }),
                     (error) => ({ outcome: "rejected", error: String(error) }));
      const shell = window.__SHELL_INTERNALS__;
"""


def page(script, body=""):
    return ("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>fixture</title></head>"
            "<body style=\"margin:0;background:#203040\">" + body + "<script>" + PROBE + script +
            "</script></body></html>").encode()


GAME_PAGE = page("""
      (async () => {
        await report("runtime", { present: String(Boolean(shell)), os: shell ? shell.os : "" });
        await report("title", await outcome(shell.invoke("plugin:window|set_title", { title: "Retitled" })));
        await report("listen", await outcome(shell.event.listen("tick", () => report("event", {}))));
        await report("unprefixed", await outcome(shell.invoke("greet", {})));
        await report("unknown_group", await outcome(shell.invoke("plugin:nosuch|thing")));
        await report("empty_name", await outcome(shell.invoke("")));
      })().catch((error) => report("failure", { error: String(error) }));
""")

# Requests that carry a token of the page's own making, over both transports, then a request through
# the runtime as a sign of life.
FORGED_PAGE = page("""
      const forged = "0123456789abcdef".repeat(4);
      (async () => {
        let seen;
        try {
          const response = await fetch("ipc://localhost/plugin%3Awindow%7Cset_title", {
            method: "POST", body: "{}", headers: { "Content-Type": "application/json", "Bridge-Token": forged } });
          seen = { outcome: "answered", status: String(response.status), body: await response.text() };
        } catch (error) {
          seen = { outcome: "no answer", error: String(error) };
        }
        await report("forged_fetch", seen);
        window.ipc.postMessage(forged + "\\n77\\nplugin%3Awindow%7Cset_title\\n{}");
        window.ipc.postMessage("plugin:window|set_title");
        await report("genuine", await outcome(shell.invoke("plugin:window|set_title", { title: "Retitled" })));
      })().catch((error) => report("failure", { error: String(error) }));
""")

# A drag region across the top of the page; every press is reported with its click count and whether
# the runtime took it as a drag region's (it then prevents the press's default action). That it turns
# them into the window group's requests is checked in the runtime's unit tests and under Wine: the
# engine keeps no resource timing of custom schemes to show it here.
DRAG_PAGE = page("""
      window.addEventListener("mousedown", (event) => report("press", {
        detail: String(event.detail), taken: String(event.defaultPrevented) }));
      report("ready", {});
""", body="<div id=\"bar\" data-shell-drag-region style=\"position:fixed;left:0;top:0;width:100%;height:240px;"
          "background:#884422\"></div>")

FLOOD = 10000
FLOOD_PAGE = page(f"""
      const started = performance.now();
      const requests = [];
      for (let i = 0; i < {FLOOD}; ++i) requests.push(shell.invoke("plugin:window|set_title", {{ title: "t" + i }}));
      Promise.allSettled(requests).then(async (results) => {{
        const refusals = results.filter((r) => r.status === "rejected" && r.reason === "{REFUSED_TITLE}").length;
        await report("flood", {{ refusals: String(refusals), others: String(results.length - refusals),
                                 ms: String(Math.round(performance.now() - started)) }});
        const after = performance.now();
        const last = await outcome(shell.invoke("plugin:event|listen", {{}}));
        await report("after", Object.assign(last, {{ ms: String(Math.round(performance.now() - after)) }}));
      }});
""")


def window_title(xvfb, window):
    return xvfb.run("xprop", "-id", str(window), "-notype", "WM_NAME").strip()


def assert_refused_then_close(test, shell, window, expected):
    """Each report kind ended in a rejected promise with its text; the title stayed; closing exits 0."""
    for kind, text in expected.items():
        fields, _ = test.server.report(kind, timeout=30)
        test.assertEqual((fields["outcome"], fields["error"]), ("rejected", text), kind)
    test.assertEqual(window_title(test.xvfb, window), 'WM_NAME = "Talvenor"')
    shell.close_window(window)
    test.assertEqual(shell.wait(timeout=20), 0)


class GamePageTest(DisplayTestCase):
    pages = {
        "/play/": ("text/html; charset=utf-8", GAME_PAGE, []),
        "/forged/": ("text/html; charset=utf-8", FORGED_PAGE, []),
    }

    def test_the_game_page_is_refused_everything_and_the_title_stays(self):
        shell = self.start(self.server.origin + "/play/")
        window = shell.find_window()
        runtime, _ = self.server.report("runtime", timeout=30)
        self.assertEqual((runtime["present"], runtime["os"]), ("true", "linux"))
        expected = {
            "title": REFUSED_TITLE,
            "listen": REFUSED_LISTEN,
            # The game page is remote: even a name without the prefix is checked, and refused.
            "unprefixed": "Command greet not allowed by ACL",
            "unknown_group": "Command plugin:nosuch|thing not allowed by ACL",
            # An empty name is a name like any other (two spaces in the text).
            "empty_name": "Command  not allowed by ACL",
        }
        assert_refused_then_close(self, shell, window, expected)
        self.assertEqual(shell.stderr(), b"")

    def test_a_forged_token_gets_no_answer(self):
        shell = self.start(self.server.origin + "/forged/")
        window = shell.find_window()
        forged, _ = self.server.report("forged_fetch", timeout=30)
        self.assertEqual(forged["outcome"], "no answer", forged)
        # The runtime's own request after the forged ones is answered: the bridge was listening.
        genuine, _ = self.server.report("genuine", timeout=30)
        self.assertEqual((genuine["outcome"], genuine["error"]), ("rejected", REFUSED_TITLE))
        time.sleep(1)
        self.assertEqual([p for p in self.server.requests if not p.startswith("/report/")], ["/forged/"])
        self.assertEqual(window_title(self.xvfb, window), 'WM_NAME = "Talvenor"')
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)
        self.assertEqual(shell.stderr(), b"")


class StartPageTest(DisplayTestCase):
    """The same requests from a start page served by the asset scheme (a build of the program whose
    front-end folder holds tests/e2e/bridge_start_page): local content gains nothing."""

    def test_the_local_start_page_is_refused_the_same(self):
        program = setting("TALVENOR_E2E_BRIDGE_PROGRAM")
        shell = self.start("asset://localhost/?report=" + self.server.origin, program=program)
        window = shell.find_window()
        runtime, _ = self.server.report("runtime", timeout=30)
        self.assertEqual((runtime["present"], runtime["origin"]), ("true", "asset://localhost"))
        expected = {
            "title": REFUSED_TITLE,
            "listen": REFUSED_LISTEN,
            # Local and without the prefix: past the check, to the application, which has no commands.
            "unprefixed": "Command greet not found",
            "unknown_group": "Command plugin:nosuch|thing not allowed by ACL",
            "empty_name": "Command  not found",
        }
        assert_refused_then_close(self, shell, window, expected)

    def test_the_start_page_under_a_lookalike_of_the_local_origin_is_remote(self):
        # The asset scheme answers every host and port with the start page, but only asset://localhost
        # is the local origin: under any other the page is as remote as the game page.
        program = setting("TALVENOR_E2E_BRIDGE_PROGRAM")
        for origin in ("asset://evil", "asset://localhost:8080"):
            with self.subTest(origin=origin):
                shell = self.start(origin + "/?report=" + self.server.origin, program=program)
                try:
                    window = shell.find_window()
                    runtime, _ = self.server.report("runtime", timeout=30)
                    self.assertEqual((runtime["present"], runtime["origin"]), ("true", origin))
                    expected = {
                        "title": REFUSED_TITLE,
                        "listen": REFUSED_LISTEN,
                        "unprefixed": "Command greet not allowed by ACL",
                        "unknown_group": "Command plugin:nosuch|thing not allowed by ACL",
                    }
                    assert_refused_then_close(self, shell, window, expected)
                finally:
                    shell.stop()  # so that the next start is a first instance even after a failure


class DragRegionTest(DisplayTestCase):
    pages = {"/drag/": ("text/html; charset=utf-8", DRAG_PAGE, [])}

    def test_press_and_double_press_leave_the_window_where_and_as_it_was(self):
        shell = self.start(self.server.origin + "/drag/")
        window = shell.find_window()
        self.server.report("ready", timeout=30)
        before = geometry(self.xvfb, window)
        x, y = before[0] + 400, before[1] + 100
        # Below the region first: a press the runtime leaves alone.
        self.xvfb.run("xdotool", "mousemove", str(x), str(y + 300), "click", "1")
        below, _ = self.server.report("press", timeout=10)
        self.assertEqual((below["detail"], below["taken"]), ("1", "false"))
        time.sleep(1)
        self.xvfb.run("xdotool", "mousemove", str(x), str(y), "click", "1")
        first, _ = self.server.report("press", timeout=10)
        self.assertEqual((first["detail"], first["taken"]), ("1", "true"))
        # Apart by more than the double-click time, so that each press starts a count of its own.
        time.sleep(1)
        # Held and moved as a drag would be: the window does not follow.
        self.xvfb.run("xdotool", "mousemove", str(x), str(y), "mousedown", "1", "mousemove", str(x + 150),
                      str(y + 120), "mouseup", "1")
        time.sleep(1)
        self.xvfb.run("xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1")
        presses = [self.server.report("press", timeout=10)[0] for _ in range(3)]
        self.assertEqual([(p["detail"], p["taken"]) for p in presses], [("1", "true"), ("1", "true"), ("2", "true")])
        time.sleep(1)
        self.assertEqual(geometry(self.xvfb, window), before)
        state = self.xvfb.run("xprop", "-id", str(window), "_NET_WM_STATE", check=False)
        self.assertNotIn("MAXIMIZED", state)
        Screenshot(self.xvfb, self.artifact("drag-region.png"))
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)


class FloodTest(DisplayTestCase):
    pages = {"/flood/": ("text/html; charset=utf-8", FLOOD_PAGE, [])}

    def test_ten_thousand_requests_get_ten_thousand_refusals(self):
        shell = self.start(self.server.origin + "/flood/")
        window = shell.find_window()
        flood, _ = self.server.report("flood", timeout=180)
        self.assertEqual((flood["refusals"], flood["others"]), (str(FLOOD), "0"), flood)
        after, _ = self.server.report("after", timeout=30)
        self.assertEqual((after["outcome"], after["error"]), ("rejected", REFUSED_LISTEN))
        self.assertLess(int(after["ms"]), 5000, after)
        # The window still answers its close request at once.
        started = time.monotonic()
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)
        print(f"flood: {FLOOD} refusals in {flood['ms']} ms; next request {after['ms']} ms; "
              f"closed in {time.monotonic() - started:.2f} s")


# A frame of another origin (a second server) asks the shell and reports to the game page's server. With
# `connect-src` naming only that server, the frame's requests cannot use the ipc scheme and go over the
# message channel.
FRAME_SCRIPT = """
      const report = (kind, fields) =>
        fetch("@REPORT@/report/" + kind + "?" + new URLSearchParams(Object.assign({ origin: location.origin }, fields)));
      const outcome = (promise) =>
        promise.then((value) => ({ outcome: "resolved", value: JSON.stringify(value) }),
                     (error) => ({ outcome: "rejected", error: String(error) }));
      const shell = window.__SHELL_INTERNALS__;
      const kind = location.pathname.includes("blocked") ? "message_channel" : "scheme";
      (async () => {
        await report(kind + "_title", await outcome(shell.invoke("plugin:window|set_title", { title: "Retitled" })));
        await report(kind + "_unprefixed", await outcome(shell.invoke("greet", {})));
        await report(kind + "_empty", await outcome(shell.invoke("")));
        // Too large for the scheme, whose answer (readable, but not the gate's) sends it on to the
        // message channel, which refuses it too.
        if (kind === "scheme") await report("scheme_too_large", await outcome(shell.invoke("greet", "x".repeat(16777216))));
      })().catch((error) => report("failure", { error: String(error) }));
"""

FRAMES_PAGE = page("""
      report("top", {});
""", body="<iframe src=\"@FRAME@/frame/\" width=\"400\" height=\"200\"></iframe>"
          "<iframe src=\"@FRAME@/frame/blocked/\" width=\"400\" height=\"200\"></iframe>")


class CrossOriginFrameTest(DisplayTestCase):
    """Frames of another origin inside the game page: their requests are answered in the frame, over the
    ipc scheme and over the message channel, with the remote page's refusals."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        try:
            cls.frames = FixtureServer({})
        except BaseException:
            super().tearDownClass()
            raise
        frame = ("<!doctype html><html><head><meta charset=\"utf-8\"></head><body><script>" +
                 FRAME_SCRIPT.replace("@REPORT@", cls.server.origin) + "</script></body></html>").encode()
        cls.frames.pages["/frame/"] = ("text/html; charset=utf-8", frame, [])
        cls.frames.pages["/frame/blocked/"] = ("text/html; charset=utf-8", frame,
                                               [("Content-Security-Policy", f"connect-src {cls.server.origin}")])
        cls.server.pages["/frames/"] = ("text/html; charset=utf-8",
                                        FRAMES_PAGE.replace(b"@FRAME@", cls.frames.origin.encode()), [])

    @classmethod
    def tearDownClass(cls):
        cls.frames.stop()
        super().tearDownClass()

    def test_each_frame_gets_its_refusals_in_the_frame_over_both_paths(self):
        shell = self.start(self.server.origin + "/frames/")
        window = shell.find_window()
        self.server.report("top", timeout=30)
        expected = {
            "title": REFUSED_TITLE,
            "unprefixed": "Command greet not allowed by ACL",
            "empty": "Command  not allowed by ACL",
        }
        # The two frames report side by side: every report is kept until all have come.
        wanted = {f"{path}_{name}" for path in ("scheme", "message_channel") for name in expected} | {"scheme_too_large"}
        seen = {}
        deadline = time.monotonic() + 90
        while not wanted <= set(seen) and time.monotonic() < deadline:
            try:
                kind, fields, _ = self.server.reports.get(timeout=1)
            except queue.Empty:
                continue
            seen[kind] = fields
        self.assertEqual(wanted - set(seen), set(), f"requests that never settled in their frame; reports: {seen}")
        for path in ("scheme", "message_channel"):
            for name, text in expected.items():
                fields = seen[f"{path}_{name}"]
                self.assertEqual((fields["outcome"], fields["error"], fields["origin"]),
                                 ("rejected", text, self.frames.origin), f"{path} {name}")
        too_large = seen["scheme_too_large"]
        self.assertEqual(too_large["outcome"], "rejected", too_large)
        self.assertRegex(too_large["error"],
                         r"^the request of \d+ bytes is larger than the bridge's limit of 16777216 bytes$")
        self.assertEqual(window_title(self.xvfb, window), 'WM_NAME = "Talvenor"')
        shell.close_window(window)
        self.assertEqual(shell.wait(timeout=20), 0)


if __name__ == "__main__":
    unittest.main()
