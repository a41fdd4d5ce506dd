#!/usr/bin/env python3
"""End-to-end tests of the real DOS programs in DOSBox, through tools/dosbox-run.

    dos_tests.py --build BUILD_DIR CASE

Each case runs DOSBox once and checks what a user would see: the console text of
each command, its exit code and the bytes COM1 carried.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RUNNER = os.path.join(ROOT, "tools", "dosbox-run")


# --no-umb for the whole case (main's --no-umb): the resident program in conventional
# memory, for the cases that run in both placements.
CASE_OPTIONS = []


def run(build, commands, *options, com="VESTREL.COM", echo=True, timeout=300):
    """dosbox-run's output as a list of commands: {command, console, exit}, and the
    synth lines. echo: print that output too."""
    argv = [sys.executable, RUNNER, "--com", os.path.join(build, "dos", com)] + CASE_OPTIONS
    argv += list(options) + list(commands)
    proc = subprocess.run(argv, capture_output=True, text=True, timeout=timeout)
    if echo:
        print(proc.stdout, end="")
    if proc.returncode != 0:
        if not echo:
            print(proc.stdout[-4000:], end="")
        raise AssertionError("dosbox-run failed (%d): %s" % (proc.returncode, proc.stderr))
    blocks, synth = [], []
    for line in proc.stdout.splitlines():
        kind, _, rest = line.partition(": ")
        if kind == "command":
            blocks.append({"command": rest, "console": [], "exit": None})
        elif kind == "console":
            blocks[-1]["console"].append(rest)
        elif kind == "exit":
            blocks[-1]["exit"] = int(rest)
        elif kind == "synth":
            synth.append(rest)
    return blocks, synth


def lines(block):
    """A command's console lines, line ends left out, CR LF and LF alike."""
    return [re.sub(r"(\\r)?(\\n)?$", "", l) for l in block["console"]]


class Check:
    def __init__(self):
        self.failures = []

    def equal(self, what, got, want):
        if got != want:
            self.failures.append("%s: got %r, want %r" % (what, got, want))


def size_report(build):
    """The build's figures: the upper-memory block, and in conventional memory the
    image (PSP to BSS end) and the whole resident part (with the hook stacks), in
    paragraphs."""
    with open(os.path.join(build, "dos", "VESTREL.size")) as f:
        text = f.read()
    upper = re.search(r"upper memory: (\d+) paragraphs", text)
    image = re.search(r"\((\d+) paragraphs\) from the PSP", text)
    full = re.search(r"conventional memory: (\d+) paragraphs", text)
    return int(upper.group(1)), int(image.group(1)), int(full.group(1))


def case_seam(build, c):
    """The real-mode seam on its own (SEAMTEST): console, INT 14h, a file read, flags,
    ports, far copies and memory functions."""
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "DATA.TXT")
        with open(data, "wb") as f:
            f.write(b"two\r\nlines")
        blocks, synth = run(build, ["SEAMTEST a -b  c", "SEAMTEST"], "--no-vrl",
                            "--add", data, com="SEAMTEST.COM")
    checks = [
        "seamtest",
        "entry: esp high 0000, cs=ds=es=ss=psp yes",
        "heap: aligned yes, room yes, below the stack yes",
        "args: [a] [-b] [c]",
        "serial: sent, time-out no",
        "file: two",
        "lines|",
        "interrupt flag: yes yes yes yes, carry out yes, carry clear yes, es:bx out yes",
        "ports: 5A A5",
        "far copy: far, near yes",
        "memory: memmove up yes, down yes, memset/memcpy xxxxxxx, memcmp yes",
        "handler: direct call",
    ]
    c.equal("SEAMTEST with arguments", lines(blocks[0]), checks)
    c.equal("exit code with three arguments", blocks[0]["exit"], 43)
    c.equal("arguments of the second run", lines(blocks[1])[3], "args:")
    c.equal("exit code without arguments", blocks[1]["exit"], 40)
    c.equal("COM1 bytes", synth, ["\\x18\\x010sAB\\\\\\r", "\\xFF\\n\\x18\\x010sAB\\\\\\r",
                                  "\\xFF\\n"])


def case_keys(build, c):
    """Keys typed by xdotool reach a program's BIOS reads with their codes; the console
    is captured from the text screen."""
    blocks, _ = run(build, ["KEYS"], "--no-vrl", "--screen",
                    "--keys", "1:a A ! \\ space alt+2 alt+j ctrl+F ctrl+left f10 del pgdn esc enter",
                    com="KEYS.COM")
    want = ["key 1E61", "key 1E41", "key 0221", "key 2B5C", "key 3920", "key 7900",
            "key 2400", "key 2106", "key 7300", "key 4400", "key 5300", "key 5100", "key 011B",
            "key 1C0D"]
    c.equal("keys read", lines(blocks[0]), want)


# Where the resident part goes: the DOSBox options and the start, the console line
# that says so, and whether its block lies in upper memory.
PLACEMENTS = [
    ("upper memory", [], "VESTREL", "Vestrel moves to upper memory at ", True),
    ("no upper memory", ["--no-umb"], "VESTREL", "Vestrel stays in conventional memory.", False),
    ("-l", [], "VESTREL -l", "Vestrel stays in conventional memory.", False),
]


def case_install(build, c):
    """A start with DEFAULT.VRL, in each placement: the banner, the synthesizer's reset
    bytes, the placement line, "Vestrel installed", exit 0 and one resident block of the
    size the build reported: its own in upper memory, the program's own otherwise."""
    for name, options, command, where, upper in PLACEMENTS:
        blocks, synth = run(build, [command, "MCBLIST"], *options)
        text = lines(blocks[0])
        c.equal(name + ": first console line (a newline)", text[:1], [""])
        c.equal(name + ": banner's first line", text[1:2], ["Vestrel  V1.00A"])
        c.equal(name + ": last console text", text[-1:], ["Vestrel installed"])
        if len(text) < 2 or not text[-2].startswith(where):
            c.failures.append("%s: placement line %r, want %r" % (name, text[-2:-1], where))
        c.equal(name + ": exit code", blocks[0]["exit"], 0)
        c.equal(name + ": COM1 bytes: cut-off string, first rate item", synth, ["\\x18\\x013s"])
        resident = [l for l in lines(blocks[1]) if l.endswith(" VESTREL")]
        upper_size, _, full = size_report(build)
        if len(resident) != 1:
            c.failures.append("%s: no resident VESTREL block in %r" % (name, lines(blocks[1])))
            continue
        m = re.match(r"block ([0-9A-F]{4}) owner ([0-9A-F]{4}) paragraphs (\d+)", resident[0])
        seg, paras = int(m.group(1), 16), int(m.group(3))
        print("%s: resident VESTREL block at %04X: %d paragraphs" % (name, seg, paras))
        c.equal(name + ": block in upper memory", seg >= 0xA000, upper)
        if upper:
            c.equal(name + ": the placement line names the block", text[-2],
                    "%s%04Xh." % (where, seg))
            c.equal(name + ": upper-memory paragraphs", paras, upper_size)
        else:
            c.equal(name + ": conventional-memory paragraphs", paras, full)


def case_bad_parameter(build, c):
    """-q is refused after the banner with exit 106; nothing reaches the synthesizer."""
    blocks, synth = run(build, ["VESTREL -q", "VESTREL -b x"])
    for b in blocks:
        text = lines(b)
        c.equal(b["command"] + ": banner", text[1:2], ["Vestrel  V1.00A"])
        c.equal(b["command"] + ": last line", text[-1:], ["Bad parameter on command line!"])
        c.equal(b["command"] + ": exit code", b["exit"], 106)
    c.equal("COM1 bytes", synth, [])


def case_no_vrl(build, c):
    """Without DEFAULT.VRL the installation completes after its message, and the reset
    sends nothing."""
    blocks, synth = run(build, ["VESTREL"], "--no-vrl")
    text = lines(blocks[0])
    c.equal("last lines", text[-4:],
            ["", "DEFAULT.VRL not found ... no parameters for synthesiser.",
             "Vestrel moves to upper memory at D001h.", "Vestrel installed"])
    c.equal("exit code", blocks[0]["exit"], 0)
    c.equal("COM1 bytes", synth, [])


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def main(cases=CASES):
    """Runs the case named on the command line; shared by the other DOS test files."""
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--no-umb", action="store_true",
                    help="run the case in a DOSBox that offers no upper memory")
    ap.add_argument("case", choices=sorted(cases))
    args = ap.parse_args()
    if args.no_umb:
        CASE_OPTIONS.append("--no-umb")
    return report(args.case, lambda c: cases[args.case](os.path.abspath(args.build), c))


def report(name, body):
    """Runs body(check), prints each failure and the verdict; the exit status."""
    c = Check()
    try:
        body(c)
    except AssertionError as e:
        c.failures.append(str(e))
    for f in c.failures:
        print("FAIL: " + f)
    print("%s: %s" % (name, "failed" if c.failures else "passed"))
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())
