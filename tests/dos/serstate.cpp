// Prints how COM1's interrupt and line are set up: the UART's interrupt enable and modem
// control registers, the PIC's mask register, the IRQ 4 vector and the baud rate divisor
// ("ier HH mcr HH pic HH vector SSSS:OOOO divisor HHHH"), so that a test compares them
// before an installation and after a removal. With the argument "2400" it first sets
// COM1 to 2400 baud, 8 data bits, no parity, 1 stop bit through the BIOS.
#include "dos_tool.h"
#include "platform/hw/pic.h"

namespace {

enum : uint16_t { SERIAL_2400_8N1 = 0xA3, COM1_VECTOR = PIC_IRQ_VECTOR_BASE + int(COM1_IRQ) };

uint16_t divisor(uint16_t base) {
    seam_cli();
    uint8_t lcr = seam_in(uint16_t(base + UART_LCR));
    seam_out(uint16_t(base + UART_LCR), uint8_t(lcr | UART_LCR_DLAB));
    // The divisor latch in the places of the data and interrupt enable registers.
    uint16_t d =
        uint16_t(seam_in(uint16_t(base + UART_DATA)) | seam_in(uint16_t(base + UART_IER)) << 8);
    seam_out(uint16_t(base + UART_LCR), lcr);
    seam_sti();
    return d;
}

} // namespace

int vestrel_main() {
    if (seam_argc() > 0 && seam_argv(0)[0] == '2') tool_int(0x14, SERIAL_2400_8N1);
    uint16_t base = tool_peek16(BDA_SEG, BDA_COM_BASE);
    tool_put("ier ");
    tool_put_hex(base ? seam_in(uint16_t(base + UART_IER)) : 0, 2);
    tool_put(" mcr ");
    tool_put_hex(base ? seam_in(uint16_t(base + UART_MCR)) : 0, 2);
    tool_put(" pic ");
    tool_put_hex(seam_in(PIC_DATA), 2);
    tool_put(" vector ");
    tool_put_hex(tool_peek16(0, 4 * COM1_VECTOR + 2), 4);
    tool_put(":");
    tool_put_hex(tool_peek16(0, 4 * COM1_VECTOR), 4);
    tool_put(" divisor ");
    tool_put_hex(base ? divisor(base) : 0, 4);
    tool_put("\r\n");
    return 0;
}
