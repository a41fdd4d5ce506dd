#!/usr/bin/env python3
"""tools/package on small made-up files: the DOS text it makes, and the faults it finds.

    package_test.py TOOL
"""

import os
import subprocess
import sys
import tempfile
import unittest

TOOL = None


def run(*args):
    return subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True)


class Texts(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def file(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_text_has_cr_lf_and_passes_its_own_check(self):
        src = self.file("manual.txt", b"Heading\n\n" + b"x" * 79 + b"\nlast\n")
        out = os.path.join(self.dir, "OUT.TXT")
        r = run("text", src, out)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), b"Heading\r\n\r\n" + b"x" * 79 + b"\r\nlast\r\n")
        self.assertEqual(run("check-text", out).returncode, 0)

    def test_a_source_that_would_not_make_dos_text_is_refused(self):
        cases = [
            (b"x" * 80 + b"\n", "line 1: 80 columns"),
            (b"ok\n\tindented\n", "line 2, column 1: a tab"),
            ("caf\u00e9\n".encode(), "line 1, column 4: byte C3h"),
            (b"ok\nbox \xc4\xc4\n", "line 2, column 5: byte C4h"),
            (b"ok\r\nno\n", "line 1: a CR LF line end"),
            (b"no line end", "the last line has no line end"),
        ]
        for data, fault in cases:
            with self.subTest(fault=fault):
                out = os.path.join(self.dir, "OUT.TXT")
                if os.path.exists(out):
                    os.remove(out)
                r = run("text", self.file("bad.txt", data), out)
                self.assertEqual(r.returncode, 1)
                self.assertIn(fault, r.stderr)
                self.assertFalse(os.path.exists(out), "nothing written for a bad source")

    def test_check_finds_each_fault_of_a_dos_text(self):
        cases = [
            (b"one\r\ntwo\n", "the last line does not end with CR LF"),
            (b"one\ntwo\r\n", "line 1: a line end other than CR LF"),
            (b"one\r\n" + b"y" * 81 + b"\r\n", "line 2: 81 columns"),
            (b"\x1a\r\n", "line 1, column 1: byte 1Ah"),
            (b"", "the file is empty"),
        ]
        for data, fault in cases:
            with self.subTest(fault=fault):
                r = run("check-text", self.file("T.TXT", data))
                self.assertEqual(r.returncode, 1)
                self.assertIn(fault, r.stderr)

    def test_check_names_every_file_at_fault(self):
        good = self.file("GOOD.TXT", b"fine\r\n")
        bad = self.file("BAD.TXT", b"fine\n")
        r = run("check-text", bad, good)
        self.assertEqual(r.returncode, 1)
        self.assertIn("BAD.TXT", r.stderr)
        self.assertNotIn("GOOD.TXT", r.stderr)


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
