// Waits until the serial port COM1 has sent every byte and then a few timer ticks
// more (argument: the number of ticks, 4 by default), so that the bytes have left the
// emulator's null-modem connection before a test stops DOSBox.
#include "dos_tool.h"

int vestrel_main() {
    uint16_t base = tool_peek16(0x40, 0x00);
    // Line status bit 6: transmitter holding and shift registers empty.
    for (long spins = 0; base && !(seam_in(uint16_t(base + 5)) & 0x40) && spins < 1000000;
         ++spins) {
    }
    int ticks = tool_number_arg(0, 4);
    seam_sti();
    uint16_t start = tool_peek16(0x40, 0x6C);
    while (uint16_t(tool_peek16(0x40, 0x6C) - start) < ticks) {
    }
    return 0;
}
