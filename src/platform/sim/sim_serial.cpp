// The seam's serial operations on the simulated PC: the processor's halt, and the
// program's transmit-interrupt handler as native code, a model of what
// platform/dos/serial_isr.S does on a real PC.
#include "platform/hw/pic.h"
#include "platform/hw/uart.h"
#include "platform/resident.h"
#include "platform/sim/sim.h"

namespace {

enum : uint16_t {
    SIM_SERIAL_SEG = 0xF200, // a code segment that holds nothing else
};

// The handler of the copy whose data segment is ds: a transmit interrupt of its UART
// sends the next queued byte (or finds none left), and the PIC gets its end of
// interrupt; any other interrupt of the line goes on to the previous handler.
void serial_isr(uint16_t ds, Regs& r) {
    const uint16_t saved_ds = sim::current_ds();
    Resident* const saved_record = g_resident_current;
    sim::enter_copy(ds);
    const SerialHook& h = vr().hooks.serial;
    TransmitState& t = vr().speech.tx;
    if ((sim::port_in(uint16_t(h.base + UART_IIR)) & UART_IIR_ID_MASK) != UART_IIR_THRE) {
        FarPtr prev = h.prev_vector;
        sim::enter_copy(saved_ds);
        g_resident_current = saved_record;
        sim::run_target(prev, r);
        return;
    }
    if (t.tail != t.head) {
        sim::port_out(h.base, t.ring[t.tail]);
        t.tail = uint16_t((t.tail + 1) & TX_RING_MASK);
    } else {
        t.busy = 0;
    }
    ++t.interrupts;
    sim::port_out(PIC_COMMAND, PIC_EOI);
    sim::enter_copy(saved_ds);
    g_resident_current = saved_record;
}

} // namespace

void seam_halt() {
    sim::wait_for_interrupt();
}

FarPtr seam_serial_entry() {
    uint16_t ds = sim::current_ds();
    FarPtr at = {ds, SIM_SERIAL_SEG}; // one entry a copy
    sim::place_code(at, [ds](Regs& r) { serial_isr(ds, r); });
    return at;
}
