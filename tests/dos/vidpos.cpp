// The review position after output through the BIOS: sets the cursor to row 5, column
// 10 (function 02h), writes "abc" by teletype, moves the cursor on to row 20, column 40,
// then reads keys (INT 16h AH 00h) until Esc, so that Alt+G can say where the review
// position is: behind the "abc" (row 5, column 13). "{" and "}" go to COM1 around the
// key reads, once what Vestrel queued before has gone out.
#include "dos_tool.h"

namespace {

void video(uint16_t ax, uint16_t dx = 0) {
    tool_int(0x10, ax, 0x0007, 0, dx);
}

} // namespace

int vestrel_main() {
    video(0x0200, 0x050A);
    for (const char* p = "abc"; *p; ++p) video(uint16_t(0x0E00 | uint8_t(*p)));
    video(0x0200, 0x1428);
    tool_mark_com1('{');
    for (int n = 0; n < 16; ++n) {
        if (lo(tool_int(0x16, 0x0000).ax) == 27) break;
    }
    tool_mark_com1('}');
    return 0;
}
