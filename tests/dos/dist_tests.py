#!/usr/bin/env python3
"""Vestrel in DOSBox as a user installs it: in a folder of its own and started from
another directory, from the FreeDOS package unpacked into C:\\FDOS, and from the floppy
image as drive A:.

    dist_tests.py --build BUILD_DIR CASE
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dos_tests  # noqa: E402
import resident_tests  # noqa: E402

# A parameter file unlike the bundled one: its first rate item is 7.
OWN_VRL = b"\\0017s,\\0018s\r\n\r\n\r\n\r\n\r\n\\024\r\n\r\n\r\n"


def make_settings(build, path, *assignments):
    tool = os.path.join(build, "tools", "vestrel-settings", "vestrel-settings")
    subprocess.run([tool, "set", path] + list(assignments), check=True,
                   stdout=subprocess.DEVNULL)


def case_elsewhere(build, c):
    """VESTREL.COM in C:\\VESTREL\\BIN with its own DEFAULT.VRL and VESTREL.VRS, started
    from C:\\, which has neither: it installs with both files beside it, names them, and
    speaks at its parameter file's rate; -r by the same path removes it."""
    with tempfile.TemporaryDirectory() as tmp:
        drive = os.path.join(tmp, "c")
        folder = os.path.join(drive, "VESTREL", "BIN")
        os.makedirs(folder)
        shutil.copy(os.path.join(build, "dos", "VESTREL.COM"), folder)
        with open(os.path.join(folder, "DEFAULT.VRL"), "wb") as f:
            f.write(OWN_VRL)
        make_settings(build, os.path.join(folder, "VESTREL.VRS"), "sounds=beeps")
        blocks, synth = dos_tests.run(
            build, ["C:\\VESTREL\\BIN\\VESTREL", "C:\\VESTREL\\BIN\\VESTREL -r"],
            "--no-vrl", "--drive", drive)
    text = dos_tests.lines(blocks[0])
    for line in ("Parameters loaded from C:\\VESTREL\\BIN\\DEFAULT.VRL.",
                 "Settings loaded from C:\\VESTREL\\BIN\\VESTREL.VRS."):
        # Console lines keep the runner's escapes: a backslash is doubled.
        c.equal("start-up says " + line, line.replace("\\", "\\\\") in text, True)
    c.equal("no missing-file message",
            any("not found" in line for line in text), False)
    c.equal("installed", text[-1:], ["Vestrel installed"])
    c.equal("COM1: the folder's cut-off string and first rate", synth, ["\\x18\\x017s"])
    c.equal("removed", dos_tests.lines(blocks[1])[-1:],
            ["Previous copy of VRL detected and successfully removed."])


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(dos_tests.main(CASES))
