// A small application for the screen-echo tests: it reads keys through the BIOS
// (INT 16h AH 00h) and writes through the BIOS video services (INT 10h teletype
// output), as DOS programs of the kind the echo is for do. Each key is written back,
// followed by "yes" and a line end; Esc ends it. "{" and "}" go straight to COM1
// (INT 14h) at its start and end, to mark its part of the synthesizer's bytes, each
// once what Vestrel queued before it has gone out.
#include "dos_tool.h"

namespace {

void teletype(char c) {
    Regs r = {};
    r.ax = uint16_t(0x0E00 | uint8_t(c));
    r.ds = r.es = seam_ds();
    seam_int(0x10, r);
}

void write(const char* s) {
    while (*s) teletype(*s++);
}

void mark(char c) {
    tool_drain_com1(2);
    Regs r = {};
    r.ax = uint16_t(0x0100 | uint8_t(c));
    seam_int(0x14, r);
}

} // namespace

int vestrel_main() {
    mark('{');
    for (int n = 0; n < 64; ++n) {
        Regs r = {};
        r.ds = r.es = seam_ds();
        seam_int(0x16, r);
        if (lo(r.ax) == 27) break;
        if (lo(r.ax) == 0) continue;
        teletype(char(lo(r.ax)));
        write("yes\r\n");
    }
    mark('}');
    return 0;
}
