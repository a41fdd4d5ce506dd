#!/usr/bin/env bash
# The scenario runner's reading mode and settings dialogue, end to end: reading a line
# and leaving, saving the settings through the dialogue, and loading a file that then
# changes what reading mode says.  Usage: reading_sim.sh VESTREL_SIM SOURCE_DIR
set -euo pipefail
sim=$1
src=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$src/DEFAULT.VRL" "$dir/"
printf 'C:\\>type notes.txt\nHello world, this is a test.\nSecond row\n' >"$dir/screen.txt"

# What follows start-up, reading mode's part of the log.
after_start() { sed -n '/^exit: resident$/,$p' | tail -n +2; }

# L reads the rest of the review line and moves down with the row tones; Enter leaves.
"$sim" --dir "$dir" --screen "$dir/screen.txt" --cursor 1,6 --reading --keys "l enter" |
    after_start >"$dir/line.out"
diff -u - "$dir/line.out" <<'LOG'
synth: \r
tone: 1160 2
tone: 1160 2
synth: \r
synth: reeding\r
synth: \r
synth: world\r
synth: \r
synth: commar\r
synth: \r
synth: this\r
synth: is\r
synth: a\r
synth: test\r
synth: \r
synth: period\r
synth: \r
synth: \r
synth: \r
tone: 1160 2
tone: 1120 2
synth: \r
synth: \r
synth: Exit\r
LOG

# Saving right after start-up writes the 116 bytes of the installed settings.
"$sim" --dir "$dir" --dialogue --keys "s m y s e t enter" | after_start >"$dir/save.out"
diff -u - "$dir/save.out" <<'LOG'
synth: \r
synth: Load or Save? \r
synth: \r
synth: Save to? \r
synth: m\r
synth: y\r
synth: s\r
synth: e\r
synth: t\r
LOG
test "$(stat -c %s "$dir/myset")" -eq 116

# A file with punctuation off (offset 6), loaded through the dialogue, changes how the
# comma is read in reading mode afterwards.
{
    printf '\001\003\000\000\000\000\000\000\002\000\002\000\000\000\000\377\002\000'
    head -c 52 /dev/zero
    printf '\000\117\000\030'
    head -c 42 /dev/zero
} >"$dir/quiet"
"$sim" --dir "$dir" --screen "$dir/screen.txt" --cursor 1,6 --dialogue --reading \
    --keys "l q u i e t enter l enter" | after_start >"$dir/load.out"
grep -q '^synth: world,\\r$' "$dir/load.out"
if grep -q commar "$dir/load.out"; then exit 1; fi

# A name that cannot be opened says so.
"$sim" --dir "$dir" --dialogue --keys "l n o n e enter" | grep -q '^synth: Load failed.\\r$'
echo "reading_sim: all scenarios as expected"
