"""What the game's page loaded is still cached after the program closed right after the load: the next
start asks only for the page itself (answered 304 Not Modified) and takes every asset from the cache.

DESIGN: the page is served as a game's CDN serves one: the HTML with `Cache-Control: no-cache` and an
ETag, the assets under hashed names with `Cache-Control: public, max-age=31536000, immutable`, among them
a 1 MiB WebAssembly file that the page's script fetches; the program is closed the moment the page
reports its load, and the server counts every request of the next start.
"""

import hashlib
import http.server
import os
import queue
import random
import signal
import threading
import time
import unittest
import urllib.parse

from e2e_support import DisplayTestCase, FixtureServer

IMMUTABLE = "public, max-age=31536000, immutable"
CLOSE_TIME = 2.0
ENGINE_TIME = 1.5
IMAGES = 6


def asset_files():
    """The hashed assets, by path: a script, a style sheet, images, and the WebAssembly file."""
    rng = random.Random(36)
    wasm = b"\0asm\x01\0\0\0" + b"\0\x08" + rng.randbytes(1024 * 1024 - 10)  # a custom section of noise
    files = {
        "script": ("text/javascript", b"window.gameScript = 'ran';\n" + b"//" + rng.randbytes(40000).hex().encode()),
        "style": ("text/css", b"body { background: #2a9d8f; }\n/*" + rng.randbytes(20000).hex().encode() + b"*/"),
        "wasm": ("application/wasm", wasm),
    }
    for index in range(IMAGES):
        files[f"image{index}"] = ("image/png", rng.randbytes(150000))
    assets = {}
    names = {}
    for name, (content_type, body) in files.items():
        extension = {"text/javascript": "js", "text/css": "css", "application/wasm": "wasm"}.get(content_type, "png")
        path = f"/assets/{name}.{hashlib.sha256(body).hexdigest()[:12]}.{extension}"
        assets[path] = (content_type, body)
        names[name] = path
    return assets, names


ASSETS, NAMES = asset_files()

PAGE = f"""<!doctype html><meta charset="utf-8"><title>game</title>
<link rel="stylesheet" href="{NAMES['style']}">
<script src="{NAMES['script']}"></script>
<body>{''.join(f'<img src="{NAMES[f"image{i}"]}" width="32" height="32" alt="">' for i in range(IMAGES))}
<script>
  const wasm = fetch("{NAMES['wasm']}").then(response => response.arrayBuffer());
  const loaded = new Promise(resolve => addEventListener("load", resolve));
  Promise.all([wasm, loaded]).then(([bytes]) =>
    fetch("/report/loaded?wasm=" + bytes.byteLength + "&script=" + window.gameScript));
</script>
""".encode()
PAGE_TAG = '"' + hashlib.sha256(PAGE).hexdigest()[:16] + '"'


class GameServer(FixtureServer):
    """The page and its assets with a CDN's cache headers; answers a conditional request for the page
    with 304. Every request is kept as (path, If-None-Match, status)."""

    def __init__(self):
        self.pages = {}
        self.reports = queue.Queue()
        self.requests = []
        self.log = []
        self.lock = threading.Lock()
        fixture = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                condition = self.headers.get("If-None-Match")
                status, headers, body = fixture.answer(path, condition)
                with fixture.lock:
                    fixture.requests.append(self.path)
                    fixture.log.append((path, condition, status))
                if path.startswith("/report/"):
                    fields = {k: v[0] for k, v in urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).items()}
                    fixture.reports.put((path[len("/report/"):], fields, self.headers.get("Host")))
                self.send_response(status)
                for name, value in headers:
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.origin = f"http://127.0.0.1:{self.port}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    @staticmethod
    def answer(path, condition):
        if path.startswith("/report/"):
            return 204, [("Cache-Control", "no-store")], b""
        if path == "/game/":
            headers = [("Cache-Control", "no-cache"), ("ETag", PAGE_TAG)]
            if condition == PAGE_TAG:
                return 304, headers, b""
            return 200, headers + [("Content-Type", "text/html; charset=utf-8")], PAGE
        if path in ASSETS:
            content_type, body = ASSETS[path]
            return 200, [("Content-Type", content_type), ("Cache-Control", IMMUTABLE)], body
        return 404, [("Content-Type", "text/plain")], b"not found"

    def take_log(self):
        with self.lock:
            log, self.log = self.log, []
        return log


class CacheAtCloseTest(DisplayTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server.stop()
        cls.server = GameServer()

    def start_game(self, home):
        shell = self.start(self.server.origin + "/game/", home=home)
        report, _ = self.server.report("loaded", timeout=60)
        self.assertEqual((report["wasm"], report["script"]), (str(len(ASSETS[NAMES["wasm"]][1])), "ran"))
        return shell

    def test_a_warm_start_after_a_close_right_after_the_load_asks_only_for_the_page(self):
        for how in ("SIGTERM", "close button"):
            with self.subTest(closed_by=how):
                home = os.path.join(self.home, how.replace(" ", "-"))
                self.server.take_log()
                shell = self.start_game(home)
                # At once: the program closes while the engine still holds what it is to cache.
                window = shell.find_window() if how == "close button" else None
                began = time.monotonic()
                if window is not None:
                    shell.close_window(window)
                else:
                    shell.process.send_signal(signal.SIGTERM)
                self.assertEqual(shell.wait(timeout=30), 0, shell.stderr())
                # The close's 2 s, and a little for the engine to end, as for any close.
                self.assertLess(time.monotonic() - began, CLOSE_TIME + ENGINE_TIME)
                cold = self.server.take_log()
                self.assertEqual(sorted(path for path, _, _ in cold if path.startswith("/assets/")), sorted(ASSETS),
                                 "the first start did not load every asset once")

                again = self.start_game(home)
                # Anything the start still asks for comes before the report that it has loaded.
                warm = self.server.take_log()
                self.assertEqual([entry for entry in warm if not entry[0].startswith("/report/")],
                                 [("/game/", PAGE_TAG, 304)],
                                 "the warm start asked for more than the page, or not conditionally")
                again.close_window(again.find_window())
                self.assertEqual(again.wait(timeout=30), 0, again.stderr())


if __name__ == "__main__":
    unittest.main()
