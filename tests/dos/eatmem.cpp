// EATMEM N: stays resident with all of DOS's largest free block of conventional memory
// but N paragraphs (decimal), so that the program started next gets about N paragraphs
// ("EATMEM keeps P paragraphs, leaves N").
#include "dos_tool.h"

int vestrel_main() {
    uint16_t leave = 0;
    for (const char* c = seam_argc() > 0 ? seam_argv(0) : "0"; *c >= '0' && *c <= '9'; ++c)
        leave = uint16_t(leave * 10 + (*c - '0'));
    // Its own 64 KiB first, then as much more as leaves `leave` paragraphs free: a
    // block's arena header takes one paragraph of what follows it.
    Regs r = {};
    r.ax = 0x4A00;
    r.bx = 0x1000;
    r.ds = r.es = seam_psp();
    seam_int(0x21, r);
    uint16_t free = tool_dos(0x4800, 0xFFFF).bx;
    if (free <= leave + 1) {
        tool_put("EATMEM: not that much free\r\n");
        return 1;
    }
    uint16_t keep = uint16_t(0x1000 + free - leave - 1);
    r = {};
    r.ax = 0x4A00;
    r.bx = keep;
    r.ds = r.es = seam_psp();
    seam_int(0x21, r);
    tool_put("EATMEM keeps ");
    tool_put_dec(keep);
    tool_put(" paragraphs, leaves ");
    tool_put_dec(tool_dos(0x4800, 0xFFFF).bx);
    tool_put("\r\n");
    tool_dos(0x3100, 0, 0, keep);
    return 2; // DOS refused
}
