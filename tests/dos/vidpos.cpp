// The review position after output through the BIOS: sets the cursor to row 5, column
// 10 (function 02h), writes "abc" by teletype, moves the cursor on to row 20, column 40,
// then reads keys (INT 16h AH 00h) until Esc, so that Alt+G can say where the review
// position is: behind the "abc" (row 5, column 13). "{" and "}" go to COM1 around the
// key reads, once what Vestrel queued before has gone out.
#include "dos_tool.h"

namespace {

void video(uint16_t ax, uint16_t dx = 0) {
    Regs r = {};
    r.ax = ax;
    r.bx = 0x0007;
    r.dx = dx;
    r.ds = r.es = seam_ds();
    seam_int(0x10, r);
}

void mark(char c) {
    tool_drain_com1(2);
    Regs r = {};
    r.ax = uint16_t(0x0100 | uint8_t(c));
    seam_int(0x14, r);
}

} // namespace

int vestrel_main() {
    video(0x0200, 0x050A);
    for (const char* p = "abc"; *p; ++p) video(uint16_t(0x0E00 | uint8_t(*p)));
    video(0x0200, 0x1428);
    mark('{');
    for (int n = 0; n < 16; ++n) {
        Regs r = {};
        r.ds = r.es = seam_ds();
        seam_int(0x16, r);
        if (lo(r.ax) == 27) break;
    }
    mark('}');
    return 0;
}
