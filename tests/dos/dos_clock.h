// A fine clock for the benchmarks: the BIOS tick count and timer channel 0's count
// down within the tick, in timer clocks (1,193,182 a second).
#pragma once
#include "dos_tool.h"

inline uint32_t tool_clocks() {
    bool was = seam_irq_enabled();
    seam_cli();
    seam_out(0x43, 0x00); // latch channel 0
    uint8_t lo_byte = seam_in(0x40);
    uint8_t hi_byte = seam_in(0x40);
    uint16_t ticks = tool_peek16(0x40, 0x6C);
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
