#!/usr/bin/env python3
"""Long runs of VESTREL.COM in DOSBox (label "soak"), each reporting what it did and found.

    soak_tests.py --build BUILD_DIR [--seconds N] [--seed N] CASE

cycles.MACHINE  100 installations and removals, DOS's free memory compared after each
keys.MACHINE    random keys for about --seconds at the DOS prompt and in reading mode,
                settings files saved and loaded through the dialogue; afterwards DOS
                still answers, -r removes Vestrel and the free memory is back
keys.rows43, keys.rows50
                the same on a VGA screen of 43 or 50 rows

MACHINE is one of DOSBox's machine types: svga, vgaonly, ega, cga, hercules.
A failing random run is repeated exactly with the --seed it printed.
"""

import argparse
import os
import random
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dos_tests  # noqa: E402  (run, lines, Check, main's report format)

lines = dos_tests.lines
MACHINES = {"svga": "svga_s3", "vgaonly": "vgaonly", "ega": "ega", "cga": "cga",
            "hercules": "hercules"}
CYCLES = 100
INSTALLED = "Vestrel installed"
REMOVED = "Previous copy of VRL detected and successfully removed."
NOT_FOUND = "Previous copy of VRL not found -- aborting."
# dosbox-run's pace: its key delay plus starting xdotool once per key.
SECONDS_PER_KEY = 0.13


VERBOSE = False


def run(build, commands, seconds, *options):
    """dos_tests.run with MEMFREE and ROWS on C:, quiet: the soak reports its own lines.
    On a failure dosbox-run's whole output is printed."""
    extra = ["--timeout", str(seconds)]
    for tool in ("MEMFREE.COM", "ROWS.COM"):
        extra += ["--add", os.path.join(build, "dos", tool)]
    return dos_tests.run(build, commands, *(extra + list(options)), echo=VERBOSE,
                         timeout=seconds + 60)


def free_of(block):
    m = re.match(r"free (\d+)$", lines(block)[-1]) if lines(block) else None
    if not m:
        raise AssertionError("%s printed no free memory: %r" % (block["command"], lines(block)))
    return int(m.group(1))


def memory_chain(block):
    """MCBLIST's chain: the VESTREL blocks' sizes, and the paragraphs that free blocks of
    upper memory span, their headers included (DOS joins free neighbours only later)."""
    vestrel, upper_free = [], 0
    for line in lines(block):
        m = re.match(r"block ([0-9A-F]{4}) owner ([0-9A-F]{4}) paragraphs (\d+)( VESTREL)?", line)
        if not m:
            continue
        if m.group(4):
            vestrel.append(int(m.group(3)))
        if m.group(2) == "0000" and int(m.group(1), 16) >= 0xA000:
            upper_free += int(m.group(3)) + 1
    if not lines(block):
        raise AssertionError("MCBLIST printed nothing")
    return vestrel, upper_free


def case_cycles(build, c, machine, args):
    """Installs and removes Vestrel CYCLES times; after each removal DOS's largest free
    block and the free upper memory must be what they were before the first installation,
    and no VESTREL block may be left."""
    commands = ["MEMFREE", "MCBLIST"] + ["VESTREL", "MCBLIST", "VESTREL -r", "MEMFREE",
                                         "MCBLIST"] * CYCLES
    started = time.time()
    blocks, _ = run(build, commands, 60 + 4 * CYCLES, "--machine", MACHINES[machine])
    before = free_of(blocks[0])
    _, upper_before = memory_chain(blocks[1])
    resident, after, bad = set(), set(), []
    for n in range(CYCLES):
        inst, chain, rem, free, chain_after = blocks[2 + 5 * n:7 + 5 * n]
        resident.add(tuple(memory_chain(chain)[0]))
        left, upper = memory_chain(chain_after)
        after.add((free_of(free), upper))
        if lines(inst)[-1:] != [INSTALLED] or inst["exit"] != 0:
            bad.append("cycle %d: VESTREL said %r, exit %s" % (n + 1, lines(inst)[-1:], inst["exit"]))
        if lines(rem)[-1:] != [REMOVED] or rem["exit"] != 0:
            bad.append("cycle %d: VESTREL -r said %r, exit %s" % (n + 1, lines(rem)[-1:], rem["exit"]))
        if free_of(free) != before or upper != upper_before or left:
            bad.append("cycle %d: after the removal %d paragraphs free (%d before), %d free in "
                       "upper memory (%d before), VESTREL blocks %r"
                       % (n + 1, free_of(free), before, upper, upper_before, left))
    print("soak %s: %d installations and removals on %s in %.0f s" % (
        "cycles." + machine, CYCLES, MACHINES[machine], time.time() - started))
    print("soak %s: before: %d paragraphs free, %d free in upper memory; VESTREL's block while "
          "installed: %s paragraphs; after each removal (free, upper free): %s" % (
              "cycles." + machine, before, upper_before,
              " or ".join(str(list(r)) for r in sorted(resident)), sorted(after)))
    c.failures += bad[:10]
    if len(resident) != 1:
        c.failures.append("the resident block changed between cycles: %r" % sorted(resident))


# Keys of the random runs. At the prompt every line starts with REM and holds no character
# that the shell would take for a redirection or a pipe, and no key that edits the line
# before the cursor or recalls an earlier one, so what is typed runs nothing.
PROMPT_CHARS = list("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                    ",.-=;'[]/\\`!@#$^&*()_+:?~") + ["space"] * 8
PROMPT_HOT = ["alt+l", "alt+i", "alt+o", "alt+k", "alt+g", "alt+s", "alt+m", "del",
              "capslock", "numlock", "scrolllock", "end"]
# In reading mode: every command key and keys that have none; not Enter, Ctrl+M and
# Ctrl+F, which leave it (the runs leave it on purpose), and no Ctrl+function key,
# which DOSBox keeps for itself.
READING_KEYS = (list("abcdefghijklmnopqrstuvwxyz0123456789,.@;/[]-=") +
                ["ctrl+" + k for k in "cdknopstu"] + ["ctrl+a", "ctrl+e", "ctrl+z"] +
                ["left", "right", "up", "down", "ctrl+left", "ctrl+right", "home", "end",
                 "pgup", "pgdn", "del", "ins", "backspace", "tab", "esc", "space",
                 "capslock", "numlock", "scrolllock", "alt+2", "alt+j", "alt+w", "alt+x"] +
                ["alt+" + k for k in "iokgslm"] + ["f%d" % n for n in range(1, 11)])
SETTINGS_FILES = ["S%d.SET" % n for n in range(1, 5)]


def spelt(name):
    return " ".join(name.lower())


def random_session(rng, seconds, last_row):
    """The key list of a random run, and what it holds: keys typed per kind of phase,
    and the settings files saved and loaded."""
    probe = "alt+2 {reeding} pgdn y {%d\\r} enter {Exit} " % last_row
    keys = [probe]
    count = {"prompt": 0, "reading": 0, "dialogue": 0}
    saved, loaded = [], []
    typed = 0
    while typed * SECONDS_PER_KEY < seconds:
        phase = rng.choice(["prompt", "prompt", "reading", "reading", "reading", "dialogue"])
        if phase == "prompt":
            part, length = ["r", "e", "m", "space"], 0
            for _ in range(rng.randint(3, 40)):
                if length and rng.random() < 0.1:
                    part.append("backspace")
                    length -= 1
                elif rng.random() < 0.2:
                    part.append(rng.choice(PROMPT_HOT))
                else:
                    part.append(rng.choice(PROMPT_CHARS))
                    length += 1
            part.append("enter")
        elif phase == "reading":
            part = [rng.choice(["alt+2", "alt+j"]), "{reeding}"]
            part += [rng.choice(READING_KEYS) for _ in range(rng.randint(5, 60))]
            part += ["enter", "{Exit}"]
        else:
            name = rng.choice(SETTINGS_FILES)
            if saved and rng.random() < 0.5:
                name = rng.choice(saved)
                loaded.append(name)
                part = ["l", "{Load from? }"]
            else:
                saved.append(name)
                part = ["s", "{Save to? }"]
            part = ["alt+2", "{reeding}", "ctrl+f", "{Load or Save? }"] + part
            part += [spelt(name), "enter"]
        n = sum(len(k.split()) for k in part if not k.startswith("{"))
        count[phase] += n
        typed += n
        keys.append(" ".join(part))
    keys += [probe, "e x i t enter"]
    return " ".join(keys), count, saved, loaded


def case_keys(build, c, screen, args):
    """A random session at the DOS prompt, in reading mode and in the settings dialogue,
    between a check of the screen's last row; then -r and the free memory."""
    rows = {"rows43": 43, "rows50": 50}.get(screen, 25)
    machine = MACHINES.get(screen, "svga_s3")
    seed = args.seed if args.seed is not None else random.randrange(1 << 32)
    rng = random.Random(seed)
    keys, count, saved, loaded = random_session(rng, args.seconds, rows - 1)
    name = "keys." + screen
    print("soak %s: seed %d, machine %s, %d rows, %d keys: %d at the prompt, %d in reading "
          "mode, %d in the dialogue (%d saves, %d loads)" % (
              name, seed, machine, rows, sum(count.values()), count["prompt"],
              count["reading"], count["dialogue"], len(saved), len(loaded)))
    commands = ["ROWS %d" % rows] if rows != 25 else []
    first = len(commands)
    commands += ["MEMFREE", "VESTREL", "COMMAND", "VESTREL -r", "MEMFREE", "VESTREL -r",
                 "MCBLIST"]
    started = time.time()
    with tempfile.TemporaryDirectory() as tmp:
        blocks, synth = run(build, commands, 120 + 3 * args.seconds, "--machine", machine,
                            "--keep", tmp, "--keys", "%d:%s" % (first + 3, keys))
        sizes = {}
        for f in set(saved):
            path = os.path.join(tmp, "c", f)
            sizes[f] = os.path.getsize(path) if os.path.exists(path) else None
    blocks = blocks[first:]
    spoken = "".join(synth)
    phrases = [p for p in re.split(r"\\r", spoken) if p.strip()]
    before, after = free_of(blocks[0]), free_of(blocks[4])
    print("soak %s: typed for %.0f s; COM1 carried %d phrases (%d \"Invalid key\")" % (
        name, time.time() - started, len(phrases), phrases.count("Invalid key")))
    print("soak %s: free %d paragraphs before, %d after the removal; VESTREL -r said %r, "
          "then %r" % (name, before, after, lines(blocks[3])[-1:], lines(blocks[5])[-1:]))
    print("soak %s: settings files %s" % (name, ", ".join(
        "%s %s bytes" % (f, sizes[f]) for f in sorted(sizes)) or "none"))
    c.equal("installation", lines(blocks[1])[-1:], [INSTALLED])
    c.equal("removal after the session", lines(blocks[3])[-1:], [REMOVED])
    c.equal("removal's exit code", blocks[3]["exit"], 0)
    c.equal("free paragraphs after the removal", after, before)
    c.equal("a second -r finds no copy", lines(blocks[5])[-1:], [NOT_FOUND])
    c.equal("VESTREL blocks left", memory_chain(blocks[6])[0], [])
    for bad in ("Load failed.", "Save failed."):
        if bad in phrases:
            c.failures.append("the dialogue said %r" % bad)
    for f, size in sizes.items():
        c.equal(f + " size", size, 116)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--seconds", type=float, default=180.0,
                    help="length of a random run's typing (default 180)")
    ap.add_argument("--seed", type=int, help="the random run's seed (default: a new one)")
    ap.add_argument("--verbose", action="store_true", help="print dosbox-run's output too")
    ap.add_argument("case", help="cycles.MACHINE, keys.MACHINE, keys.rows43 or keys.rows50")
    args = ap.parse_args()
    global VERBOSE
    VERBOSE = args.verbose
    kind, _, what = args.case.partition(".")
    screens = list(MACHINES) + (["rows43", "rows50"] if kind == "keys" else [])
    if kind not in ("cycles", "keys") or what not in screens:
        ap.error("unknown case %s" % args.case)
    run = case_cycles if kind == "cycles" else case_keys
    return dos_tests.report(args.case,
                            lambda c: run(os.path.abspath(args.build), c, what, args))


if __name__ == "__main__":
    sys.exit(main())
