// The seam's serial operations in real mode: the processor's halt, the transmit
// interrupt's entry (serial_isr.S), and the addresses and offsets that handler uses.
#include "platform/resident.h"

#include <stddef.h>

extern "C" void serial_isr();

static_assert(offsetof(TransmitState, head) == 0 && offsetof(TransmitState, tail) == 2 &&
                  offsetof(TransmitState, busy) == 4 && offsetof(TransmitState, interrupts) == 6,
              "the words serial_isr.S shares");
static_assert(TX_RING_MASK == 511, "serial_isr.S's RING_MASK");

void seam_halt() {
    asm volatile("sti\n\thlt" ::: "memory");
}

STARTUP_CODE FarPtr seam_serial_entry() {
    uint16_t cs;
    asm("movw %%cs, %0" : "=r"(cs));
    return {uint16_t(uintptr_t(&serial_isr)), cs};
}
