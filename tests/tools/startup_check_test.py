#!/usr/bin/env python3
"""tools/startup-check on small made-up programs: the stack-budget test's programs, with a
fake nm that lays the functions out one after another and puts those made start-up-only
past __startup_start.

    startup_check_test.py TOOL
"""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stack_budget_test as sbt  # noqa: E402

TOOL = None


class Program(sbt.Program):
    """A made-up VESTREL whose start-up-only functions lie after the resident ones."""

    def __init__(self, root):
        super().__init__(root, slice_size=400)
        self.startup = []

    def startup_only(self, name, calls=()):
        self.cpp(name, 8, calls)
        self.startup.append(name)

    def build(self):
        for name in self.startup:
            self.functions[name] = self.functions.pop(name)
        super().build()
        # The addresses the listing gives them: 4 bytes an instruction from 0x100.
        addr, rows, first = 0x100, [], None
        for name, lines in self.functions.items():
            if name in self.startup and first is None:
                first = addr
            rows.append("%08x %08x T %s" % (addr, 4 * len(lines), name))
            addr += 4 * len(lines)
        marks = [("__resident_start", 0x100), ("__startup_start", first or addr),
                 ("__startup_end", addr + 16)]
        rows += ["%08x T %s" % (a, n) for n, a in marks]
        self.write("prog.elf.nm", "\n".join(rows) + "\n")
        nm = self.write("nm", textwrap.dedent("""\
            #!%s
            import sys
            sys.stdout.write(open(sys.argv[-1] + ".nm").read())
            """ % sys.executable))
        os.chmod(nm, 0o755)

    def check(self):
        self.build()
        out = os.path.join(self.root, "startup.txt")
        r = subprocess.run([sys.executable, TOOL, "--objects", os.path.join(self.root, "obj"),
                            "--elf", os.path.join(self.root, "prog.elf"),
                            "--objdump", os.path.join(self.root, "objdump"),
                            "--nm", os.path.join(self.root, "nm"), "--unreached", "--out", out],
                           capture_output=True, text=True)
        return r, os.path.exists(out)


class StartupCheck(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.p = Program(self.dir.name)
        # A hook that calls say, which calls send; vestrel_main is start-up's own.
        self.p.hook("KEY", "key_handler", 12, calls=["say"])
        self.p.cpp("say", 8, calls=["send"])
        self.p.cpp("send", 4)
        self.p.cpp("seldom", 4)

    def tearDown(self):
        self.dir.cleanup()

    def test_start_up_code_no_hook_reaches_passes(self):
        self.p.startup_only("vestrel_main", calls=["install", "say"])
        self.p.startup_only("install")
        r, kept = self.p.check()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertTrue(kept)
        self.assertIn("every function the hooks reach is resident (3)", r.stdout)
        # Resident but reached by no hook: a candidate for the start-up part.
        self.assertIn("unreached resident function: seldom (4 bytes)", r.stdout)
        self.assertNotIn("unreached resident function: send", r.stdout)
        self.assertNotIn("vestrel_main", r.stdout)

    def test_a_start_up_function_a_hook_reaches_fails_with_its_path(self):
        # Directly, through a resident caller, and through a tail call.
        cases = [
            ("called by the hook", lambda p: p.hook("VID", "vid_handler", 4, calls=["setup"]),
             "reached by void vid_handler(HookRegs*, HookBlock*) > void setup()\n"),
            ("under a resident function", lambda p: p.cpp("send", 4, calls=["setup"]),
             "reached by void key_handler(HookRegs*, HookBlock*) > void say() > void send() > "
             "void setup()\n"),
            ("a tail call", lambda p: p.cpp("seldom", 4, jumps=["setup"]) or
             p.hook("TICK", "tick_handler", 4, calls=["seldom"]),
             "reached by void tick_handler(HookRegs*, HookBlock*) > void seldom() > void setup()\n"),
        ]
        for name, change, path in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as d:
                self.p = Program(d)
                self.p.hook("KEY", "key_handler", 12, calls=["say"])
                self.p.cpp("say", 8, calls=["send"])
                self.p.cpp("send", 4)
                self.p.cpp("seldom", 4)
                change(self.p)
                self.p.startup_only("setup")
                r, kept = self.p.check()
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                self.assertFalse(kept, "the report of a failed check stays behind")
                self.assertIn("void setup() lies in the start-up part, reached by", r.stderr)
                self.assertIn(path, r.stderr)


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
