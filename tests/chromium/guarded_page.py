"""The drop fixture (pages/game.html, with a frame of another site, pages/frame.html) in headless
Chromium, with the shell's initialisation scripts run in every document before the page's own, as the
WebView2 runtime runs the scripts given to AddScriptToExecuteOnDocumentCreated: added with
Page.addScriptToEvaluateOnNewDocument to the page and to every frame in a process of its own, which
waits for them before it loads.

Drags from other programs are Input.dispatchDragEvent (the browser's own drag entering the page);
drags inside the page are the mouse's: press, move, release, with Chromium's own drag and drop in
between. What counts is what the page's own listeners heard (`heard`), what the engine made of each
drag event (`engine_saw`, by a listener that runs before every other: whether the event was cancelled
and the drop effect it was left with) and whether anything navigated to a dropped file."""

import functools
import http.server
import os
import threading
import time

from devtools_pipe import DevToolsError

PAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pages")
WAIT = 30

# The WebView2 page's host object, which the message script takes its post function from.
WEBVIEW_HOST_OBJECT = "window.chrome = window.chrome || {}; window.chrome.webview = { postMessage() {} };"

# Runs before the shell's scripts: the engine's view of each drag event, once every listener has had it.
# What it reads is taken before any page script could replace it.
ENGINE_OBSERVER = """(() => {
  const apply = Reflect.apply;
  const read = (prototype, name) => {
    const get = Object.getOwnPropertyDescriptor(prototype, name).get;
    return (object) => apply(get, object, []);
  };
  const dataTransfer = read(DragEvent.prototype, "dataTransfer");
  const types = read(DataTransfer.prototype, "types");
  const dropEffect = read(DataTransfer.prototype, "dropEffect");
  const cancelled = read(Event.prototype, "defaultPrevented");
  const copy = Array.from;
  const later = setTimeout;
  window.engineSaw = [];
  for (const type of ["dragenter", "dragover", "dragleave", "drop"]) {
    window.addEventListener(type, (event) => {
      const entry = { type, types: copy(types(dataTransfer(event))) };
      window.engineSaw.push(entry);
      later(() => {
        entry.cancelled = cancelled(event);
        entry.dropEffect = dropEffect(dataTransfer(event));
      }, 0);
    }, true);
  }
})();"""

# Points of the fixture page (CSS pixels of the viewport).
ZONE = (150, 150)       # the page's drop zone, which takes whatever comes
BARE = (450, 150)       # page without a handler of its own: the engine's default applies
FRAME = (200, 550)      # the frame of another site, a drop zone all over
ITEM = (700, 40)        # an element carrying a text
PICTURE = (680, 110)    # an image: its drag carries the image's file
REFUSED = (700, 240)    # an element whose dragstart the page cancels
VANISHING = (700, 300)  # an element the page removes as its drag starts


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class FixtureServer:
    """The fixture pages on 127.0.0.1; the frame comes from http://localhost on the same port, another
    site, so Chromium gives it a process of its own."""

    def __init__(self):
        handler = functools.partial(_QuietHandler, directory=PAGES)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def game_url(self, query=""):
        return f"http://127.0.0.1:{self.port}/game.html?frame=http://localhost:{self.port}" + (f"&{query}" if query else "")

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class GuardedPage:
    """A fresh tab showing the fixture, with `scripts` run in every document before the page's own;
    `query` is added to the fixture's address (`tamper`: the page replaces the DOM's functions)."""

    def __init__(self, browser, server, scripts, query=""):
        self.browser = browser
        self.scripts = [ENGINE_OBSERVER] + list(scripts)
        target = browser.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.target = target
        self.session = browser.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self.sessions = {self.session}
        self._prepare(self.session)
        browser.send("Runtime.enable", session=self.session)
        browser.send("Target.setDiscoverTargets", {"discover": True})
        self.events = []
        self.url = server.game_url(query)
        browser.send("Page.navigate", {"url": self.url}, session=self.session)
        self._wait_until("the page and its frame have loaded",
                         lambda: self.evaluate("document.readyState === 'complete' && window.frameReady === true"))

    def _prepare(self, session):
        self.browser.send("Page.enable", session=session)
        for script in self.scripts:
            self.browser.send("Page.addScriptToEvaluateOnNewDocument", {"source": script}, session=session)
        self.browser.send("Target.setAutoAttach", {"autoAttach": True, "waitForDebuggerOnStart": True, "flatten": True},
                          session=session)

    def _pump(self):
        """Takes the events that came; a frame of our page that waits in a process of its own gets the
        scripts and goes on."""
        for event in self.browser.drain():
            self.events.append(event)
            if event.get("method") != "Target.attachedToTarget" or event.get("sessionId") not in self.sessions:
                continue
            child = event["params"]["sessionId"]
            self.sessions.add(child)
            try:
                self._prepare(child)
                self.browser.send("Runtime.runIfWaitingForDebugger", session=child)
            except DevToolsError:
                pass  # a frame that went away meanwhile (its first, provisional document)

    def _wait_until(self, what, condition, timeout=WAIT):
        deadline = time.monotonic() + timeout
        while True:
            self._pump()
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"not within {timeout} s: {what}")
            time.sleep(0.05)

    def evaluate(self, expression):
        answer = self.browser.send("Runtime.evaluate", {"expression": expression, "returnByValue": True},
                                   session=self.session)
        if "exceptionDetails" in answer:
            raise AssertionError(f"{expression}: {answer['exceptionDetails']}")
        return answer["result"].get("value")

    def take_records(self):
        """What the page heard and what the engine saw since the last call."""
        return self.evaluate("({ heard: window.heard.splice(0), engineSaw: window.engineSaw.splice(0) })")

    def settle(self):
        """Waits until the page's listeners and the frame's reports have had every event sent so far: a
        message posted through the frame now arrives after all that the frame reported before."""
        self.evaluate("window.settled = false; void 0")
        self.evaluate("""(() => {
          const frame = document.getElementById("frame").contentWindow;
          const listener = (event) => {
            if (event.data && event.data.settled) { window.settled = true; removeEventListener("message", listener); }
          };
          addEventListener("message", listener);
          setTimeout(() => frame.postMessage("ping", "*"), 50);
        })()""")
        self._wait_until("the frame answered", lambda: self.evaluate("window.settled === true"))

    def outside_drag(self, point, items=(), files=(), operations=1 | 2):
        """Another program drags `items` ((type, data) pairs) and `files` (paths) over `point` and drops
        them there."""
        data = {"items": [{"mimeType": kind, "data": value} for kind, value in items],
                "dragOperationsMask": operations}
        if files:
            data["files"] = list(files)
        x, y = point
        for step, (dx, dy) in (("dragEnter", (0, 0)), ("dragOver", (1, 1)), ("dragOver", (2, 2)), ("drop", (2, 2))):
            self.browser.send("Input.dispatchDragEvent", {"type": step, "x": x + dx, "y": y + dy, "data": data},
                              session=self.session)
        self.settle()
        return self.take_records()

    def mouse_drag(self, start, end, expect_drag=True):
        """The player drags what is at `start` to `end` with the mouse and lets go there; unless the
        page is expected to refuse the drag, until the page heard its end."""
        def mouse(kind, point, buttons):
            self.browser.send("Input.dispatchMouseEvent", {"type": kind, "x": point[0], "y": point[1], "button": "left",
                                                           "buttons": buttons, "clickCount": 1}, session=self.session)
        mouse("mouseMoved", start, 0)
        mouse("mousePressed", start, 1)
        steps = 8
        for i in range(1, steps + 1):
            point = (start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
            mouse("mouseMoved", point, 1)
        mouse("mouseReleased", end, 0)
        if expect_drag:
            self._wait_until("the drag ended", lambda: self.evaluate("window.heard.some((e) => e.type === 'dragend')"))
        self.settle()
        return self.take_records()

    def file_navigations(self):
        """Navigations the engine was asked for or started to a file: address, and tabs opened on one."""
        self._pump()
        found = []
        for event in self.events:
            params = event.get("params", {})
            if event.get("method") == "Page.frameRequestedNavigation" and params.get("url", "").startswith("file:"):
                found.append(("requested", params["url"], params.get("disposition")))
            if event.get("method") in ("Target.targetCreated", "Target.targetInfoChanged") and \
                    params.get("targetInfo", {}).get("url", "").startswith("file:"):
                found.append(("tab", params["targetInfo"]["url"], None))
        return found

    def location(self):
        return self.evaluate("location.href")

    def close(self):
        try:
            self.browser.send("Target.closeTarget", {"targetId": self.target})
        except DevToolsError:
            pass
