// The serial port's transmit interrupt: the UART's interrupt enable and OUT2, the PIC's
// mask bit and the IRQ vector, set up at installation and put back at removal.
#include "speech/serial_port.h"

#include "hooks/hooks_state.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/hw/pic.h"
#include "platform/hw/uart.h"
#include "platform/resident.h"
#include "speech/synth.h"

namespace {

struct SerialIrq {
    uint8_t vector, irq;
};
// COM1 and COM2, by synth_port.
constexpr SerialIrq SERIAL_IRQS[2] = {
    {.vector = PIC_IRQ_VECTOR_BASE + int(COM1_IRQ), .irq = COM1_IRQ},
    {.vector = PIC_IRQ_VECTOR_BASE + int(COM2_IRQ), .irq = COM2_IRQ},
};
static_assert(SERIAL_IRQS[0].vector == 0x0C && SERIAL_IRQS[1].vector == 0x0B,
              "COM1 on IRQ 4, COM2 on IRQ 3");

bool record_valid(const SerialHook& h) {
    return h.signature == SERIAL_HOOK_SIGNATURE &&
           h.signature_check == SERIAL_HOOK_SIGNATURE_CHECK && h.vector != 0;
}

// The port and the PIC as the record says they were, then the vector; interrupts are
// disabled throughout, so no interrupt of the port meets a half-restored state.
STARTUP_CODE void restore(const SerialHook& h) {
    if (!record_valid(h)) return;
    int was = interrupts_off();
    seam_out(uint16_t(h.base + UART_IER), h.ier);
    seam_out(uint16_t(h.base + UART_MCR), h.mcr);
    uint8_t mask = seam_in(PIC_DATA);
    seam_out(PIC_DATA, uint8_t((mask & ~h.irq_bit) | (h.pic_mask & h.irq_bit)));
    set_vector(h.vector, h.prev_vector);
    interrupts_restore(was);
}

// The port's interrupt on: OUT2 (with DTR and RTS, as the BIOS's send sets them), the
// transmit interrupt enabled afresh so that it comes at once when the holding register
// is empty, and the IRQ unmasked. Interrupts are disabled.
void enable(const SerialHook& h) {
    seam_out(uint16_t(h.base + UART_MCR),
             uint8_t(h.mcr | UART_MCR_DTR | UART_MCR_RTS | UART_MCR_OUT2));
    seam_out(uint16_t(h.base + UART_IER), uint8_t(h.ier & ~UART_IER_THRE));
    seam_out(uint16_t(h.base + UART_IER), uint8_t(h.ier | UART_IER_THRE));
    seam_out(PIC_DATA, uint8_t(seam_in(PIC_DATA) & ~h.irq_bit));
}

} // namespace

STARTUP_CODE void serial_note_port() {
    int16_t port = vr().speech.synth_port;
    if (port != SYNTH_COM1 && port != SYNTH_COM2) return;
    uint16_t base = far_peek16({uint16_t(BDA_COM_BASE + 2 * port), BDA_SEG});
    if (base == 0 || (seam_in(uint16_t(base + UART_IIR)) & UART_IIR_ALWAYS_CLEAR)) return;
    SerialHook& h = vr().hooks.serial;
    h.base = base;
    h.ier = seam_in(uint16_t(base + UART_IER));
    h.mcr = seam_in(uint16_t(base + UART_MCR));
    h.pic_mask = seam_in(PIC_DATA);
}

STARTUP_CODE void serial_prepare(uint16_t seg, uint16_t owner) {
    SerialHook& h = vr().hooks.serial;
    if (h.base == 0) return; // no UART at the port (or not a serial port)
    const SerialIrq& irq = SERIAL_IRQS[vr().speech.synth_port];
    h.signature = SERIAL_HOOK_SIGNATURE;
    h.signature_check = SERIAL_HOOK_SIGNATURE_CHECK;
    h.owner_psp = owner;
    h.vector = irq.vector;
    h.irq_bit = uint8_t(1u << irq.irq);
    FarPtr entry = seam_serial_entry();
    h.entry = {entry.off, uint16_t(entry.seg + (seg - seam_ds()))};
    // The first transmit interrupt comes on its own as soon as it is enabled with the
    // holding register empty; until it has come the program queues.
    TransmitState& t = vr().speech.tx;
    t.head = t.tail = 0;
    t.busy = 1;
    t.mode = TX_RING;
}

STARTUP_CODE void serial_take(uint16_t seg) {
    const SerialHook& h = vr().hooks.serial;
    if (!record_valid(h)) return;
    FarPtr prev;
    int was = interrupts_off();
    get_vector(h.vector, &prev);
    uint16_t at = far_address(&h.prev_vector).off;
    far_poke16({at, seg}, prev.off);
    far_poke16({uint16_t(at + 2), seg}, prev.seg);
    set_vector(h.vector, h.entry);
    enable(h);
    interrupts_restore(was);
}

bool serial_repair() {
    const SerialHook& h = vr().hooks.serial;
    if (!record_valid(h)) return false;
    int was = interrupts_off();
    // Read from the vector table itself: this runs in the timer interrupt, where DOS
    // may be busy.
    FarPtr now = {far_peek16({uint16_t(4 * h.vector), 0}),
                  far_peek16({uint16_t(4 * h.vector + 2), 0})};
    if (!far_equal(now, h.entry)) {
        interrupts_restore(was);
        return false;
    }
    bool off = !(seam_in(uint16_t(h.base + UART_MCR)) & UART_MCR_OUT2) ||
               !(seam_in(uint16_t(h.base + UART_IER)) & UART_IER_THRE) ||
               (seam_in(PIC_DATA) & h.irq_bit);
    // An interrupt of the line that found no cause in the UART (a BIOS send wrote the
    // holding register first) went on to the previous handler, and one that sends no
    // end of interrupt (DOSBox's) leaves the IRQ in service: nothing of this line or
    // below it comes again until it is ended here.
    seam_out(PIC_COMMAND, PIC_READ_ISR);
    if (seam_in(PIC_COMMAND) & h.irq_bit) {
        seam_out(PIC_COMMAND, uint8_t(PIC_SPECIFIC_EOI | (h.vector - PIC_IRQ_VECTOR_BASE)));
        off = true;
    }
    seam_out(PIC_COMMAND, PIC_READ_IRR);
    if (off) enable(h);
    interrupts_restore(was);
    return off;
}

STARTUP_CODE void serial_restore_own() {
    SerialHook& h = vr().hooks.serial;
    FarPtr now;
    if (!record_valid(h) || get_vector(h.vector, &now) || !far_equal(now, h.entry)) return;
    vr().speech.tx.mode = TX_BIOS;
    restore(h);
}

STARTUP_CODE bool serial_copy_on_top(FarPtr key_block) {
    SerialHook& s = vr().hooks.serial_found;
    far_copy(far_address(&s),
             {uint16_t(key_block.off + offsetof(HooksState, serial)), key_block.seg}, sizeof s);
    if (!record_valid(s)) {
        s.vector = 0;
        return true;
    }
    FarPtr now;
    return get_vector(s.vector, &now) == 0 && far_equal(now, s.entry);
}

STARTUP_CODE bool serial_copy_owned_by(uint16_t psp) {
    const SerialHook& s = vr().hooks.serial_found;
    return s.vector == 0 || s.owner_psp == psp;
}

STARTUP_CODE void serial_copy_restore() {
    restore(vr().hooks.serial_found);
}
