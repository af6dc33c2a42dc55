"""How the game ends on Linux: the close button, SIGTERM, SIGINT and SIGHUP all close the window as a
browser tab's close does. The page hears that it is hidden (visibilitychange), then leaves (beforeunload
without a prompt, pagehide, unload); what it stores then, and all it stored before, is there at the next
start; the program ends with 0 within the time the page's handlers are given (2 s) and a little for the
engine, however the page behaves, and nothing of the engine runs on.

DESIGN: a page saves only in its own handlers, as the Page Lifecycle guidance for the web recommends,
and reports at each start what it found in its local storage; the close button is a WM_DELETE_WINDOW
client message, as a window manager sends it, on X11, and the compositor's close (Alt+F4) on Wayland.
"""

import json
import os
import signal
import time
import unittest

from e2e_support import DisplayTestCase, process_start_time, still_running, wait_until

# The page's handlers get 2 s; the engine then writes what they stored and ends.
HANDLER_TIME = 2.0
ENGINE_TIME = 1.5
# A second ending signal sent again and again until the program has ended.
UNTIL_THE_END = None
# How long the program waits for an engine that does not end by itself before it ends it.
ENGINE_WAIT = 5.0

# Counts its starts, and saves in its handlers which start it was and in what order they ran. It asks
# to stay (beforeunload), which a closing program does not ask the player about.
SAVE_PAGE = b"""<!doctype html><meta charset="utf-8"><title>saves on hide</title>
<body style="background:#264653">
<script>
  const found = {hidden: localStorage.getItem("hidden"), pagehide: localStorage.getItem("pagehide"),
                 order: localStorage.getItem("order")};
  const start = String(Number(localStorage.getItem("starts") || "0") + 1);
  localStorage.setItem("starts", start);
  localStorage.removeItem("order");
  const ran = name => localStorage.setItem("order", (localStorage.getItem("order") || "") + name + " ");
  document.addEventListener("visibilitychange", () => {
    ran("visibilitychange:" + document.visibilityState);
    if (document.visibilityState === "hidden") localStorage.setItem("hidden", "start " + start);
  });
  addEventListener("beforeunload", event => { ran("beforeunload"); event.preventDefault(); event.returnValue = "stay"; });
  addEventListener("pagehide", () => { ran("pagehide"); localStorage.setItem("pagehide", "start " + start); });
  addEventListener("unload", () => ran("unload"));
  addEventListener("click", () => fetch("/report/clicked"));
  addEventListener("keydown", () => fetch("/report/clicked"));
  fetch("/report/loaded?start=" + start + "&found=" + encodeURIComponent(JSON.stringify(found)));
</script>
"""

# Saves when hidden, then never returns from its pagehide handler.
HANGING_PAGE = b"""<!doctype html><meta charset="utf-8"><title>hangs on leave</title>
<script>
  fetch("/report/loaded?found=" + encodeURIComponent(localStorage.getItem("hidden") || ""));
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") localStorage.setItem("hidden", "saved");
  });
  addEventListener("pagehide", () => { for (;;) {} });
</script>
"""

# Writes a counter every 100 ms and reports each value once it is written.
TICKING_PAGE = b"""<!doctype html><meta charset="utf-8"><title>ticks</title>
<script>
  let n = Number(localStorage.getItem("n") || "0");
  fetch("/report/loaded?found=" + n);
  setInterval(() => { n += 1; localStorage.setItem("n", String(n)); fetch("/report/wrote?n=" + n); }, 100);
</script>
"""


def end_left_over(processes):
    """Kills those of `processes` ((pid, start time)) that a failed test left running."""
    for pid, start in processes:
        if process_start_time(pid) == start:
            os.kill(pid, signal.SIGKILL)


class OrderlyCloseTest(DisplayTestCase):
    pages = {"/save/": ("text/html; charset=utf-8", SAVE_PAGE, []),
             "/hang/": ("text/html; charset=utf-8", HANGING_PAGE, []),
             "/tick/": ("text/html; charset=utf-8", TICKING_PAGE, [])}

    def open(self, path, home):
        shell = self.start(self.server.origin + path, home=home)
        window = shell.find_window()
        report, _ = self.server.report("loaded", timeout=30)
        return shell, window, report

    def end(self, shell, window, how):
        """Ends the program as `how` says; gives its exit code and how long it took."""
        running = shell.descendants()
        self.assertTrue([pid for pid, _ in running], "the web engine runs no process of its own")
        began = time.monotonic()
        if how == "close button":
            shell.close_window(window)
        else:
            shell.process.send_signal(getattr(signal, how))
        code = shell.wait(timeout=30)
        took = time.monotonic() - began
        self.assertEqual(still_running(running), [], f"still running after the program ended ({how})")
        return code, took

    def reported_so_far(self, kind):
        """The values of every report of `kind` that has come in by now."""
        values = []
        while not self.server.reports.empty():
            got, fields, _ = self.server.reports.get_nowait()
            if got == kind:
                values.append(int(fields["n"]))
        return values

    def test_what_the_page_saves_when_hidden_and_leaving_is_there_at_the_next_start(self):
        for how in ("close button", "SIGTERM", "SIGINT", "SIGHUP"):
            with self.subTest(ended_by=how):
                home = os.path.join(self.home, how.replace(" ", "-"))
                shell, window, report = self.open("/save/", home)
                self.assertEqual(report["start"], "1")
                # A click or a key gives the page what a player's input gives it: the right to ask to stay.
                shell.gesture(window)
                self.server.report("clicked", timeout=10)
                code, took = self.end(shell, window, how)
                self.assertEqual(code, 0, shell.stderr())
                self.assertLess(took, HANDLER_TIME + ENGINE_TIME)
                self.assertEqual(shell.stderr(), b"")

                again, window, report = self.open("/save/", home)
                found = json.loads(report["found"])
                self.assertEqual((found["hidden"], found["pagehide"]), ("start 1", "start 1"))
                # Hidden first, then left: the engine itself tells a leaving page once more that it is
                # hidden, between pagehide and unload.
                order = found["order"].split()
                self.assertEqual(order[0], "visibilitychange:hidden", order)
                self.assertEqual([name for name in order if name in ("beforeunload", "pagehide", "unload")],
                                 ["beforeunload", "pagehide", "unload"], order)
                again.close_window(window)
                self.assertEqual(again.wait(timeout=20), 0)

    def test_a_page_that_never_returns_from_pagehide_does_not_keep_the_program_from_ending(self):
        home = os.path.join(self.home, "hang")
        shell, window, _ = self.open("/hang/", home)
        code, took = self.end(shell, window, "SIGTERM")
        self.assertEqual(code, 0, shell.stderr())
        self.assertGreaterEqual(took, HANDLER_TIME, "the page's handlers were not given their time")
        self.assertLess(took, HANDLER_TIME + ENGINE_TIME)
        again, window, report = self.open("/hang/", home)
        self.assertEqual(report["found"], "saved", "what the page saved when hidden is lost")
        again.close_window(window)
        self.assertEqual(again.wait(timeout=20), 0)

    def test_an_engine_process_that_does_not_end_is_ended_before_the_program_ends(self):
        # The network process keeps the page's storage, and one left running would hold the data
        # folder: here it is stopped, so that it answers nothing and never ends by itself.
        shell, window, _ = self.open("/save/", os.path.join(self.home, "stopped"))
        network = [(pid, process_start_time(pid)) for pid in shell.engine_processes("WebKitNetworkProcess")]
        self.assertTrue(network, "the web engine runs no network process")
        self.addCleanup(end_left_over, network)
        for pid, _ in network:
            os.kill(pid, signal.SIGSTOP)
        code, took = self.end(shell, window, "SIGTERM")
        self.assertEqual(code, 0, shell.stderr())
        # The page's handlers and the engine are given their time, and no more.
        self.assertLess(took, HANDLER_TIME + ENGINE_WAIT + ENGINE_TIME)

    def test_everything_stored_up_to_the_signal_is_kept(self):
        home = os.path.join(self.home, "tick")
        shell, window, _ = self.open("/tick/", home)
        written = [int(self.server.report("wrote", timeout=10)[0]["n"]) for _ in range(20)]
        written += self.reported_so_far("wrote")
        code, _ = self.end(shell, window, "SIGTERM")
        self.assertEqual(code, 0, shell.stderr())
        again, window, report = self.open("/tick/", home)
        self.assertGreaterEqual(int(report["found"]), max(written), f"written before the signal: {written}")
        again.close_window(window)
        self.assertEqual(again.wait(timeout=20), 0)

    def test_a_second_ending_signal_during_the_close_changes_nothing(self):
        # The player presses Ctrl+C again, or a service manager repeats its stop, while the page leaves:
        # the page that never returns from pagehide keeps the close going for the handlers' 2 s. (The
        # first signal, the second, and when the second comes: after so many seconds, or again and
        # again until the program has ended, its last moments included.)
        cases = [(signal.SIGTERM, signal.SIGTERM, 1.0), (signal.SIGTERM, signal.SIGINT, 1.0),
                 (signal.SIGTERM, signal.SIGINT, 0.0), (signal.SIGINT, signal.SIGTERM, 2.2),
                 (signal.SIGTERM, signal.SIGINT, UNTIL_THE_END)]
        for first, second, after in cases:
            with self.subTest(signals=(first.name, second.name), after=after):
                home = os.path.join(self.home, f"twice-{first.name}-{second.name}-{after}")
                shell, window, _ = self.open("/hang/", home)
                running = shell.descendants()
                began = time.monotonic()
                shell.process.send_signal(first)
                if after is UNTIL_THE_END:
                    while shell.process.poll() is None:
                        shell.process.send_signal(second)
                        time.sleep(0.0005)
                else:
                    time.sleep(after)
                    shell.process.send_signal(second)
                self.assertEqual(shell.wait(timeout=30), 0, shell.stderr())
                # One close, which took as long as one does.
                self.assertLess(time.monotonic() - began, HANDLER_TIME + ENGINE_TIME)
                self.assertEqual(still_running(running), [])
                # Nothing slipped at the teardown either (GLib would say so on standard error).
                self.assertEqual(shell.stderr(), b"")
                again, window, report = self.open("/hang/", home)
                self.assertEqual(report["found"], "saved", "what the page saved when hidden is lost")
                again.close_window(window)
                self.assertEqual(again.wait(timeout=20), 0)

    def test_a_signal_that_reaches_the_engine_too_still_ends_the_program_with_0(self):
        # A service manager's stop and a terminal's Ctrl+C signal every process of the program at once:
        # the engine's helpers end in the middle of the page's leave.
        for number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=number.name):
                shell, window, _ = self.open("/save/", os.path.join(self.home, "group-" + number.name))
                running = shell.descendants()
                for pid in [shell.process.pid] + [pid for pid, _ in running]:
                    os.kill(pid, number)
                self.assertEqual(shell.wait(timeout=30), 0, shell.stderr())
                self.assertEqual(still_running(running), [])


if __name__ == "__main__":
    unittest.main()
