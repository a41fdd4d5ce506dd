// The transmit buffer behind synth_send: a ring the program fills and the port's
// transmit interrupt empties (platform/dos/serial_isr.S), the firmware path beside it,
// speech that is dropped whole when it does not fit, and the timer's watch over the
// interrupt.
//
// The ring and the interrupt handler share head, tail and busy; the program changes
// them only with interrupts disabled. busy says that a transmit interrupt is still to
// come: the handler clears it when it finds the ring empty, and while it is clear the
// program starts the transmitter itself by writing the first byte. On the firmware
// path busy marks a send through the BIOS under way: the BIOS lets interrupts in while
// it waits for the port, and speech of a hook that runs meanwhile queues behind the
// byte on its way instead of overtaking it.
#include "platform/bios.h"
#include "platform/hw/uart.h"
#include "platform/resident.h"
#include "speech/serial_port.h"
#include "speech/synth.h"

static_assert(int(SYNTH_BUFFER_SIZE) == int(TX_RING_SIZE), "the buffer is the ring");

namespace {

enum : uint16_t {
    // A transmit interrupt missing for this many ticks in a row means it never comes.
    TX_STALL_TICKS = 3,
};

TransmitState& tx() {
    return vr().speech.tx;
}

uint16_t next(uint16_t i) {
    return uint16_t((i + 1) & TX_RING_MASK);
}

int queued(const TransmitState& t) {
    return (t.head - t.tail) & TX_RING_MASK;
}

// One byte per firmware call; the status that comes back is of no use to a reader
// that cannot retry, so it is ignored. Only the firmware path below sends, one send at
// a time, so its registers need no room on the hooks' stacks.
BiosRegs send_regs;

[[gnu::always_inline]] inline void bios_send(uint8_t b) {
    BiosRegs& r = send_regs;
    int16_t port = vr().speech.synth_port;
    r = {};
    if (port == SYNTH_COM1 || port == SYNTH_COM2) {
        r.ax = word(0x01, b);
        r.dx = uint16_t(port);
        bios_call(0x14, r);
    } else if (port == SYNTH_LPT1) {
        r.ax = word(0x00, b);
        bios_call(0x17, r);
    }
}

// With interrupts disabled: when no transmit interrupt is to come, the first queued
// byte goes to the UART, whose interrupt then asks for the rest.
void kick(TransmitState& t) {
    if (t.busy || t.tail == t.head) return;
    uint8_t b = t.ring[t.tail];
    t.tail = next(t.tail);
    t.busy = 1;
    seam_out(vr().hooks.serial.base + UART_DATA, b);
}

// Queues one byte: droppable speech only if it fits, other speech waiting for room.
// Behind a send through the BIOS under way, a byte that does not fit is lost: the send
// below cannot go on while this waits. False when the byte must go through the BIOS
// instead (the firmware path took over while it waited).
[[gnu::noinline]] bool tx_put(TransmitState& t, uint8_t b) {
    int was = interrupts_off();
    if (t.unit_open) {
        if (t.unit_failed || next(t.unit_write) == t.tail) {
            t.unit_failed = 1;
        } else {
            t.ring[t.unit_write] = b;
            t.unit_write = next(t.unit_write);
        }
        return true; // interrupts stay disabled until the unit ends
    }
    while (t.mode == TX_RING && next(t.head) == t.tail) {
        seam_halt(); // the transmit interrupt makes room, a byte a millisecond
        interrupts_off();
    }
    bool queue = t.mode == TX_RING || t.busy;
    if (queue && next(t.head) != t.tail) {
        t.ring[t.head] = b;
        t.head = next(t.head);
        if (t.mode == TX_RING) kick(t);
    }
    interrupts_restore(was);
    return queue;
}

// The firmware path: the byte, then what hooks running inside the BIOS's sends queued
// meanwhile, in order. synth_send reaches it by a tail call.
[[gnu::noinline]] void bios_path(TransmitState& t, uint8_t b) {
    int was = interrupts_off();
    t.busy = 1;
    for (;;) {
        interrupts_restore(was);
        bios_send(b);
        interrupts_off();
        if (t.tail == t.head) break;
        b = t.ring[t.tail];
        t.tail = next(t.tail);
    }
    t.busy = 0;
    interrupts_restore(was);
}

// The firmware path takes over: the port's transmit interrupt is switched off (the
// vector stays until the copy is removed) and the queued bytes go through the BIOS in
// order.
void fall_back(TransmitState& t) {
    int was = interrupts_off();
    t.mode = TX_BIOS;
    const SerialHook& h = vr().hooks.serial;
    seam_out(h.base + UART_IER, h.ier);
    bool queued = t.tail != t.head;
    uint8_t b = t.ring[t.tail];
    if (queued)
        t.tail = next(t.tail);
    else
        t.busy = 0;
    interrupts_restore(was);
    if (queued) bios_path(t, b);
}

} // namespace

void synth_send(uint16_t b) {
    TransmitState& t = tx();
    if ((t.mode == TX_RING || t.busy) && tx_put(t, lo(b))) return;
    bios_path(t, lo(b));
}

int synth_queued() {
    const TransmitState& t = tx();
    return t.mode == TX_RING || t.busy ? queued(t) : 0;
}

bool synth_room(int n) {
    const TransmitState& t = tx();
    return t.mode != TX_RING || n <= SYNTH_BUFFER_ROOM - queued(t);
}

void synth_wait_room(int n) {
    TransmitState& t = tx();
    if (n > SYNTH_BUFFER_ROOM) n = SYNTH_BUFFER_ROOM;
    int was = interrupts_off();
    while (t.mode == TX_RING && SYNTH_BUFFER_ROOM - queued(t) < n) {
        seam_halt();
        interrupts_off();
    }
    interrupts_restore(was);
}

// Droppable speech keeps interrupts disabled from its start to its end, so nothing
// else queues meanwhile; a start inside one only counts.
void synth_optional_begin() {
    TransmitState& t = tx();
    if (t.mode != TX_RING) return;
    int was = interrupts_off();
    if (t.unit_open++) return;
    t.unit_irq = uint16_t(was);
    t.unit_write = t.head;
    t.unit_failed = 0;
    t.unit_space_count = vr().speech.space_count;
}

bool synth_optional_end() {
    TransmitState& t = tx();
    if (!t.unit_open || --t.unit_open) return true;
    bool sent = !t.unit_failed;
    if (sent) {
        t.head = t.unit_write;
        kick(t);
    } else {
        vr().speech.space_count = t.unit_space_count; // as if nothing had been spoken
    }
    interrupts_restore(t.unit_irq);
    return sent;
}

void synth_drop_queued() {
    TransmitState& t = tx();
    ++t.cuts;
    if (t.mode != TX_RING) return;
    int was = interrupts_off();
    t.head = t.tail;
    t.unit_write = t.head;
    interrupts_restore(was);
}

uint8_t synth_cuts() {
    return tx().cuts;
}

uint16_t synth_position() {
    const TransmitState& t = tx();
    return t.unit_open ? t.unit_write : t.head;
}

bool synth_take_back(uint16_t from) {
    TransmitState& t = tx();
    if (t.mode != TX_RING || t.unit_open) return false;
    int was = interrupts_off();
    bool back = ((from - t.tail) & TX_RING_MASK) <= queued(t);
    if (back) t.head = from;
    interrupts_restore(was);
    return back;
}

void synth_tick() {
    TransmitState& t = tx();
    if (t.mode != TX_RING) return;
    int was = interrupts_off();
    bool waiting = t.busy && t.interrupts == t.seen;
    t.seen = t.interrupts;
    t.stalled = waiting ? uint16_t(t.stalled + 1) : 0;
    interrupts_restore(was);
    if (t.stalled < TX_STALL_TICKS) return;
    t.stalled = 0;
    if (!serial_repair()) fall_back(t);
}
