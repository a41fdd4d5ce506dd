// A small application for the screen-echo tests: it reads keys through the BIOS
// (INT 16h AH 00h) and writes through the BIOS video services (INT 10h teletype
// output), as DOS programs of the kind the echo is for do. Each key is written back,
// followed by "yes" and a line end; Esc ends it. "{" and "}" go straight to COM1
// (INT 14h) at its start and end, to mark its part of the synthesizer's bytes, each
// once what Vestrel queued before it has gone out.
#include "dos_tool.h"

namespace {

void teletype(char c) {
    tool_int(0x10, uint16_t(0x0E00 | uint8_t(c)));
}

void write(const char* s) {
    while (*s) teletype(*s++);
}

} // namespace

int vestrel_main() {
    tool_mark_com1('{');
    for (int n = 0; n < 64; ++n) {
        Regs r = tool_int(0x16, 0x0000);
        if (lo(r.ax) == 27) break;
        if (lo(r.ax) == 0) continue;
        teletype(char(lo(r.ax)));
        write("yes\r\n");
    }
    tool_mark_com1('}');
    return 0;
}
