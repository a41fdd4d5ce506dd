#!/usr/bin/env python3
"""tools/package on small made-up files: the DOS text, the package and the image it
makes, and the faults its checks find.

    package_test.py TOOL
"""

import io
import os
import subprocess
import sys
import tempfile
import unittest
import zipfile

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


# 2024-03-05 06:07:08 UTC: the time the made-up source carries.
EPOCH = "1709618828"


def run_dist(*args):
    env = dict(os.environ, SOURCE_DATE_EPOCH=EPOCH)
    return subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True, env=env)


class Dist(unittest.TestCase):
    """A made-up source tree (no git checkout: every file outside build folders), a
    program file with a version text, and the two DOS texts."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        root = self.root = os.path.join(self.tmp.name, "src")
        files = {
            "DEFAULT.VRL": b"\\0013s\r\n\r\n\r\n\r\n\r\n\\024\r\n\r\n\r\n",
            "params/OTHER.VRL": b"\\0015s\n\n\n\n\n\\024\n\n\n",
            "LICENSE": b"the licence\n",
            "docs/manual.txt": b"the manual\n",
            "src/main.cpp": b"int main() {}\n",
            "build/dist/VESTREL.ZIP": b"an earlier build",
        }
        for name, data in files.items():
            self.write(os.path.join(root, name), data)
        self.com = self.write(os.path.join(self.tmp.name, "VESTREL.COM"),
                              b"\xe9code Vestrel V9.99Z\0more")
        self.texts = os.path.join(self.tmp.name, "texts")
        self.write(os.path.join(self.texts, "VESTREL.TXT"), b"the manual\r\n")
        self.write(os.path.join(self.texts, "LICENSE.TXT"), b"the licence\r\n")
        self.out = os.path.join(self.tmp.name, "dist")

    def tearDown(self):
        self.tmp.cleanup()

    @staticmethod
    def write(path, data):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def dist(self, out=None):
        r = run_dist("dist", "--com", self.com, "--texts", self.texts, "--source", self.root,
                     "--out", out or self.out)
        self.assertEqual(r.returncode, 0, r.stderr)

    def check(self):
        return run("check", self.out)

    def test_the_package_and_the_image_hold_what_a_user_needs(self):
        self.dist()
        r = self.check()
        self.assertEqual(r.returncode, 0, r.stderr)
        zpath = os.path.join(self.out, "VESTREL.ZIP")
        with zipfile.ZipFile(zpath) as z:
            files = sorted(n for n in z.namelist() if not n.endswith("/"))
            self.assertEqual(files, ["APPINFO/VESTREL.LSM", "BIN/DEFAULT.VRL", "BIN/VESTREL.COM",
                                     "BIN/VRL/OTHER.VRL", "DOC/VESTREL/LICENSE.TXT",
                                     "DOC/VESTREL/VESTREL.TXT", "SOURCE/VESTREL/SOURCES.ZIP"])
            self.assertEqual(z.read("BIN/VRL/OTHER.VRL"), b"\\0015s\r\n\r\n\r\n\r\n\r\n\\024\r\n\r\n\r\n")
            self.assertEqual(z.getinfo("BIN/VESTREL.COM").date_time, (2024, 3, 5, 6, 7, 8))
            lsm = z.read("APPINFO/VESTREL.LSM").decode()
            self.assertIn("Version:        9.99Z\r\n", lsm)
            self.assertIn("Entered-date:   2024-03-05\r\n", lsm)
            with zipfile.ZipFile(io.BytesIO(z.read("SOURCE/VESTREL/SOURCES.ZIP"))) as src:
                self.assertEqual(sorted(src.namelist()),
                                 ["vestrel/DEFAULT.VRL", "vestrel/LICENSE",
                                  "vestrel/docs/manual.txt", "vestrel/params/OTHER.VRL",
                                  "vestrel/src/main.cpp"])
        with open(os.path.join(self.out, "VESTREL.LSM"), "rb") as f:
            self.assertEqual(f.read(), lsm.encode())
        image = os.path.join(self.out, "VESTREL.IMG")
        for name, want in (("VESTREL.COM", self.com), ("VRL/OTHER.VRL", None)):
            got = subprocess.run(["mtype", "-i", image, "::/" + name], capture_output=True)
            self.assertEqual(got.returncode, 0, name)
            if want:
                with open(want, "rb") as f:
                    self.assertEqual(got.stdout, f.read())

    def test_the_same_source_makes_the_same_bytes(self):
        self.dist()
        again = os.path.join(self.tmp.name, "again")
        self.dist(again)
        for name in ("VESTREL.ZIP", "VESTREL.IMG"):
            with open(os.path.join(self.out, name), "rb") as a, \
                    open(os.path.join(again, name), "rb") as b:
                self.assertTrue(a.read() == b.read(), name)

    def rewrite_package(self, change):
        """The package again, each entry through change(name, data): (name, data, method)
        to keep, or None to leave it out."""
        zpath = os.path.join(self.out, "VESTREL.ZIP")
        with zipfile.ZipFile(zpath) as z:
            entries = [(i.filename, z.read(i.filename)) for i in z.infolist() if not i.is_dir()]
        with zipfile.ZipFile(zpath, "w") as z:
            for name, data in entries:
                kept = change(name, data)
                if kept:
                    z.writestr(kept[0], kept[1], compress_type=kept[2])

    def test_check_finds_each_fault_of_a_package(self):
        deflated = zipfile.ZIP_DEFLATED
        lsm = "APPINFO/VESTREL.LSM"

        def without_field(name, data):
            if name == lsm:
                data = b"".join(l for l in data.splitlines(True) if not l.startswith(b"Copying"))
            return name, data, deflated

        cases = [
            ("a long name", lambda n, d: (n.replace("LICENSE.TXT", "LICENSES.TEXT"), d, deflated),
             "'LICENSES.TEXT' is no 8.3 name"),
            ("lower case", lambda n, d: (n.replace("BIN/", "bin/"), d, deflated),
             "'bin' is no 8.3 name"),
            ("a stored file", lambda n, d: (n, d, zipfile.ZIP_STORED if n.endswith(".VRL")
                                            else deflated), "BIN/DEFAULT.VRL: not deflated"),
            ("no parameter file", lambda n, d: None if n == "BIN/DEFAULT.VRL" else (n, d, deflated),
             "no BIN/DEFAULT.VRL"),
            ("an LSM field missing", without_field, "APPINFO/VESTREL.LSM: no Copying-policy"),
            ("the manual with LF", lambda n, d: (n, d.replace(b"\r\n", b"\n") if n.endswith(
                "VESTREL.TXT") else d, deflated), "VESTREL.TXT: the last line does not end"),
        ]
        for what, change, fault in cases:
            with self.subTest(what):
                self.dist()
                self.rewrite_package(change)
                r = self.check()
                self.assertEqual(r.returncode, 1)
                self.assertIn(fault, r.stderr)
        self.write(os.path.join(self.out, "VESTREL.ZIP"), b"PK no archive")
        self.assertIn("not a ZIP file", self.check().stderr)

    def test_check_finds_each_fault_of_an_image(self):
        image = os.path.join(self.out, "VESTREL.IMG")
        other = self.write(os.path.join(self.tmp.name, "OTHER"), b"another file\r\n")

        def truncated():
            with open(image, "r+b") as f:
                f.truncate(1024 * 1024)

        def no_fat():
            with open(image, "r+b") as f:
                f.seek(512)
                f.write(b"\0" * 9 * 512)

        cases = [
            ("truncated", truncated, "1048576 bytes, not a 1.44 MB floppy's 1474560"),
            ("its FAT wiped", no_fat, "fsck.fat -n"),
            ("a file changed", lambda: subprocess.run(
                ["mcopy", "-o", "-i", image, other, "::/DEFAULT.VRL"], check=True),
             "DEFAULT.VRL differs from the package's"),
            ("a file gone", lambda: subprocess.run(
                ["mdel", "-i", image, "::/VESTREL.TXT"], check=True), "no VESTREL.TXT"),
        ]
        for what, spoil, fault in cases:
            with self.subTest(what):
                self.dist()
                spoil()
                r = self.check()
                self.assertEqual(r.returncode, 1)
                self.assertIn(fault, r.stderr)


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
