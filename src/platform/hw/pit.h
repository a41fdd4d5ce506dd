// The 8253/8254 programmable interval timer and the speaker gate of port 61h.
#pragma once
#include <stdint.h>

enum : uint32_t { PIT_CLOCK_HZ = 1193180 };
enum : uint16_t {
    PIT_CH0 = 0x40, // the BIOS tick
    PIT_CH2 = 0x42, // the speaker
    PIT_MODE = 0x43,
    PORT_SPEAKER = 0x61,
};
enum : uint8_t {
    PIT_CH0_LATCH = 0x00,       // channel 0's count held for reading
    PIT_CH0_RATE = 0x34,        // channel 0, low then high byte, mode 2
    PIT_CH0_SQUARE_WAVE = 0x36, // channel 0, low then high byte, mode 3: the BIOS's
    PIT_CH2_SQUARE_WAVE = 0xB6, // channel 2, low then high byte, mode 3
    SPEAKER_BITS = 0x03,        // port 61h: timer 2's gate and the speaker's data
};
