#!/usr/bin/env python3
"""tools/stack-budget on small made-up programs: a fake objdump serves each program's
symbol table (the build's figures among its absolute symbols), disassembly and the
section of the hooks' rows, written here as short listings.

    stack_budget_test.py TOOL
"""

import os
import re
import subprocess
import sys
import tempfile
import textwrap
import unittest

TOOL = None

# The dispatcher: 3 words on the entry stack (with the far call's 4 bytes: 10, so a
# hooked interrupt leaves 16), then 2 words on the fresh slice before the handler call.
# Back on the entry stack its depth is known only where the path that never left it
# joins.
DISPATCHER = [
    "push %bp", "push %ax", "push %bx", "jae {back}",
    "mov 0xa(%bx),%ss", "mov %dx,%sp",
    "pushf", "push %cs", "push $0x{on_slice}", "iret",  # the flags of entry back
    "on_slice: push %ax", "push %cx",
    "calll *%ecx",
    "pop %cx", "pop %ax", "mov %bp,%ss", "mov %ax,%sp",
    "back: pop %bx", "pop %ax", "pop %bp", "pop %sp", "iret",
]
TOP, HOOKED, DEVICE = 4, 16, 34

# An assembly helper in the form of the seam's dos_int: its own pushes, then an interrupt
# return into an outside handler that comes back through the frame pushed before it.
ASM_INT = [
    "pushl %ebp", "pushf", "pushf", "push %cs", "push $0x{resume}",
    "push %cx", "pushl %eax", "iret",
    "resume: push %ds", "pop %ds", "popf", "popl %ebp", "retl",
]
# In use where the handler starts: 4 (return address) + 4 + 2 + its return frame's 6.
ASM_INT_AT = 16


class Program:
    """A made-up VESTREL: sources with the build's facts, call graphs and a listing."""

    def __init__(self, root, slice_size=200, share=20):
        self.root, self.functions, self.frames, self.edges = root, {}, {}, []
        self.figures = {"budget_slice_size": slice_size, "budget_bios_share": share,
                        "budget_dispatch_slots": HOOKED - 6, "budget_dispatch_top": TOP,
                        "budget_seam_call_bytes": ASM_INT_AT - 4}
        self.hooks = []
        self.hooks_section = True
        self.asm("hook_dispatch", DISPATCHER)
        # The seam's calls of outside handlers, each the helper under its own labels.
        for name in ("dos_int", "dos_call_far", "dos_bios_int"):
            self.asm(name, [line.replace("resume", name + "_resume") for line in ASM_INT])

    def write(self, rel, text):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path

    def hook(self, ident, handler, frame, calls=(), jumps=()):
        self.hooks.append((ident, handler))
        self.cpp(handler, frame, calls, jumps, "(HookRegs*, HookBlock*)")

    def cpp(self, name, frame, calls=(), jumps=(), params="()"):
        """A compiled function: its frame and calls in the call graph, its calls and
        jumps in the listing too."""
        self.frames[name] = (frame, params)
        self.edges += [(name, c) for c in calls]
        self.functions[name] = ["calll {%s}" % c for c in calls] + \
            ["jmp {%s}" % j for j in jumps] + ["retl"]

    def asm(self, name, lines):
        self.functions[name] = list(lines)

    def build(self):
        ci = ['graph: { title: "/p/a.cpp"']
        for name, (frame, params) in self.frames.items():
            ci.append('node: { title: "%s" label: "void %s%s\\n/p/a.cpp:1:1\\n%d bytes (static)" }'
                      % (name, name, params, frame))
        for src, dst in self.edges:
            ci.append('edge: { sourcename: "%s" targetname: "%s" label: "/p/a.cpp:2:1" }'
                      % (src, dst))
        self.write("obj/a.cpp.ci", "\n".join(ci) + "\n}\n")
        # Addresses: 4 bytes an instruction, functions one after another from 0x100.
        addr, labels, placed = 0x100, {}, []
        for name, lines in self.functions.items():
            labels[name] = addr
            for line in lines:
                m = re.match(r"(\w+): (.*)", line)
                if m:
                    labels[m.group(1)] = addr
                    line = m.group(2)
                placed.append((name, addr, line))
                addr += 4
        owner = {a: n for n, a, _ in placed}

        def ref(m):
            target = labels[m.group(1)]
            off = target - labels[owner[target]]
            return "%x <%s%s>" % (target, owner[target], "+0x%x" % off if off else "")

        dis, syms, cur = ["", "prog.elf:     file format elf32-i386", ""], [], None
        for name, a, line in placed:
            if name != cur:
                dis += ["", "%08x <%s>:" % (a, name)]
                syms.append("%08x g     F .text\t%08x %s" % (a, 4 * len(self.functions[name]), name))
                cur = name
            line = re.sub(r"0x\{(\w+)\}", lambda m: "0x%x" % labels[m.group(1)], line)
            line = re.sub(r"\{(\w+)\}", ref, line)
            op, _, args = line.partition(" ")
            dis.append("%8x:\t%-6s %s" % (a, op, args.strip()))
        syms += ["%08x g       *ABS*\t00000000 %s" % (v, n) for n, v in self.figures.items()]
        self.write("prog.elf.t", "SYMBOL TABLE:\n" + "\n".join(syms) + "\n")
        self.write("prog.elf.d", "\n".join(dis) + "\n")
        # The hooks' rows as objdump -s shows them: the handler's address, little-endian,
        # and the name's four characters (a handler of no function: address 0).
        data = b"".join(labels.get(handler, 0).to_bytes(4, "little") + ident.rjust(4).encode()
                        for ident, handler in self.hooks)
        dump = ["", "prog.elf:     file format elf32-i386", ""]
        if self.hooks_section:
            dump.append("Contents of section .vestrel.hooks:")
            for at in range(0, len(data), 16):
                chunk = data[at:at + 16]
                words = " ".join(chunk[i:i + 4].hex() for i in range(0, len(chunk), 4))
                dump.append(" %04x %-35s  %s" % (at, words, chunk.decode(errors="replace")))
        self.write("prog.elf.s", "\n".join(dump) + "\n")
        self.write("prog.elf", "")
        objdump = self.write("objdump", textwrap.dedent("""\
            #!%s
            import sys
            kind = [a for a in sys.argv[1:] if a in ("-t", "-d", "-s")]
            if kind:
                sys.stdout.write(open(sys.argv[-1] + "." + kind[0][1]).read())
            """ % sys.executable))
        os.chmod(objdump, 0o755)

    def run(self, *extra):
        self.build()
        out = os.path.join(self.root, "budget.txt")
        r = subprocess.run([sys.executable, TOOL, "--objects", os.path.join(self.root, "obj"),
                            "--elf", os.path.join(self.root, "prog.elf"),
                            "--objdump", os.path.join(self.root, "objdump"), "--out", out]
                           + list(extra), capture_output=True, text=True)
        return r, os.path.exists(out)


def hook_line(report, name):
    """(total, call path figure, margin) and the path of one hook in the report."""
    lines = report.splitlines()
    for i, line in enumerate(lines):
        m = re.match(r"%s +\w+ +(\d+) bytes = \d+ \+ (\d+) \+ \d+, margin (-?\d+)" % name, line)
        if m:
            return tuple(int(g) for g in m.groups()), lines[i + 1].strip()
    raise AssertionError("no line for %s in:\n%s" % (name, report))


class StackBudget(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.p = Program(self.dir.name)

    def tearDown(self):
        self.dir.cleanup()

    def budget(self, *extra):
        r, kept = self.p.run(*extra)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertTrue(kept)
        return r.stdout

    def refused(self, status, *extra):
        r, kept = self.p.run(*extra)
        self.assertEqual(r.returncode, status, r.stdout + r.stderr)
        self.assertFalse(kept, "the report of a failed check stays behind")
        return r.stdout + r.stderr

    def test_frames_add_up_along_the_deepest_path(self):
        # key: 12 > a 20 > c 30 = 62 beats 12 > b 8 > the assembly helper (16 + share 20).
        self.p.hook("KEY", "key_handler", 12, calls=["a", "b"])
        self.p.cpp("a", 20, calls=["c"])
        self.p.cpp("b", 8, calls=["bios_int"])
        self.p.cpp("c", 30)
        self.p.asm("bios_int", ASM_INT)
        # vid: the helper's handler is its deepest point: 10 > 16 + 20.
        self.p.hook("VID", "vid_handler", 10, calls=["bios_int"])
        report = self.budget()
        total = TOP + 62 + HOOKED + DEVICE
        self.assertEqual(hook_line(report, "KEY"), ((total, 62, 200 - total),
                         "void key_handler(HookRegs*, HookBlock*) 12 > void a() 20 > void c() 30"))
        (total, path, _), shown = hook_line(report, "VID")
        self.assertEqual((path, total), (10 + ASM_INT_AT + 20, TOP + 46 + HOOKED + DEVICE))
        self.assertIn("bios_int (assembly) %d > BIOS, DOS or chained handler 20" % ASM_INT_AT,
                      shown)
        self.assertIn("slice 200 bytes", report)

    def test_a_tail_call_takes_the_callers_place(self):
        # tick jumps to t (30) after calling s (4): max(10 + 4, 30), not 10 + 30.
        self.p.hook("TICK", "tick_handler", 10, calls=["s"], jumps=["t"])
        self.p.cpp("s", 4)
        self.p.cpp("t", 30)
        (_, path, _), shown = hook_line(self.budget(), "TICK")
        self.assertEqual(path, 30)
        self.assertIn("tick_handler(HookRegs*, HookBlock*) (tail call) 0 > void t() 30", shown)

    def test_assembly_frames_come_from_the_code(self):
        # Each variant of the helper against its figure on the deepest path (share 20).
        cases = [
            ("as written", ASM_INT, ASM_INT_AT + 20),
            ("64 more bytes before the handler",
             ASM_INT[:1] + ["sub $0x40,%sp"] + ASM_INT[1:11] + ["add $0x40,%sp"] + ASM_INT[11:],
             ASM_INT_AT + 64 + 20),
            ("a software interrupt", ["push %ax", "push %bx", "int $0x21", "pop %bx", "pop %ax",
                                      "retl"], 4 + 4 + 6 + 20),
            ("a far call", ["pushl %eax", "lcall *0x10(%bx)", "popl %eax", "retl"],
             4 + 4 + 4 + 20),
            ("own frame deeper than its interrupt",
             ["int $0x10"] + ["pushl %eax"] * 12 + ["add $0x30,%esp", "retl"], 4 + 48),
        ]
        for name, code, expected in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as d:
                self.p = Program(d, slice_size=400)
                self.p.hook("KEY", "key_handler", 0, calls=["helper"])
                self.p.asm("helper", code)
                self.assertEqual(hook_line(self.budget(), "KEY")[0][1], expected)

    def test_code_the_check_cannot_follow_fails(self):
        cases = [
            ("paths meet at two depths", ["jz {join}", "push %ax", "join: retl"],
             "paths meet with 6 and 4 bytes in use"),
            ("a push after the stack is moved", ["mov %ax,%sp", "push %ax", "retl"],
             "uses a stack of unknown depth"),
            ("SP aligned", ["and $0xfff0,%sp", "retl"], "changes SP in a way"),
            ("a handler with no way back", ["push %cx", "pushl %eax", "iret"],
             "returns where the check cannot tell"),
            ("recursion", ["calll {key_handler}", "retl"], "recursion: "),
        ]
        for name, code, message in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as d:
                self.p = Program(d)
                self.p.hook("KEY", "key_handler", 8, calls=["helper"])
                self.p.asm("helper", code)
                self.assertIn(message, self.refused(2))

    def test_over_the_slice_and_short_of_the_margin(self):
        # key needs 12 > a 20: TOP + 32 + HOOKED + DEVICE = 86 of a 200-byte slice.
        self.p.hook("KEY", "key_handler", 12, calls=["a"])
        self.p.cpp("a", 20)
        self.p.hook("VID", "vid_handler", 4)
        margin = 200 - (TOP + 32 + HOOKED + DEVICE)
        self.assertIn("margin %d\n" % margin, self.budget("--min-margin", str(margin)))
        out = self.refused(1, "--min-margin", str(margin + 1))
        self.assertIn("margin %d  SHORT" % margin, out)
        self.assertIn("KEY leaves less than %d bytes" % (margin + 1), out)
        self.p.cpp("a", 20 + margin + 1)
        out = self.refused(1)
        self.assertIn("margin -1  OVER", out)
        self.assertIn("KEY needs more than the 200-byte slice", out)

    def test_the_program_names_the_slice_and_the_hooks(self):
        # No sources at all: the figures and the hooks come from the linked program alone,
        # however their declarations are written.
        self.p = Program(self.dir.name, slice_size=120)
        self.p.hook("IDLE", "idle_handler", 4)
        self.p.hook("KBD", "kbd_handler", 6)
        report = self.budget()
        self.assertFalse(os.path.exists(os.path.join(self.dir.name, "src")))
        self.assertIn("slice 120 bytes", report)
        self.assertEqual([m.group(1) for m in re.finditer(r"^(\w+) +\w+ +\d+ bytes", report, re.M)],
                         ["IDLE", "KBD"])

    def test_a_missing_fact_is_named(self):
        def no_share(p):
            del p.figures["budget_bios_share"]

        def no_section(p):
            p.hooks_section = False

        def handler_elsewhere(p):
            p.hooks.append(("VID", "no_such_handler"))

        def records_disagree(p):
            p.figures["budget_dispatch_top"] = TOP + 2

        def seam_check_short(p):
            p.figures["budget_seam_call_bytes"] = ASM_INT_AT - 4 - 2

        cases = [
            ("the BIOS share", no_share, "no symbol budget_bios_share in "),
            ("the hooks' rows", no_section, "no rows of 8 bytes in the section .vestrel.hooks"),
            ("a handler that is no function", handler_elsewhere,
             "hook VID: its handler's address 0x0 is no function"),
            ("the dispatcher's code and records disagree", records_disagree,
             "hook_dispatch keeps %d bytes on the slice when it calls the handler, its records"
             " (hooks/dispatch_frame.h, budget_dispatch_top) say %d" % (TOP, TOP + 2)),
            ("a seam call's check makes too little room", seam_check_short,
             "dos_int puts %d bytes on the stack before the handler runs; its stack check makes"
             " room for %d" % (ASM_INT_AT - 4, ASM_INT_AT - 6)),
        ]
        for name, change, message in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as d:
                self.p = Program(d)
                self.p.hook("KEY", "key_handler", 4)
                change(self.p)
                self.assertIn(message, self.refused(2))


if __name__ == "__main__":
    TOOL = sys.argv.pop(1)
    unittest.main()
