// Peeks at the keyboard as a polling program does, to show how a resident reader
// counts the peeks for its delayed read. Prints "peeking" (the cursor stays on that
// line), reads a key it puts into the BIOS buffer itself (F10, which a reader passes
// on: a read starts the count afresh), peeks the first argument's number of times with
// no key waiting, puts Down into the buffer, peeks until it is seen and reads it, then
// peeks the second argument's number of times.
#include "dos_tool.h"

namespace {

enum : uint16_t { SCAN_F10 = 0x4400, SCAN_DOWN = 0x5000 };

Regs kbd(uint16_t ax, uint16_t cx = 0) {
    return tool_int(0x16, ax, 0, cx);
}

bool key_waits() {
    return !(kbd(0x0100).flags & FLAG_ZF);
}

void peek(int times) {
    for (int i = 0; i < times; ++i) key_waits();
}

void put_and_read(uint16_t key) {
    kbd(0x0500, key);
    while (!key_waits()) {
    }
    kbd(0x0000);
}

} // namespace

int vestrel_main() {
    tool_put("peeking");
    put_and_read(SCAN_F10);
    peek(tool_number_arg(0, 0));
    put_and_read(SCAN_DOWN);
    peek(tool_number_arg(1, 0));
    return 0;
}
