"""Shared memory exactly where a browser gives it: SharedArrayBuffer (and with it threaded WebAssembly)
on cross-origin-isolated pages (COOP same-origin + COEP require-corp) and nowhere else, in one view
that goes from plain pages to isolated ones and back, in frames, and in shared and service workers; a
page whose process had to be ended because it would have shared memory without isolation is loaded
once more and runs, and that end is no crash; a threaded WebAssembly module built here runs with two
threads on an isolated page; shared memory that whoever started the program switched on everywhere is
left alone."""

import json
import os
import shutil
import signal
import subprocess
import tempfile
import unittest

from e2e_support import DisplayTestCase, wait_until

ISOLATION = [("Cross-Origin-Opener-Policy", "same-origin"), ("Cross-Origin-Embedder-Policy", "require-corp")]

# What a page (or a frame) finds: its isolation, SharedArrayBuffer in it and in a dedicated worker,
# and whether memory posted to that worker is really shared (the worker adds to it with Atomics).
PROBE = """
const WORKER = `onmessage = ({data}) => {
  const seen = {sab: typeof SharedArrayBuffer, atomics: typeof Atomics};
  if (data instanceof Int32Array && data.buffer instanceof SharedArrayBuffer) {
    Atomics.add(data, 0, 5);
    Atomics.notify(data, 0);
    seen.got = "shared memory";
  } else {
    seen.got = String(data);
  }
  postMessage(seen);
};`;
const within = (promise, ms, late) => Promise.race([promise, new Promise(r => setTimeout(() => r(late), ms))]);
async function probe() {
  const result = {isolated: String(self.crossOriginIsolated), sab: typeof SharedArrayBuffer};
  const worker = new Worker(URL.createObjectURL(new Blob([WORKER], {type: "text/javascript"})));
  const answer = new Promise(r => { worker.onmessage = e => r(e.data); });
  let cells = null;
  if (typeof SharedArrayBuffer === "function") {
    cells = new Int32Array(new SharedArrayBuffer(8));
    worker.postMessage(cells);
  } else {
    worker.postMessage("no shared memory");
  }
  const seen = await within(answer, 10000, {got: "no answer"});
  result.worker = `${seen.got}; SharedArrayBuffer ${seen.sab}; Atomics ${seen.atomics}`;
  result.memory = cells === null ? "none" : (Atomics.load(cells, 0) === 5 ? "shared" : "copied");
  return result;
}
"""

PAGE = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>step</title></head><body>%(frame)s<script>
%(probe)s
const frameResult = %(frame_wait)s;
(async () => {
  const result = await probe();
  if (frameResult) result.frame = await within(frameResult, 20000, "no answer");
  await fetch("/report/page?path=" + encodeURIComponent(location.pathname) +
              "&result=" + encodeURIComponent(JSON.stringify(result)));
  if (%(next)s) location.href = %(next)s;
})();
</script></body></html>
"""

FRAME = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>frame</title></head><body><script>
%(probe)s
probe().then(result => parent.postMessage(result, "*"));
</script></body></html>
"""

PLAIN = {"isolated": "false", "sab": "undefined",
         "worker": "no shared memory; SharedArrayBuffer undefined; Atomics object", "memory": "none"}
ISOLATED = {"isolated": "true", "sab": "function",
            "worker": "shared memory; SharedArrayBuffer function; Atomics object", "memory": "shared"}

# One view, in this order: (path, headers, what the page finds).
STEPS = [
    ("/one-plain/", [], PLAIN),
    ("/two-isolated/", ISOLATION, ISOLATED),
    ("/three-plain/", [], PLAIN),
    # A frame served with the isolation headers inside a plain page is not isolated (the top level is
    # not), and gets no shared memory either.
    ("/four-plain-with-isolated-frame/", [], {**PLAIN, "frame": PLAIN}),
    ("/five-isolated/", ISOLATION, ISOLATED),
]
FRAME_PATH = "/isolated-frame/"

# The plain page reached from an isolated one is first loaded in a process launched during that
# navigation, which may have been the next isolated page's and so shares memory: that process is
# ended before the page's first script, and the page is loaded once more without shared memory.
ENDED_ONCE = "/three-plain/"

# Threaded WebAssembly: a module made here from C, two workers on one shared memory, each adding
# atomically; a barrier of Atomics.wait/notify makes both run at once.
THREADS_C = r"""
/* Adds 1 to *counter `times` times, atomically: several threads run this on one shared memory. */
void add_many(volatile int* counter, int times) {
  for (int i = 0; i < times; ++i) __atomic_fetch_add(counter, 1, __ATOMIC_SEQ_CST);
}
"""
TIMES = 200000
COUNTER_ADDRESS = 120000  # above the module's stack and data, inside its two pages

THREADS_PAGE = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>threads</title></head><body><script>
const THREAD = `onmessage = async ({data: {module, memory, barrier}}) => {
  const {exports} = await WebAssembly.instantiate(module, {env: {memory}});
  const gate = new Int32Array(barrier);
  Atomics.add(gate, 0, 1);
  Atomics.notify(gate, 0);
  let waits = 0;
  for (let now = Atomics.load(gate, 0); now < 2; now = Atomics.load(gate, 0)) {
    Atomics.wait(gate, 0, now, 20000);
    waits += 1;
  }
  exports.add_many(%(address)d, %(times)d);
  postMessage({waits});
};`;
(async () => {
  const report = result => fetch("/report/threads?result=" + encodeURIComponent(JSON.stringify(result)));
  try {
    const module = await WebAssembly.compile(await (await fetch("threads.wasm")).arrayBuffer());
    const memory = new WebAssembly.Memory({initial: 2, maximum: 2, shared: true});
    const barrier = new SharedArrayBuffer(4);
    const url = URL.createObjectURL(new Blob([THREAD], {type: "text/javascript"}));
    const done = [0, 1].map(() => new Promise((resolve, reject) => {
      const thread = new Worker(url);
      thread.onmessage = e => resolve(e.data);
      thread.onerror = e => reject(new Error(e.message));
      thread.postMessage({module, memory, barrier});
    }));
    await Promise.all(done);
    report({isolated: self.crossOriginIsolated, shared: memory.buffer instanceof SharedArrayBuffer,
            counter: new Int32Array(memory.buffer)[%(address)d / 4]});
  } catch (error) {
    report({error: String(error)});
  }
})();
</script></body></html>
""" % {"address": COUNTER_ADDRESS, "times": TIMES}


# An isolated page that goes on to a plain one, which reports each of its loads and stays.
CRASH_PAGES = {
    "/crash/isolated/": ("""<!doctype html><html lang="en"><head><meta charset="utf-8"><title>isolated</title></head>
<body><script>location.href = "/crash/plain/";</script></body></html>""", ISOLATION),
    "/crash/plain/": ("""<!doctype html><html lang="en"><head><meta charset="utf-8"><title>plain</title></head>
<body><script>fetch("/report/plain?sab=" + typeof SharedArrayBuffer);</script></body></html>""", []),
}


# Shared and service workers, on a site of their own (localhost, beside 127.0.0.1). Each reports what
# it finds: no shared memory, whatever page started it (their own contexts are not isolated).
WORKERS = "/workers/"
SERVICE_WORKER = """
const tell = when => fetch("/report/worker?kind=service&when=" + when + "&sab=" + typeof SharedArrayBuffer +
                           "&isolated=" + self.crossOriginIsolated);
self.addEventListener("install", event => { self.skipWaiting(); event.waitUntil(tell("install")); });
self.addEventListener("activate", event => event.waitUntil(clients.claim()));
self.addEventListener("fetch", event => {
  if (event.request.mode === "navigate") event.waitUntil(tell("navigation"));
  event.respondWith(fetch(event.request));
});
"""
SHARED_WORKER = """
fetch("/report/worker?kind=shared&when=start&sab=" + typeof SharedArrayBuffer + "&isolated=" + self.crossOriginIsolated);
"""
WORKER_PAGES = {
    # Isolated, the first page of the program: starts both workers.
    WORKERS + "start/": ("""<!doctype html><html lang="en"><head><meta charset="utf-8"><title>workers</title></head>
<body><script>
new SharedWorker("/workers/shared.js");
navigator.serviceWorker.register("/workers/service.js", {scope: "/workers/"}).then(() => navigator.serviceWorker.ready)
  .then(() => fetch("/report/page?path=start&sab=" + typeof SharedArrayBuffer));
</script></body></html>""", ISOLATION),
    # Isolated and under the service worker, reached from another site: the engine starts the service
    # worker for this navigation, while it is under way.
    WORKERS + "controlled/": ("""<!doctype html><html lang="en"><head><meta charset="utf-8"><title>controlled</title></head>
<body><script>
fetch("/report/page?path=controlled&sab=" + typeof SharedArrayBuffer + "&controlled=" +
      Boolean(navigator.serviceWorker.controller));
</script></body></html>""", ISOLATION),
}


# An isolated page with frames of its own that load no document from a server (an empty one, one of
# srcdoc, one made by script): isolated as their page is, they cost it nothing.
BLANK_FRAMES = """<!doctype html><html lang="en"><head><meta charset="utf-8"><title>frames</title></head>
<body><iframe id="empty"></iframe><iframe id="inline" srcdoc="<p>inline</p>"></iframe><script>
const made = document.body.appendChild(document.createElement("iframe"));
addEventListener("load", () => fetch("/report/frames?sab=" + typeof SharedArrayBuffer + "&isolated=" +
  [empty, inline, made].map(frame => frame.contentWindow.crossOriginIsolated).join()));
</script></body></html>"""


def build_threads_module():
    """The C above as a WebAssembly module with atomics and an imported shared memory, made with
    Debian's clang and lld (wasm-ld)."""
    for tool, package in (("clang", "clang"), ("wasm-ld", "lld")):
        if shutil.which(tool) is None:
            raise AssertionError(f"the shared memory test needs {tool} (Debian package {package}): run scripts/setup")
    folder = tempfile.mkdtemp(prefix="talvenor-wasm-")
    try:
        source, module = os.path.join(folder, "threads.c"), os.path.join(folder, "threads.wasm")
        with open(source, "w") as writer:
            writer.write(THREADS_C)
        done = subprocess.run(["clang", "--target=wasm32", "-O2", "-matomics", "-mbulk-memory", "-nostdlib",
                               "-fuse-ld=lld", "-Wl,--no-entry", "-Wl,--export=add_many", "-Wl,--import-memory",
                               "-Wl,--shared-memory", "-Wl,--initial-memory=131072", "-Wl,--max-memory=131072",
                               "-o", module, source], capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            raise AssertionError("cannot build the threaded WebAssembly module: " + done.stderr)
        with open(module, "rb") as reader:
            return reader.read()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def html(text):
    return ("text/html; charset=utf-8", text.encode())


class SharedMemoryTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        cls.pages = {}
        for index, (path, headers, expected) in enumerate(STEPS):
            following = json.dumps(STEPS[index + 1][0]) if index + 1 < len(STEPS) else "null"
            framed = "frame" in expected
            page = PAGE % {
                "probe": PROBE, "next": following,
                "frame": f'<iframe src="{FRAME_PATH}"></iframe>' if framed else "",
                "frame_wait": "new Promise(r => addEventListener('message', e => r(e.data)))" if framed else "null"}
            cls.pages[path] = (*html(page), headers)
        cls.pages[FRAME_PATH] = (*html(FRAME % {"probe": PROBE}), ISOLATION)
        for path, (text, headers) in CRASH_PAGES.items():
            cls.pages[path] = (*html(text), headers)
        for path, (text, headers) in WORKER_PAGES.items():
            cls.pages[path] = (*html(text), headers)
        cls.pages[WORKERS + "service.js"] = ("text/javascript", SERVICE_WORKER.encode(), ISOLATION)
        cls.pages[WORKERS + "shared.js"] = ("text/javascript", SHARED_WORKER.encode(), ISOLATION)
        cls.pages["/blank-frames/"] = (*html(BLANK_FRAMES), ISOLATION)
        cls.pages["/to-blank-frames/"] = (*html('<!doctype html><script>location.href = "/blank-frames/";</script>'), [])
        cls.pages["/threads/"] = (*html(THREADS_PAGE), ISOLATION)
        cls.pages["/threads/threads.wasm"] = ("application/wasm", build_threads_module(), ISOLATION)
        super().setUpClass()

    def setUp(self):
        super().setUp()
        self.first_request = len(self.server.requests)

    def stderr(self, shell):
        return "stderr: " + shell.stderr().decode(errors="replace")

    def walk(self, shell):
        """The reports of the steps, in order, as {path: result}."""
        seen = {}
        for _ in STEPS:
            try:
                fields, _ = self.server.report("page", timeout=90)
            except AssertionError as error:
                raise AssertionError(f"{error}; {self.stderr(shell)}") from None
            self.assertNotIn(fields["path"], seen, "a page ran twice")
            seen[fields["path"]] = json.loads(fields["result"])
        return seen

    def page_requests(self, path):
        return sum(1 for request in self.server.requests[self.first_request:] if request == path)

    def test_only_isolated_pages_share_memory_as_one_view_goes_between_them(self):
        shell = self.start(self.server.origin + STEPS[0][0])
        seen = self.walk(shell)
        self.assertEqual(list(seen), [path for path, _, _ in STEPS], "the pages ran out of order")
        for path, _, expected in STEPS:
            with self.subTest(path=path):
                self.assertEqual(seen[path], expected, self.stderr(shell))
        # Ended before its first script (it reported once), loaded once more, and run.
        self.assertEqual(self.page_requests(ENDED_ONCE), 2, f"requests: {self.server.requests[self.first_request:]}")
        for path, _, _ in STEPS:
            if path != ENDED_ONCE:
                self.assertLessEqual(self.page_requests(path), 2, f"requests: {self.server.requests[self.first_request:]}")
        self.assertIsNone(shell.process.poll(), self.stderr(shell))

    def test_an_ended_process_that_shared_memory_is_no_crash_but_later_crashes_are(self):
        shell = self.start(self.server.origin + "/crash/isolated/")
        fields, _ = self.server.report("plain", timeout=90)
        self.assertEqual(fields["sab"], "undefined", self.stderr(shell))
        self.assertEqual(self.page_requests("/crash/plain/"), 2, "the plain page was not loaded in an ended process "
                         f"first: requests {self.server.requests[self.first_request:]}")
        # The end of its first process was no crash: the page's first real crash is started again ...
        self.end_web_processes(shell)
        fields, _ = self.server.report("plain", timeout=60)
        self.assertEqual(fields["sab"], "undefined", self.stderr(shell))
        # ... and a second one within the crash loop's 30 s stops on the shell's page, as ever.
        loads = self.page_requests("/crash/plain/")
        self.end_web_processes(shell)
        self.assertIsNone(wait_until(lambda: self.page_requests("/crash/plain/") > loads, 15),
                          f"loaded again after a crash loop: requests {self.server.requests[self.first_request:]}")
        self.assertIsNone(shell.process.poll(), self.stderr(shell))

    def test_shared_and_service_workers_get_no_shared_memory(self):
        workers = f"http://localhost:{self.server.port}{WORKERS}"
        shell = self.start(workers + "start/")
        reports = self.reports_of("worker", 2, shell) + self.reports_of("page", 1, shell)
        # An orderly end (SIGTERM), which writes the service worker's registration.
        shell.process.terminate()
        self.assertEqual(shell.wait(60), 0, self.stderr(shell))
        # The next run starts on a plain page of 127.0.0.1 and goes to the site of the workers, which no
        # web process of the program has then: the service worker starts during that navigation.
        self.server.pages["/to-workers/"] = (
            *html(f'<!doctype html><script>location.href = "{workers}controlled/";</script>'), [])
        shell = self.start(self.server.origin + "/to-workers/", home=self.home)
        reports += self.reports_of("worker", 1, shell) + self.reports_of("page", 1, shell)
        self.assertCountEqual(reports, [
            ("worker", "service", "install", "undefined", "false"),
            ("worker", "shared", "start", "undefined", "false"),
            ("page", "start", "function"),
            ("worker", "service", "navigation", "undefined", "false"),
            ("page", "controlled", "function", "true"),
        ], self.stderr(shell))

    def reports_of(self, kind, count, shell):
        found = []
        for _ in range(count):
            try:
                fields, _ = self.server.report(kind, timeout=60)
            except AssertionError as error:
                raise AssertionError(f"{error}; {self.stderr(shell)}") from None
            fields.pop("cookie")
            found.append((kind, *fields.values()))
        return found

    def end_web_processes(self, shell):
        processes = shell.engine_processes("WebKitWebProcess")
        self.assertTrue(processes, "no web process under the program")
        for pid in processes:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def test_frames_of_an_isolated_page_without_a_document_of_their_own_keep_its_shared_memory(self):
        shell = self.start(self.server.origin + "/to-blank-frames/")
        fields, _ = self.server.report("frames", timeout=60)
        self.assertEqual((fields["sab"], fields["isolated"]), ("function", "true,true,true"), self.stderr(shell))
        self.assertEqual(self.page_requests("/blank-frames/"), 1, "loaded again")

    def test_threaded_webassembly_runs_on_an_isolated_page(self):
        shell = self.start(self.server.origin + "/threads/")
        try:
            fields, _ = self.server.report("threads", timeout=90)
        except AssertionError as error:
            raise AssertionError(f"{error}; {self.stderr(shell)}") from None
        self.assertEqual(json.loads(fields["result"]), {"isolated": True, "shared": True, "counter": 2 * TIMES},
                         self.stderr(shell))

    def test_shared_memory_already_in_every_process_is_left_alone(self):
        # Who starts the program with the script engine's own switch gives every page shared memory
        # (the engine README says so); the program's guard then ends no process, and reloads nothing.
        shell = self.start(self.server.origin + STEPS[0][0], extra_env={"JSC_useSharedArrayBuffer": "1"})
        seen = self.walk(shell)
        self.assertEqual(seen[ENDED_ONCE]["sab"], "function", self.stderr(shell))
        self.assertEqual(seen[ENDED_ONCE]["memory"], "shared", self.stderr(shell))
        for path, _, _ in STEPS:
            self.assertEqual(self.page_requests(path), 1, f"{path}: requests {self.server.requests[self.first_request:]}")


if __name__ == "__main__":
    unittest.main()
