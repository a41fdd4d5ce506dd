// A fine clock for the benchmarks: the BIOS tick count and timer channel 0's count
// down within the tick, in timer clocks (1,193,182 a second).
#pragma once
#include "dos_tool.h"
#include "platform/hw/bda.h"
#include "platform/hw/pit.h"

// The BIOS runs channel 0 as a square wave, whose count runs down twice a tick by twos:
// a count read then cannot tell the two halves apart, and a time taken from two reads
// may be a whole tick out. While a tool times, the channel runs as a rate generator at
// the same rate, counting down once a tick by ones; tool_clock_end sets it back.
inline void tool_clock_begin() {
    bool was = seam_irq_enabled();
    seam_cli();
    seam_out(PIT_MODE, PIT_CH0_RATE);
    seam_out(PIT_CH0, 0x00); // 65536: the BIOS's tick
    seam_out(PIT_CH0, 0x00);
    if (was) seam_sti();
}
inline void tool_clock_end() {
    bool was = seam_irq_enabled();
    seam_cli();
    seam_out(PIT_MODE, PIT_CH0_SQUARE_WAVE);
    seam_out(PIT_CH0, 0x00);
    seam_out(PIT_CH0, 0x00);
    if (was) seam_sti();
}

inline uint32_t tool_clocks() {
    bool was = seam_irq_enabled();
    seam_cli();
    seam_out(PIT_MODE, PIT_CH0_LATCH);
    uint8_t lo_byte = seam_in(PIT_CH0);
    uint8_t hi_byte = seam_in(PIT_CH0);
    uint16_t ticks = tool_peek16(BDA_SEG, BDA_TICKS);
    // A tick that fell due while interrupts were off is not counted yet: the count has
    // wrapped, so it shows nearly a whole tick left.
    uint16_t left = uint16_t(hi_byte << 8 | lo_byte);
    if (was) seam_sti();
    return uint32_t(ticks) * 65536u + uint32_t(65535u - left);
}

// Timer clocks as microseconds (up to about 5 seconds) and as milliseconds.
inline uint32_t tool_clocks_us(uint32_t clocks) {
    return clocks * 838u / 1000u;
}
inline uint32_t tool_clocks_ms(uint32_t clocks) {
    return clocks / 1193u;
}
