// Simulated time and the speaker: the timer interrupt 08h with the BIOS tick count,
// the clock service 1Ah, and timer channel 2 with the speaker gate.
#pragma once
#include <stdint.h>

namespace sim {

// One timer interrupt (through vector 08h), when interrupts allow.
void tick();
uint32_t ticks_elapsed();
bool speaker_on();
// The divisor last programmed into timer channel 2 (port 42h, low byte then high).
uint16_t speaker_divisor();

void reset_time();

} // namespace sim
