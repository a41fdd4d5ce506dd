// The 8250/16450/16550 UART of a PC's serial ports: register offsets from the port's
// base, their bits, and the standard bases and IRQs of COM1 and COM2.
#pragma once
#include <stdint.h>

enum : uint16_t {
    UART_DATA = 0, // the holding register (write), the receive buffer (read)
    UART_IER = 1,
    UART_IIR = 2,
    UART_LCR = 3,
    UART_MCR = 4,
    UART_LSR = 5,
    UART_MSR = 6,
    UART_SCR = 7,
    COM1_BASE = 0x3F8,
    COM2_BASE = 0x2F8,
};
enum : uint8_t {
    UART_IER_THRE = 0x02, // interrupt when the holding register is empty
    UART_IIR_NONE = 0x01, // no interrupt pending
    UART_IIR_THRE = 0x02, // the pending interrupt is the empty holding register
    UART_IIR_ID_MASK = 0x0F,
    // Bits 4 and 5 of the IIR read 0 on every UART of the 8250 family; an address
    // where nothing answers reads FFh.
    UART_IIR_ALWAYS_CLEAR = 0x30,
    UART_LCR_DLAB = 0x80, // registers 0 and 1 hold the divisor latch
    UART_MCR_DTR = 0x01,
    UART_MCR_RTS = 0x02,
    UART_MCR_OUT2 = 0x08, // gates the UART's interrupt line onto the bus
    UART_LSR_THRE = 0x20,
    UART_LSR_TEMT = 0x40,
    COM1_IRQ = 4,
    COM2_IRQ = 3,
};
