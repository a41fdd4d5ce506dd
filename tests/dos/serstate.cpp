// Prints how COM1's interrupt is set up: the UART's interrupt enable and modem control
// registers, the PIC's mask register and the IRQ 4 vector ("ier HH mcr HH pic HH
// vector SSSS:OOOO"), so that a test compares them before an installation and after
// a removal.
#include "dos_tool.h"

int vestrel_main() {
    uint16_t base = tool_peek16(0x40, 0x00);
    tool_put("ier ");
    tool_put_hex(base ? seam_in(uint16_t(base + 1)) : 0, 2);
    tool_put(" mcr ");
    tool_put_hex(base ? seam_in(uint16_t(base + 4)) : 0, 2);
    tool_put(" pic ");
    tool_put_hex(seam_in(0x21), 2);
    tool_put(" vector ");
    tool_put_hex(tool_peek16(0, 4 * 0x0C + 2), 4);
    tool_put(":");
    tool_put_hex(tool_peek16(0, 4 * 0x0C), 4);
    tool_put("\r\n");
    return 0;
}
