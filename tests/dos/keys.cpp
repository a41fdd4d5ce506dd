// Reads keys through the BIOS (INT 16h AH 00h) and prints each one's scan code and
// ASCII code, until Enter; shows what typed keys reach a DOS program.
#include "dos_tool.h"

int vestrel_main() {
    for (int n = 0; n < 64; ++n) {
        Regs r = {};
        seam_int(0x16, r);
        tool_put("key ");
        tool_put_hex(r.ax, 4);
        tool_put("\r\n");
        if (lo(r.ax) == 13) break;
    }
    return 0;
}
