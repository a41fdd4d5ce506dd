// Simulated time and the speaker: the timer interrupt 08h with the BIOS tick count,
// the clock service 1Ah, and timer channel 2 with the speaker gate.
#pragma once
#include <stdint.h>

namespace sim {

// Simulated time in clocks of the timer chip (1,193,182 a second); a tick is 65,536.
// It moves on only when a tick falls due (a key wait, clock polling, tick()) or the
// processor waits for an interrupt; the UARTs' bytes leave as it passes them.
enum : uint32_t { TICK_CLOCKS = 65536 };
uint64_t now_clocks();
// The timer interrupt (through vector 08h), when interrupts allow. Time passes up to
// its tick as the processor takes it: the UARTs' bytes of that stretch leave first,
// each transmit interrupt served as it comes.
void tick();
// What the delivery of a timer interrupt does first.
void time_to_next_tick();
// The processor enables interrupts and halts until one arrives: a pending one at once,
// else time passes to the next device event (a UART's byte, or the timer tick).
void wait_for_interrupt();
uint32_t ticks_elapsed();
bool speaker_on();
// The divisor last programmed into timer channel 2 (port 42h, low byte then high).
uint16_t speaker_divisor();

void reset_time();

} // namespace sim
