#!/usr/bin/env python3
"""End-to-end tests of the resident program in DOSBox, through tools/dosbox-run.

    resident_tests.py --build BUILD_DIR CASE

Each case runs DOSBox once: the hook framework on the emulated processor (HOOKTEST),
installing and removing VESTREL.COM, and the screen reader at work under real keys
typed with xdotool, checked on the bytes the synthesizer receives on COM1.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dos_tests  # noqa: E402  (run, lines, Check)

run, lines = dos_tests.run, dos_tests.lines


def case_hooktest(build, c):
    """HOOKTEST exercises the framework and the dispatcher and counts its checks."""
    blocks, _ = run(build, ["HOOKTEST"], "--no-vrl", com="HOOKTEST.COM")
    text = lines(blocks[0])
    for line in text:
        if line.startswith("FAIL "):
            c.failures.append("HOOKTEST: " + line[5:])
    summary = re.match(r"(\d+) passed, (\d+) failed$", text[-1]) if text else None
    if not summary:
        c.failures.append("HOOKTEST printed no summary: %r" % text[-3:])
        return
    print("HOOKTEST: " + text[-1])
    c.equal("HOOKTEST failures", int(summary.group(2)), 0)
    c.equal("HOOKTEST exit code", blocks[0]["exit"], 0)


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("case", choices=sorted(CASES))
    args = ap.parse_args()
    c = dos_tests.Check()
    try:
        CASES[args.case](os.path.abspath(args.build), c)
    except AssertionError as e:
        c.failures.append(str(e))
    for f in c.failures:
        print("FAIL: " + f)
    print("%s: %s" % (args.case, "failed" if c.failures else "passed"))
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())
