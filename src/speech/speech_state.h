// The speech part of the Resident record: the synthesizer's port, where the parameter
// lines lie and the positions in their voice lists.
#pragma once
#include <stdint.h>

// synth_port: where the synthesizer is; the serial ports by their BIOS number.
enum SynthPort : int16_t { SYNTH_COM1, SYNTH_COM2, SYNTH_LPT1 };

// The transmit buffer: a ring the program fills and the transmit interrupt empties.
// head, tail, busy and interrupts are shared with the interrupt handler (fixed
// offsets, platform/dos/serial_isr.S).
enum : uint16_t { TX_RING_SIZE = 512, TX_RING_MASK = TX_RING_SIZE - 1 };
enum TxMode : uint16_t { TX_BIOS, TX_RING };
struct TransmitState {
    uint16_t head = 0;       // where the next byte goes
    uint16_t tail = 0;       // the next byte the interrupt sends
    uint16_t busy = 0;       // a transmit interrupt is still to come
    uint16_t interrupts = 0; // transmit interrupts served, counting on
    uint16_t mode = TX_BIOS;
    // Droppable speech under way: where its next byte goes, whether one did not fit,
    // the interrupt flag before it and the space count to go back to when it is dropped.
    uint16_t unit_open = 0;
    uint16_t unit_write = 0;
    uint16_t unit_failed = 0;
    uint16_t unit_irq = 0;
    int16_t unit_space_count = 0;
    // The timer's watch over the interrupt: the count last seen and ticks without one.
    uint16_t seen = 0;
    uint16_t stalled = 0;
    uint8_t cuts = 0; // cut-offs, counting on: speech that holds back text drops it

    uint8_t ring[TX_RING_SIZE] = {};
};

struct SpeechState {
    int16_t synth_port = SYNTH_COM1; // a SynthPort; any other value: no output
    // The parameter lines as loaded, packed one after another on the heap past the hook
    // stacks: line n is param_len[n] characters at DS:param_at[n].
    uint16_t param_at[8] = {};
    uint8_t param_len[8] = {};
    int8_t voice_index[6] = {};
    int16_t space_count = 0;
    TransmitState tx;
};
