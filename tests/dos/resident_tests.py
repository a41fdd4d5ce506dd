#!/usr/bin/env python3
"""End-to-end tests of the resident program in DOSBox, through tools/dosbox-run.

    resident_tests.py --build BUILD_DIR CASE

Each case runs DOSBox once: the hook framework on the emulated processor (HOOKTEST),
installing and removing VESTREL.COM, and the screen reader at work under real keys
typed with xdotool, checked on the phrases the synthesizer receives on COM1 (tones
cannot be heard there).
"""

import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dos_tests  # noqa: E402  (run, lines, Check)

lines = dos_tests.lines


def run(build, commands, *options, tools=(), com="VESTREL.COM"):
    """dos_tests.run with this suite's DOS programs on drive C: as well."""
    extra = []
    for t in tools:
        extra += ["--add", os.path.join(build, "dos", t)]
    return dos_tests.run(build, commands, *(extra + list(options)), com=com)


def phrases(synth):
    """What the synthesizer speaks: the text between carriage returns, empty phrases
    and its command strings (stop byte, 01h commands) left out."""
    text = "".join(synth)
    text = re.sub(r"\\x18|\\x01[+-]?\d*[a-z@]", "", text)
    return [p for p in text.split("\\r") if p]


def in_order(c, what, got, want):
    """want appears in got as a subsequence."""
    i = 0
    for p in got:
        if i < len(want) and p == want[i]:
            i += 1
    if i < len(want):
        c.failures.append("%s: %r missing after %r in %r" % (what, want[i], want[:i], got))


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


def free_paragraphs(block):
    m = re.match(r"free (\d+)$", lines(block)[-1]) if lines(block) else None
    if not m:
        raise AssertionError("no MEMFREE figure in %r" % lines(block))
    return int(m.group(1))


def case_residency(build, c):
    """In each placement: install, refuse a second copy, remove with -r; DOS's free
    conventional memory afterwards is exactly what it was before. In upper memory the
    installation leaves it as it was; prints the resident size that DOS sees."""
    for name, options, command, _, upper in dos_tests.PLACEMENTS:
        blocks, _ = run(build, ["MEMFREE", command, "MEMFREE", command, "VESTREL -r", "MEMFREE",
                                "VESTREL -r"], *options, tools=["MEMFREE.COM"])
        before, installed, after = (free_paragraphs(blocks[i]) for i in (0, 2, 5))
        c.equal(name + ": installation: last console text", lines(blocks[1])[-1:],
                ["Vestrel installed"])
        c.equal(name + ": installation: exit code", blocks[1]["exit"], 0)
        c.equal(name + ": second start", lines(blocks[3])[-1:],
                ["Previous copy of VRL detected -- aborting."])
        c.equal(name + ": second start: exit code", blocks[3]["exit"], 0)
        c.equal(name + ": removal", lines(blocks[4])[-1:],
                ["Previous copy of VRL detected and successfully removed."])
        c.equal(name + ": removal: exit code", blocks[4]["exit"], 0)
        c.equal(name + ": free paragraphs after the removal", after, before)
        c.equal(name + ": removal without a copy", lines(blocks[6])[-1:],
                ["Previous copy of VRL not found -- aborting."])
        if upper:
            c.equal(name + ": free paragraphs after the installation", installed, before)
        elif installed >= before:
            c.failures.append("%s: installing took no memory: %d then %d"
                              % (name, before, installed))
        print("%s: conventional memory taken: %d paragraphs (%d bytes)"
              % (name, before - installed, 16 * (before - installed)))


def case_no_memory(build, c):
    """Started where DOS has too little memory for it (EATMEM leaves room to load the
    file and little more), the entry says so and ends with 100 before anything else runs; with that memory
    back (EATMEM leaving 4000) it installs. DOSBox puts a .COM's stack at FFFEh however
    little memory it has, so the start-up part's check is the one that speaks there;
    the entry stub's own, for a DOS that puts the stack at the top of the memory it
    gave, prints the message from where the file holds it: that place is checked in
    the file."""
    syms = subprocess.run(["nm", os.path.join(build, "dos", "VESTREL.elf")],
                          capture_output=True, text=True, check=True).stdout
    m = re.search(r"^([0-9a-f]+) \w no_memory_text_in_file$", syms, re.M)
    with open(os.path.join(build, "dos", "VESTREL.COM"), "rb") as f:
        image = f.read()
    at = int(m.group(1), 16) - 0x100 if m else 0
    c.equal("the entry stub's message in the file", image[at:at + 38] if m else None,
            b"Not enough memory to start Vestrel.\r\n$")
    # Too little: room for the file and its PSP to load, and 32 paragraphs more, but none
    # for its BSS, heap and start-up stack; enough: its whole 64 KiB segment.
    loads = (len(image) + 0x100 + 15) // 16 + 32
    for leave, want, code in ((str(loads), ["Not enough memory to start Vestrel."], 100),
                              ("4000", ["Vestrel installed"], 0)):
        blocks, _ = run(build, ["EATMEM " + leave, "VESTREL"], "--no-umb",
                        tools=["EATMEM.COM"])
        eat = lines(blocks[0])
        if not eat or not eat[-1].startswith("EATMEM keeps "):
            c.failures.append("EATMEM %s: %r" % (leave, eat))
        text = lines(blocks[1])
        c.equal("%s paragraphs left: the last console line" % leave, text[-1:], want)
        c.equal("%s paragraphs left: exit code" % leave, blocks[1]["exit"], code)
        if code:
            c.equal("%s paragraphs left: only that line" % leave, text, want)


def case_hidden_copy(build, c):
    """LATETSR, a later resident program, covers Vestrel's five vectors, with Vestrel in
    upper memory and (-l) in conventional memory: a second start finds the copy in memory
    and installs nothing (a key typed in ECHOAPP is spoken once), -r refuses with 105;
    once LATETSR is removed, -r removes Vestrel and the memory is back."""
    for first in ("VESTREL", "VESTREL -l"):
        blocks, synth = run(build, ["MEMFREE", first, "LATETSR", "MEMFREE", "VESTREL", "MEMFREE",
                                    "VESTREL -r", "ECHOAPP", "LATETSR -r", "VESTREL -r",
                                    "MEMFREE"], "--keys", "8:{\\x7B} k {yes} esc {\\x7D}",
                            tools=["MEMFREE.COM", "LATETSR.COM", "ECHOAPP.COM"])
        before, covered, refused, after = (free_paragraphs(blocks[i]) for i in (0, 3, 5, 10))

        def equal(what, got, want):
            c.equal(first + ": " + what, got, want)

        equal("LATETSR", lines(blocks[2])[-1:], ["LATETSR installed"])
        equal("second start", lines(blocks[4])[-1:], ["Previous copy of VRL detected -- aborting."])
        equal("second start: exit code", blocks[4]["exit"], 0)
        equal("free paragraphs after the second start", refused, covered)
        equal("removal under LATETSR", lines(blocks[6])[-1:],
              ["Previous copy of VRL detected but it can't be removed -- aborting."])
        equal("removal under LATETSR: exit code", blocks[6]["exit"], 105)
        equal("a key typed in ECHOAPP and its echo, each spoken once",
              [phrases([r]) for r in re.findall(r"\{(.*?)\}", "".join(synth))], [["k", "yes"]])
        equal("LATETSR removed", lines(blocks[8])[-1:], ["LATETSR removed"])
        equal("removal after LATETSR's", lines(blocks[9])[-1:],
              ["Previous copy of VRL detected and successfully removed."])
        equal("free paragraphs at the end", after, before)


# The keys of a session at the DOS prompt, and the phrases they bring, in order. A
# {TEXT} holds the typing until COM1 carries TEXT: a key that changes who reads the
# keyboard (reading mode starting or ending) waits for Vestrel to say so.
PROMPT_KEYS = ("alt+2 {reeding} s l {greater than} enter {Exit} alt+l {greater than} "
               "a {a\\r} b {b\\r} capslock {on} backspace {back space} backspace {back space} "
               "e x i t enter {T\\r}")
PROMPT_LINE = ["C", "cowlon", "back slash", "greater than"]
PROMPT_PHRASES = (["reeding"] + PROMPT_LINE + ["Exit"] + PROMPT_LINE +
                  ["a", "b", "Caps ", "on", "back space", "back space", "E", "X", "I", "T"])


def case_prompt(build, c):
    """At the DOS prompt: Alt+2 enters reading mode ("reeding"), S and L read the
    prompt line, Enter leaves ("Exit"), the hot key Alt+L reads the prompt line,
    typed characters are echoed, Caps Lock is announced."""
    blocks, synth = run(build, ["VESTREL", "COMMAND"], "--screen", "--keys", "2:" + PROMPT_KEYS)
    c.equal("installation: exit code", blocks[0]["exit"], 0)
    in_order(c, "phrases at the prompt", phrases(synth), PROMPT_PHRASES)


def serial_state(block, divisor=False):
    """SERSTATE's IER, MCR, PIC mask and IRQ 4 vector (and with divisor, the baud rate
    divisor as well)."""
    text = lines(block)
    m = re.match(r"ier (\w\w) mcr (\w\w) pic (\w\w) vector (\S+) divisor (\w+)$",
                 text[-1]) if text else None
    if not m:
        raise AssertionError("no SERSTATE line in %r" % text)
    state = [int(m.group(i), 16) for i in (1, 2, 3)] + [m.group(4)]
    return state + [int(m.group(5), 16)] if divisor else state


def case_serial_restore(build, c):
    """COM1's transmit interrupt: installing enables it (IER bit 1, OUT2, IRQ 4
    unmasked, the vector taken), and VESTREL -r puts IER, MCR, the PIC mask and the
    vector back as they were before the installation."""
    blocks, synth = run(build, ["SERSTATE", "VESTREL", "SERSTATE", "VESTREL -r", "SERSTATE"],
                        tools=["SERSTATE.COM"])
    before, installed, after = (serial_state(blocks[i]) for i in (0, 2, 4))
    c.equal("removal", lines(blocks[3])[-1:],
            ["Previous copy of VRL detected and successfully removed."])
    c.equal("IER, MCR, PIC mask and vector after the removal", after, before)
    c.equal("installed: transmit interrupt, OUT2, IRQ 4 unmasked",
            [installed[0] & 0x02, installed[1] & 0x08, installed[2] & 0x10], [0x02, 0x08, 0])
    if installed[3] == before[3]:
        c.failures.append("the IRQ 4 vector was not taken: %r" % installed)
    c.equal("the start-up's speech", phrases(synth), [])
    print("COM1 before %r, installed %r" % (before, installed))


def case_serial_kept(build, c):
    """A copy installed with -b keeps the rate the port had (2400 baud, set by SERSTATE
    through the BIOS) and its transmit interrupt through a refused second start, a bad
    option and its removal: none of them sets the port up."""
    commands = ["SERSTATE 2400", "VESTREL -b", "SERSTATE", "VESTREL", "SERSTATE", "VESTREL -x",
                "SERSTATE", "VESTREL -r", "SERSTATE"]
    blocks, _ = run(build, commands, tools=["SERSTATE.COM"])
    before, installed, refused, bad, removed = (serial_state(blocks[i], True)
                                                for i in (0, 2, 4, 6, 8))
    c.equal("2400 baud throughout", [s[4] for s in (before, installed, refused, bad, removed)],
            [0x30] * 5)
    c.equal("installed: the transmit interrupt on", installed[0] & 0x02, 0x02)
    c.equal("after the refused start", refused, installed)
    c.equal("after the bad option", bad, installed)
    c.equal("after the removal", removed, before)
    c.equal("the bad option", lines(blocks[5])[-1:], ["Bad parameter on command line!"])


# A long command line of punctuation, each character read by name.
LONG_LINE = " ".join([",", ".", ";"] * 12)


def case_typing_during_read(build, c):
    """Alt+L reads a long line (several hundred bytes for the synthesizer) and gives
    the PC back at once: keys typed while the line is still being sent are echoed,
    each of them, after the line."""
    keys = LONG_LINE + " alt+l q w z esc e x i t enter"
    blocks, synth = run(build, ["VESTREL", "COMMAND"], "--screen", "--keys", "2:" + keys,
                        "--key-delay", "0.05")
    said = phrases(synth)
    names = ["commar", "period", "semi cowlon"] * 12
    echo = said.index("q", len(names)) if "q" in said[len(names):] else len(said)
    in_order(c, "the line read, then the keys typed meanwhile", said,
             names + ["C", "cowlon", "back slash", "greater than"] + names + ["q", "w", "z"])
    c.equal("each key typed during the read echoed once",
            [said[echo:].count(k) for k in "qwz"], [1, 1, 1])


def case_hot_key_poll(build, c):
    """POLLKEY peeks on and on (AH 01h, then 11h) and reads what a peek reports: Alt+L
    typed ten times is read aloud each time and never reported, and the keys after it
    are reported, read and echoed as typed."""
    keys = " ".join(["alt+l"] * 10) + " q enter"
    blocks, synth = run(build, ["VESTREL", "POLLKEY", "POLLKEY e"], "--keys", "2:" + keys,
                        "--keys", "3:" + keys, "--key-delay", "0.3", "--screen",
                        tools=["POLLKEY.COM"])
    for block, q in ((blocks[1], "1071"), (blocks[2], "1071")):
        c.equal(block["command"] + ": the keys reported and read", lines(block),
                ["polling", "key %s %s" % (q, q), "key 1C0D 1C0D"])
    said = phrases(synth)
    c.equal("Alt+L read the line twenty times", said.count("polling"), 20)
    c.equal("q echoed", said.count("q"), 2)


def case_screen_echo(build, c):
    """ECHOAPP writes each key back through INT 10h followed by "yes". Screen echo
    auto (the default) skips the echoed key; off speaks no screen output; on speaks
    the key a second time. Ctrl+O in reading mode cycles auto, off, on."""
    blocks, synth = run(build, ["VESTREL", "ECHOAPP", "ECHOAPP", "ECHOAPP"],
                        "--keys", "2:{\\x7B} k {yes} esc {\\x7D}",
                        "--keys", "3:{\\x7B} alt+2 {reeding} ctrl+o {off} enter {Exit} k esc {\\x7D}",
                        "--keys", "4:{\\x7B} alt+2 {reeding} ctrl+o {on} enter {Exit} k {kyes} esc",
                        tools=["ECHOAPP.COM"])
    text = "".join(synth)
    runs = re.findall(r"\{(.*?)\}", text)
    if len(runs) != 3:
        c.failures.append("three ECHOAPP runs marked on COM1, got %r" % text)
        return
    want = [["k", "yes"],
            ["reeding", "Screen ", "off", "Exit", "k"],
            ["reeding", "Screen ", "on", "Exit", "k", "kyes"]]
    for mode, got, expected in zip(("auto", "off", "on"), runs, want):
        c.equal("screen echo " + mode, phrases([got]), expected)


def case_watch(build, c):
    """VESTREL -w at the DOS prompt, whose output DOSBox draws without the BIOS: the
    new shell's greeting and prompt, printed right after the installation, are heard;
    the letters of dir are heard once each, then the listing (a file name and "free") and
    the new prompt, not the command line again; DIRECT's line, written straight into
    video memory, is spoken once; exit typed behind the prompt is not read back."""
    # Each command is typed once the prompt before it has been heard whole: a typed key
    # cuts off what is still queued.
    keys = ("d i r enter {free} {greater than} D I R E C T enter {memory} {greater than} "
            "e x i t enter")
    blocks, synth = run(build, ["VESTREL -w", "COMMAND"], "--screen", "--keys", "2:" + keys,
                        tools=["DIRECT.COM"])
    c.equal("installation: exit code", blocks[0]["exit"], 0)
    said = phrases(synth)
    listing = said.index("Directory") if "Directory" in said else len(said)
    in_order(c, "before the listing", said[:listing], ["Welcome", "HAVE", "FUN"] + PROMPT_LINE)
    c.equal("typed before the listing", said[listing - 3:listing], ["d", "i", "r"])
    free = said.index("free") if "free" in said else len(said)
    in_order(c, "the listing", said[listing:free + 1], ["VESTREL", "COM", "free"])
    after = said[free + 1:]
    in_order(c, "after the listing", after, PROMPT_LINE + ["D", "I", "R", "E", "C", "T", "Straight",
                                                          "into", "video", "memory", "e", "x", "i",
                                                          "t"])
    c.equal("DIRECT's line once", after.count("Straight"), 1)
    c.equal("typed letters once", [after.count(k) for k in "DIRETex"], [1] * 7)
    c.equal("the command lines not read back", [p for p in said if p in ("dir", "exit")], [])


def case_flood(build, c):
    """FLOOD writes 300 numbered lines through the BIOS teletype output, faster than
    speech: with plain VESTREL (screen echo auto) and with VESTREL -w, COM1 carries only
    whole words of them, no line twice, and the word skipped where lines went unheard;
    with the watch on the last line is heard, and a key typed while the watch reads out
    the last screen stops it, nothing of it heard after. With the watch on, a status row whose
    clock FLOOD rewrites every second for ten seconds is heard whole once, then only
    its changed words, at most every five seconds. FLOOD's mark before its output goes
    through the BIOS, as another program's bytes do, and speech goes on after it."""
    words = {"line", "alpha", "beta", "gamma", "skipped"}
    for start in ("VESTREL", "VESTREL -w"):
        blocks, synth = run(build, [start, "FLOOD 300"], tools=["FLOOD.COM"])
        m = re.search(r"\{(.*)\}", "".join(synth))
        if not m:
            c.failures.append("%s: FLOOD's marks on COM1: %r" % (start, synth[-5:]))
            continue
        said = phrases([m.group(1)])
        numbers = [p for p in said if p.isdigit()]
        c.equal(start + ": lines heard twice",
                sorted({n for n in numbers if numbers.count(n) > 1}, key=int)[:5], [])
        c.equal(start + ": the skip word said", "skipped" in said, True)
        c.equal(start + ": phrases not words of the output",
                [p for p in said if p not in words and not p.isdigit()][:5], [])
        c.equal(start + ": the first line heard", said[:2], ["line", "1"])
        if start.endswith("-w"):
            c.equal(start + ": the last line heard", "300" in numbers, True)
        print("%s: %d phrases, %d lines heard, skipped %d times"
              % (start, len(said), len(numbers), said.count("skipped")))
    # A key typed while the watch reads out the last screen of the flood stops it: after
    # the stop byte COM1 carries the key's echo and nothing of the lines.
    blocks, synth = run(build, ["VESTREL -w", "FLOOD 300 k"], "--keys", "2:{skipped\\rline} x",
                        tools=["FLOOD.COM"])
    text = "".join(synth)
    stop = text.rfind("\\x18")
    after = phrases([text[stop:]]) if stop >= 0 else None
    c.equal("after a key during the report", after, ["x", "}"])
    blocks, synth = run(build, ["VESTREL -w", "FLOOD C"], tools=["FLOOD.COM"])
    m = re.search(r"\{(.*)\}", "".join(synth))
    said = phrases([m.group(1)]) if m else []
    c.equal("the status row heard whole once", said.count("Status"), 1)
    clock = said.count("00")  # the clock's minutes: the row whole, then its changed word
    if not 2 <= clock <= 3:
        c.failures.append("the clock heard %d times in ten seconds: %r" % (clock, said))


def case_watch_batch(build, c):
    """A batch file that installs VESTREL -w and at once prints ten lines, as
    AUTOEXEC.BAT may: all ten are heard, in order."""
    with tempfile.TemporaryDirectory() as tmp:
        bat = os.path.join(tmp, "TEN.BAT")
        with open(bat, "wb") as f:
            f.write(b"@ECHO OFF\r\nVESTREL -w\r\n" +
                    b"".join(b"ECHO Printed line %d\r\n" % i for i in range(1, 11)) +
                    b"DRAIN.COM 36\r\n")  # two seconds at the prompt, as after AUTOEXEC.BAT
        blocks, synth = run(build, ["CALL TEN"], "--screen", "--add", bat)
    c.equal("exit code", blocks[0]["exit"], 0)
    want = []
    for i in range(1, 11):
        want += ["Printed", "line", str(i)]
    in_order(c, "the ten lines", phrases(synth), want)


def case_menu(build, c):
    """MENU, a full-screen menu written straight into video memory with the cursor
    parked off the screen: when it appears, its rows and then the selected item; Down,
    Down, Up each name the item the bar moved to."""
    keys = "{Quit} {file} down {Save} down {Print} up {Save} enter"
    _, synth = run(build, ["VESTREL -w", "MENU"], "--screen", "--keys", "2:" + keys,
                   tools=["MENU.COM"])
    said = phrases(synth)
    start = said.index("Main") if "Main" in said else len(said)
    rows = ["Main", "menu", "Open", "file", "Save", "file", "Print", "Options", "About", "Quit"]
    c.equal("the menu", said[start:start + len(rows)], rows)
    c.equal("after it", said[start + len(rows):],
            ["Open", "file", "Save", "file", "Print", "Save", "file"])


def case_watch_fast_typing(build, c):
    """A command typed at 40 keys a second at the DOS prompt with the screen watch on:
    each key is heard once, from the typing echo, no part of the command line again;
    then the command's output."""
    line = "echo jumps over the lazy dog"
    keys = "{greater than} " + " ".join("space" if k == " " else k for k in line) + " enter"
    keys += " {dog} e x i t enter"
    _, synth = run(build, ["VESTREL -w", "COMMAND"], "--screen", "--keys", "2:" + keys,
                   "--key-delay", "0.025")
    said = phrases(synth)
    typed = [k for k in line if k != " "]
    start = len(said) - 1 - said[::-1].index("e") if "e" in said else 0
    while start > 0 and said[start:start + 4] != typed[:4]:
        start -= 1
    c.equal("the keys, each once", said[start:start + len(typed)], typed)
    c.equal("then the output", said[start + len(typed):start + len(typed) + 5],
            ["jumps", "over", "the", "lazy", "dog"])


def case_watch_edited_command(build, c):
    """With the screen watch on, a command edited with Backspace: echo hellox,
    Backspace, Enter gives the output and then the next prompt, spoken like any other."""
    keys = ("{greater than} e c h o space h e l l o x backspace enter {hello} "
            "{greater than} e x i t enter")
    _, synth = run(build, ["VESTREL -w", "COMMAND"], "--screen", "--keys", "2:" + keys,
                   "--key-delay", "0.05")
    said = phrases(synth)
    after = said[said.index("hello") + 1:] if "hello" in said else []
    in_order(c, "after the output", after, PROMPT_LINE + ["e", "x", "i", "t"])


def case_settings(build, c):
    """The settings dialogue (Ctrl+F in reading mode) at the DOS prompt: save A.SET,
    change the screen echo, save B.SET, load A.SET back; the next Ctrl+O proves the
    loaded value, and the two files on C: hold the two values."""
    def dialogue(choice, name):
        prompt = {"s": "Save to? ", "l": "Load from? "}[choice]
        return ("alt+2 {reeding} ctrl+f {Load or Save? } %s {%s} %s enter "
                % (choice, prompt, " ".join(name)))
    keys = (dialogue("s", "a.set") + "alt+2 {reeding} ctrl+o {off} enter {Exit} " +
            dialogue("s", "b.set") + dialogue("l", "a.set") +
            "alt+2 {reeding} ctrl+o {off} enter {Exit} e x i t enter")
    with tempfile.TemporaryDirectory() as tmp:
        blocks, synth = run(build, ["VESTREL", "COMMAND"], "--screen", "--keys", "2:" + keys,
                            "--keep", tmp)
        files = {}
        for name in ("A.SET", "B.SET"):
            path = os.path.join(tmp, "c", name)
            files[name] = open(path, "rb").read() if os.path.exists(path) else None
    got = phrases(synth)
    save = ["Load or Save? ", "Save to? ", "a", "s", "e", "t"]
    in_order(c, "dialogue phrases", got,
             ["reeding"] + save + ["reeding", "Screen ", "off", "Exit"] +
             ["reeding", "Load or Save? ", "Save to? ", "b"] +
             ["reeding", "Load or Save? ", "Load from? ", "a"] +
             ["reeding", "Screen ", "off", "Exit"])
    for bad in ("Load failed.", "Save failed."):
        if bad in got:
            c.failures.append("the dialogue said %r" % bad)
    for name, echo in (("A.SET", 2), ("B.SET", 0)):
        data = files[name]
        if data is None:
            c.failures.append("no %s on C:" % name)
            continue
        c.equal(name + " size", len(data), 116)
        c.equal(name + " screen echo byte", data[8] if len(data) > 8 else None, echo)


def case_dialogue_devices(build, c):
    """The settings dialogue refuses character devices: "Load from? CON" and AUX say
    "Load failed." and "Save to? AUX" "Save failed." at once, nothing goes down the
    synthesizer's line, and Vestrel answers the next key."""
    dialogue = "alt+2 {reeding} ctrl+f {Load or Save? } %s {%s} %s enter {%s} "
    keys = (dialogue % ("l", "Load from? ", "c o n", "Load failed.")
            + dialogue % ("s", "Save to? ", "a u x", "Save failed.")
            + dialogue % ("l", "Load from? ", "a u x", "Load failed.")
            + "alt+2 {reeding} enter {Exit} e x i t enter")
    blocks, synth = run(build, ["VESTREL", "COMMAND"], "--screen", "--keys", "2:" + keys)
    said = phrases(synth)
    in_order(c, "each refused", said, ["Load failed.", "Save failed.", "Load failed.", "Exit"])
    c.equal("no settings bytes on the line", "\\x01\\x03\\x00" in "".join(synth), False)


def case_reading_extras(build, c):
    """Key help, markers and say-all at the DOS prompt with real keys: Alt+H makes L say
    what it does; Alt+B A marks the prompt row's start, T goes to the top, Alt+F A comes
    back and reads the prompt; Alt+R reads from there to the bottom and says "end"."""
    keys = ("alt+2 {reeding} alt+h {help on} l {next row} alt+h {help off} "
            "s alt+b a {A\\r} t alt+f a {greater than} alt+r {end} enter {Exit} "
            "e x i t enter")
    _, synth = run(build, ["VESTREL", "COMMAND"], "--screen", "--keys", "2:" + keys)
    in_order(c, "phrases", phrases(synth),
             ["reeding", "help on", "L", "read the rest of the line, then the next row",
              "help off", "mark", "A"] + PROMPT_LINE + PROMPT_LINE + ["end", "Exit"])


def settings_tool_file(build, tmp, name, *assignments):
    """A settings file made by vestrel-settings, for drive C:."""
    import subprocess
    path = os.path.join(tmp, name)
    tool = os.path.join(build, "tools", "vestrel-settings", "vestrel-settings")
    subprocess.run([tool, "set", path] + list(assignments), check=True)
    return path


def case_settings_tool(build, c):
    """A file made by vestrel-settings with the screen echo off: loaded through the
    dialogue it is in force (the next Ctrl+O goes from off to on), and as VESTREL.VRS it
    is in force from the start."""
    with tempfile.TemporaryDirectory() as tmp:
        made = settings_tool_file(build, tmp, "T.SET", "screen_echo=off", "sounds=beeps")
        keys = ("alt+2 {reeding} ctrl+f {Load or Save? } l {Load from? } t . s e t enter "
                "alt+2 {reeding} ctrl+o {on} enter {Exit} e x i t enter")
        _, synth = run(build, ["VESTREL", "COMMAND"], "--screen", "--keys", "2:" + keys,
                       "--add", made)
        in_order(c, "dialogue load", phrases(synth),
                 ["reeding", "Load or Save? ", "Load from? ", "t", "period", "s", "e", "t",
                  "reeding", "Screen ", "on", "Exit"])
        if "Load failed." in phrases(synth):
            c.failures.append("the dialogue said 'Load failed.'")
        at_start = settings_tool_file(build, tmp, "VESTREL.VRS", "screen_echo=off")
        blocks, synth = run(build, ["VESTREL", "COMMAND"], "--screen",
                            "--keys", "2:alt+2 {reeding} ctrl+o {on} enter {Exit} e x i t enter",
                            "--add", at_start)
        text = lines(blocks[0])
        c.equal("start-up line", "Settings loaded from VESTREL.VRS." in text, True)
        in_order(c, "loaded at start", phrases(synth), ["reeding", "Screen ", "on", "Exit"])


def case_review_after_output(build, c):
    """With the screen echo off (VESTREL.VRS), VIDPOS writes "abc" by teletype at row 5,
    column 10 and moves the cursor away through the BIOS; Alt+G then says the review
    position behind the "abc", not the cursor's."""
    with tempfile.TemporaryDirectory() as tmp:
        off = settings_tool_file(build, tmp, "VESTREL.VRS", "screen_echo=off")
        _, synth = run(build, ["VESTREL", "VIDPOS"],
                       "--keys", "2:{\\x7B} alt+g {Column } esc {\\x7D}",
                       "--add", off, tools=["VIDPOS.COM"])
    runs = re.findall(r"\{(.*?)\}", "".join(synth))
    if len(runs) != 1:
        c.failures.append("one VIDPOS run marked on COM1, got %r" % "".join(synth))
        return
    c.equal("Alt+G after the output", phrases(runs), ["Row ", "5", " Column ", "13"])


def case_peek_count(build, c):
    """Every peek counts for the delayed read, those the keyboard services pass straight
    on included: 60 peeks with nothing waiting, then Down, then 45 peeks pass the hundred
    and bring the read of the cursor's line ("peeking"); 45 peeks after Down alone do
    not."""
    for before, spoken in ((60, True), (0, False)):
        blocks, synth = run(build, ["VESTREL", "PEEKCNT %d 45" % before, "DRAIN"], "--screen",
                            tools=["PEEKCNT.COM", "DRAIN.COM"])
        c.equal("PEEKCNT %d 45: exit code" % before, blocks[1]["exit"], 0)
        c.equal("PEEKCNT %d 45: the line read" % before, "peeking" in phrases(synth), spoken)


# A long session for the stack marks: reading-mode commands of every kind, hot keys,
# typing, the screen echo and the settings dialogue.
LONG_KEYS = ("alt+2 {reeding} u u u l d d alt+l s l e t b h c c , . left right up down "
             "ctrl+left ctrl+right q r alt+i alt+i alt+o alt+k a x y alt+g @ "
             "ctrl+c ctrl+c ctrl+p ctrl+p ctrl+s ctrl+s ctrl+k ctrl+k ctrl+k ctrl+o ctrl+o ctrl+o "
             "ctrl+u ctrl+u ctrl+u ctrl+u ctrl+u ctrl+t ctrl+t ctrl+t ctrl+n {V1.00A} f1 f2 f3 f4 f5 f6 "
             "alt+s alt+m z {Invalid key} enter {Exit} "
             "alt+l alt+i alt+o alt+k alt+g alt+s alt+m d i r space backspace del left right "
             "capslock numlock capslock numlock ctrl+left ctrl+right "
             "alt+j {reeding} u l enter {Exit} "
             "alt+2 {reeding} ctrl+f {Load or Save? } s {Save to? } m . s e t enter "
             "alt+2 {reeding} ctrl+f {Load or Save? } l {Load from? } m . s e t enter "
             "backspace backspace backspace e x i t enter {t\\r}")


def static_budget(build):
    """The worst case per hook (KEY, TICK, ...) that the build's stack check computed,
    for every hook the program installs."""
    with open(os.path.join(build, "dos", "VESTREL.budget")) as f:
        text = f.read()
    return {m.group(1): int(m.group(2))
            for m in re.finditer(r"^(\w+) +\w+ +(\d+) bytes", text, re.M)}


def case_stack_marks(build, c):
    """Fills the installed copy's hook stacks with a pattern, plays a long session at
    the DOS prompt and in ECHOAPP, and reports the deepest use of any slice."""
    blocks, synth = run(build, ["VESTREL", "STKMARK F", "COMMAND", "ECHOAPP", "STKMARK R"],
                        "--screen", "--keys", "3:" + LONG_KEYS,
                        "--keys", "4:{\\x7B} a b c alt+2 {reeding} u l enter {Exit} d esc {\\x7D}",
                        "--timeout", "200", tools=["STKMARK.COM", "ECHOAPP.COM"])
    c.equal("fill", blocks[1]["exit"], 0)
    report = lines(blocks[4])
    c.equal("report", blocks[4]["exit"], 0)
    marks = {}
    for line in report:
        m = re.match(r"(\w+) max (\d+)$", line)
        if m:
            marks[m.group(1)] = int(m.group(2))
    budget = static_budget(build)
    if not budget or sorted(marks) != sorted(budget):
        c.failures.append("marks %r do not name the hooks of the stack budget %r"
                          % (report, sorted(budget)))
        return
    print("deepest slice use (the build's worst case): " +
          ", ".join("%s %d (%d)" % (k, v, budget[k]) for k, v in marks.items()))
    for hook, used in marks.items():
        if used > budget[hook]:
            c.failures.append("%s used %d bytes, more than the build's worst case %d"
                              % (hook, used, budget[hook]))
    for hook in marks:
        if hook != "IDLE" and marks[hook] == 0:  # DOSBox never calls INT 28h
            c.failures.append("%s shows no use: the session did not reach it" % hook)
    in_order(c, "the session ran", phrases(synth), ["reeding", "Exit", "Load or Save? "])


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


if __name__ == "__main__":
    sys.exit(dos_tests.main(CASES))
