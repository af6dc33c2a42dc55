#!/usr/bin/env python3
"""Static server for the demo game on 127.0.0.1, with a /report endpoint the page posts to once loaded.

Usage: serve.py PORT [--report-file FILE]   (PORT 0 picks a free port; the first line printed is the URL)
"""
import argparse
import http.server
import os
import sys
import threading

ROOT = os.path.dirname(os.path.abspath(__file__))
MAX_REPORT = 64 * 1024   # a load report is a few hundred bytes; refuse anything that is clearly not one


class Handler(http.server.SimpleHTTPRequestHandler):
    # Explicit types: the platform's MIME database is not always present or right about .js.
    extensions_map = {
        ".html": "text/html; charset=utf-8",
        ".js": "text/javascript; charset=utf-8",
        ".css": "text/css; charset=utf-8",
        ".py": "text/plain; charset=utf-8",
        "": "application/octet-stream",
    }
    report_file = None
    report_lock = threading.Lock()

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=ROOT, **kwargs)

    def end_headers(self):
        # The demo is edited while the shell runs; a reload must show the current files.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def do_POST(self):
        if self.path.split("?", 1)[0] != "/report":
            self.send_error(404)
            return
        try:
            length = int(self.headers.get("Content-Length", "0"))
        except ValueError:
            length = -1
        if not 0 <= length <= MAX_REPORT:
            self.send_error(413 if length > MAX_REPORT else 400)
            return
        body = self.rfile.read(length).decode("utf-8", "replace")
        line = " ".join(body.splitlines())   # one report, one line, whatever the page sent
        if self.report_file:
            with self.report_lock, open(self.report_file, "a", encoding="utf-8") as f:
                f.write(line + "\n")
        else:
            print(f"report: {line}", file=sys.stderr, flush=True)
        self.send_response(204)
        self.end_headers()

    def log_message(self, fmt, *args):
        sys.stderr.write("serve.py: " + (fmt % args) + "\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("port", type=int, help="port on 127.0.0.1; 0 picks a free one")
    ap.add_argument("--report-file", help="append each POST /report body to this file as a line")
    args = ap.parse_args()
    if not 0 <= args.port <= 65535:
        ap.error("port must be in 0..65535")
    Handler.report_file = args.report_file
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    print(f"serving http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
