// Prints DOS's largest free block of conventional memory in paragraphs ("free N"),
// as DOS function 48h with BX = FFFFh reports it. The program first gives back all
// but its own 64 KiB, so that the figure is what a program started now would find
// beyond this small one; two runs compare the memory between them.
#include "dos_tool.h"

int vestrel_main() {
    Regs r = {};
    r.ax = 0x4A00;
    r.bx = 0x1000;
    r.ds = r.es = seam_psp();
    seam_int(0x21, r);
    r = tool_dos(0x4800, 0xFFFF);
    tool_put("free ");
    tool_put_dec(r.bx);
    tool_put("\r\n");
    return 0;
}
