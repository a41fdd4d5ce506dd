// Waits until the serial port COM1 has sent every byte and then a few timer ticks
// more (argument: the number of ticks, 4 by default), so that the bytes have left the
// emulator's null-modem connection before a test stops DOSBox.
#include "dos_tool.h"

int vestrel_main() {
    tool_drain_com1(tool_number_arg(0, 4));
    return 0;
}
