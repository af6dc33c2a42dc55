#!/usr/bin/env python3
"""The body of a local-scheme request, under Wine with the stand-in WebView2 runtime: the web view
reads it from the request's content stream in chunks of 1,024 bytes, and every byte must reach the
scheme's server, the last partial chunk too. The requests go to the ipc scheme of the test-only probe
program (TALVENOR_PAGE_PROBE), whose application command "echo" answers with its payload as the bridge
received it; so each answer shows the body after the whole product path: the web-resource event, the
body stream, the bridge's reading of the request (its method and its token header) and the request
gate (the Origin header makes it local). Bodies of every size around the chunk size, and several
chunks' worth, each of bytes that differ from chunk to chunk."""

import random
import unittest

import wine_session

GAME_URL = "http://127.0.0.1:8123/play/index.html"
LOCAL_ORIGIN = "http://asset.localhost"
START_TIMEOUT = 60
EXIT_TIMEOUT = 30
CHUNK = 1024

SIZES = [0, 1, CHUNK - 1, CHUNK, CHUNK + 1, 2 * CHUNK, 5000]


def body_of_size(size):
    """Bytes of every value, in an order of their own for each size, so that a chunk lost, repeated or
    out of place shows."""
    return random.Random(size).randbytes(size)


def headers_of(answer):
    return {h["name"]: h["value"] for h in answer.get("headers", {}).values()}


class RequestBodyTest(wine_session.ScenarioTestCase):
    @classmethod
    def scenario(cls):
        probe = wine_session.required_path("TALVENOR_PAGE_PROBE", "page_probe.exe")
        run = cls.session.start(GAME_URL, exe=probe, control=True)
        cls.run_ = run
        windows = run.wait_until_shown(START_TIMEOUT)
        token = run.bridge_token()
        headers = "\r\n".join([f"Origin: {LOCAL_ORIGIN}", "Content-Type: application/octet-stream",
                               f"Bridge-Token: {token}"])
        cls.answers = {size: run.command("resource", "http://ipc.localhost/echo", "POST", headers,
                                         body_of_size(size)) for size in SIZES}
        run.close_window(windows[0])
        cls.exit_code = run.wait_exit(EXIT_TIMEOUT)
        cls.log = run.log()

    def test_every_body_reaches_the_server_whole(self):
        for size, answer in self.answers.items():
            with self.subTest(size=size):
                self.assertTrue(answer["filtered"] and answer["response"], answer)
                self.assertEqual((answer["status"], answer["reason"]), (200, "OK"))
                headers = headers_of(answer)
                # "ok": the method, the token header and the local Origin header arrived as sent.
                self.assertEqual(headers.get("Bridge-Result"), "ok", bytes.fromhex(answer["body_hex"])[:200])
                self.assertEqual(headers.get("Access-Control-Allow-Origin"), LOCAL_ORIGIN)
                received = bytes.fromhex(answer["body_hex"])
                self.assertEqual(len(received), size)
                self.assertEqual(received, body_of_size(size))

    def test_the_body_is_read_in_chunks_of_1024_bytes_to_its_end(self):
        # Each request's reads lie between the answer before it and its own answer.
        answered = [i for i, e in enumerate(self.log) if e.get("answer") == "WebResourceRequested"]
        self.assertEqual(len(answered), len(SIZES))
        start = 0
        for size, end in zip(SIZES, answered):
            with self.subTest(size=size):
                reads = [e for e in self.log[start:end] if e.get("call") == "RequestBody.Read"]
                self.assertEqual({r["cb"] for r in reads}, {CHUNK})
                self.assertEqual(sum(r["read"] for r in reads), size)
            start = end

    def test_the_run_ends_cleanly(self):
        self.assertEqual(self.exit_code, 0, f"stderr: {self.run_.stderr_lines()}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
