"""The reading of the stand-in runtime's call log while the stand-in writes it: only complete lines
are entries, wherever the line being written is cut. Needs no Wine."""

import json
import os
import tempfile
import unittest

from wine_session import read_call_log

ENTRIES = [{"t_us": 1, "call": "ICoreWebView2.Navigate", "uri": "https://game.example/play/"},
           {"t_us": 2, "observation": "title", "text": "Jeu \u00e9t\u00e9 \u2028 \U0001f3b2"}]


class CallLogTest(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="talvenor-call-log-")
        self.addCleanup(self.folder.cleanup)
        self.path = os.path.join(self.folder.name, "webview2-calls.jsonl")

    def test_a_line_being_written_is_no_entry_yet(self):
        written = b"".join(json.dumps(entry, ensure_ascii=False).encode("utf-8") + b"\n" for entry in ENTRIES)
        last = written.rindex(b"{")
        # (the bytes on disk, the entries read from them)
        cases = [
            (b"", []),
            (written, ENTRIES),
            (written[:last], ENTRIES[:1]),
            (written[:last + 20], ENTRIES[:1]),                       # within the JSON
            (written[:written.index("\u00e9".encode()) + 1], ENTRIES[:1]),  # within a UTF-8 sequence
            (written[:-1], ENTRIES[:1]),                              # all but the newline
        ]
        for data, entries in cases:
            with self.subTest(data=data[-24:]):
                with open(self.path, "wb") as writer:
                    writer.write(data)
                self.assertEqual(read_call_log(self.path), entries)

    def test_no_log_yet_is_no_entry(self):
        self.assertEqual(read_call_log(self.path), [])


if __name__ == "__main__":
    unittest.main()
