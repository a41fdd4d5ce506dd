// The first 8259 interrupt controller of a PC: IRQs 0 to 7 on vectors 08h to 0Fh.
#pragma once
#include <stdint.h>

enum : uint16_t {
    PIC_COMMAND = 0x20,
    PIC_DATA = 0x21, // the mask register: a set bit holds its IRQ back
};
enum : uint8_t {
    PIC_EOI = 0x20,          // non-specific end of interrupt
    PIC_SPECIFIC_EOI = 0x60, // plus the IRQ number
    // Which register a read of PIC_COMMAND gives: the requests (as after start-up) or
    // the IRQs in service.
    PIC_READ_IRR = 0x0A,
    PIC_READ_ISR = 0x0B,
    PIC_IRQ_VECTOR_BASE = 0x08,
};
