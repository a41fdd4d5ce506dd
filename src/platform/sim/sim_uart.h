// The serial ports' hardware: two 8250-style UARTs (COM1 at 3F8h on IRQ 4, COM2 at 2F8h
// on IRQ 3) whose transmitter sends a byte every 1/960 s of simulated time, and the
// interrupt controller's inputs for them (mask register 21h, end of interrupt at 20h).
// A byte is logged as synthesizer output (Ev::Synth) the moment it has left the UART.
#pragma once
#include "platform/hw/uart.h"

#include <stdint.h>

namespace sim {

// The ports' standard places, as the simulated PC's users name them.
using ::COM1_BASE;
using ::COM1_IRQ;
using ::COM2_BASE;
using ::COM2_IRQ;
enum : uint8_t {
    // What the BIOS leaves in the PIC's mask register: the serial IRQs masked.
    PIC_MASK_AT_START = 0xB8,
};
// Timer-chip clocks (1,193,182 a second) a byte takes on the line: 1/960 s.
enum : uint32_t { UART_BYTE_CLOCKS = 1243 };

// The UART registers as a program reads them back (index: 0 COM1, 1 COM2).
uint8_t uart_ier(int port);
uint8_t uart_mcr(int port);
uint8_t pic_mask();
// Whether a UART still holds a byte (in its holding or its shift register).
bool uart_busy(int port);
// The time of the next byte to leave any UART, or UINT64_MAX; and that byte's leaving.
uint64_t uart_next_event();
void uart_run_event();
// Sends at once what a UART still holds, as the BIOS's send does before its own byte.
void uart_finish(int port);
// Carries everything the UARTs and the program's transmit buffer still hold onto the
// line without a timer tick falling due: for tests that look at what was said.
void drain_serial();

void reset_uart();

} // namespace sim
