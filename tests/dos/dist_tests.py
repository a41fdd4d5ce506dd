#!/usr/bin/env python3
"""Vestrel in DOSBox as a user installs it: in a folder of its own and started from
another directory, from the FreeDOS package unpacked into C:\\FDOS, and from the floppy
image as drive A:.

    dist_tests.py --build BUILD_DIR CASE
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dos_tests  # noqa: E402
import resident_tests  # noqa: E402

# A parameter file unlike the bundled one: its first rate item is 7.
OWN_VRL = b"\\0017s,\\0018s\r\n\r\n\r\n\r\n\r\n\\024\r\n\r\n\r\n"


def escaped(line):
    """A console line as the runner prints it: a backslash doubled."""
    return line.replace("\\", "\\\\")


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
        resident_tests.settings_tool_file(build, folder, "VESTREL.VRS", "sounds=beeps")
        blocks, synth = dos_tests.run(
            build, ["C:\\VESTREL\\BIN\\VESTREL", "C:\\VESTREL\\BIN\\VESTREL -r"],
            "--no-vrl", "--drive", drive)
    text = dos_tests.lines(blocks[0])
    for line in ("Parameters loaded from C:\\VESTREL\\BIN\\DEFAULT.VRL.",
                 "Settings loaded from C:\\VESTREL\\BIN\\VESTREL.VRS."):
        c.equal("start-up says " + line, escaped(line) in text, True)
    c.equal("no missing-file message",
            any("not found" in line for line in text), False)
    c.equal("installed", text[-1:], ["Vestrel installed"])
    c.equal("COM1: the folder's cut-off string and first rate", synth, ["\\x18\\x017s"])
    c.equal("removed", dos_tests.lines(blocks[1])[-1:],
            ["Previous copy of VRL detected and successfully removed."])


# At the prompt after the installation: reading mode on and off again, then the shell
# ends.
PROMPT_KEYS = "alt+2 {reeding} enter {Exit} e x i t enter"


def check_user_start(c, blocks, synth, where, manual):
    """Installed from `where` (the folder of VESTREL.COM and DEFAULT.VRL) with the
    bundled parameter file, TYPE of the packaged manual as the file holds it, speech in
    reading mode at the prompt, and removal."""
    text = dos_tests.lines(blocks[0])
    c.equal("the parameter file used",
            escaped("Parameters loaded from %sDEFAULT.VRL." % where) in text, True)
    c.equal("installed", text[-1:], ["Vestrel installed"])
    c.equal("exit code", blocks[0]["exit"], 0)
    want = [escaped(l) for l in manual.decode("ascii").split("\r\n")[:-1]]
    got = dos_tests.lines(blocks[1])
    c.equal("TYPE VESTREL.TXT: the lines", len(got), len(want))
    c.equal("TYPE VESTREL.TXT: the text", got == want, True)
    c.equal("COM1 starts with the bundled cut-off string and first rate",
            "".join(synth).startswith("\\x18\\x013s"), True)
    resident_tests.in_order(c, "speech at the prompt", resident_tests.phrases(synth),
                            ["reeding", "Exit"])
    c.equal("removed", dos_tests.lines(blocks[3])[-1:],
            ["Previous copy of VRL detected and successfully removed."])


def case_package(build, c):
    """The FreeDOS package unpacked into C:\\FDOS in its folder layout, as FreeDOS's
    installer puts it: C:\\FDOS\\BIN\\VESTREL, started from C:\\, installs with the packaged
    DEFAULT.VRL and speaks; TYPE shows the packaged manual."""
    import zipfile
    with tempfile.TemporaryDirectory() as tmp:
        drive = os.path.join(tmp, "c")
        with zipfile.ZipFile(os.path.join(build, "dist", "VESTREL.ZIP")) as z:
            z.extractall(os.path.join(drive, "FDOS"))
            manual = z.read("DOC/VESTREL/VESTREL.TXT")
        blocks, synth = dos_tests.run(
            build, ["C:\\FDOS\\BIN\\VESTREL", "TYPE C:\\FDOS\\DOC\\VESTREL\\VESTREL.TXT",
                    "COMMAND", "C:\\FDOS\\BIN\\VESTREL -r"],
            "--no-vrl", "--drive", drive, "--keys", "3:" + PROMPT_KEYS, echo=False)
    check_user_start(c, blocks, synth, "C:\\FDOS\\BIN\\", manual)


def case_floppy(build, c):
    """The floppy image as drive A: (imgmount -t floppy): A:\\VESTREL, started from C:,
    installs with the image's DEFAULT.VRL and speaks; TYPE shows its manual."""
    with tempfile.TemporaryDirectory() as tmp:
        image = os.path.join(tmp, "VESTREL.IMG")
        shutil.copy(os.path.join(build, "dist", "VESTREL.IMG"), image)
        with open(os.path.join(build, "dist", "VESTREL.TXT"), "rb") as f:
            manual = f.read()
        blocks, synth = dos_tests.run(
            build, ["A:\\VESTREL", "TYPE A:\\VESTREL.TXT", "COMMAND", "A:\\VESTREL -r"],
            "--no-vrl", "--floppy", image, "--keys", "3:" + PROMPT_KEYS, echo=False)
    check_user_start(c, blocks, synth, "A:\\", manual)


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    sys.exit(dos_tests.main(CASES))
