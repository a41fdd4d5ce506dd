#pragma once
#include <stdint.h>

enum : uint16_t { IO_SCRATCH_SIZE = 128 };

struct PlatformState {
    uint16_t heap_break = 0; // offset in DS of the first free byte of the start-up heap
    // Names and small buffers handed to DOS by address must be resident data.
    char io_scratch[IO_SCRATCH_SIZE] = {};
    // The resident end of a far_peek/far_poke; used with interrupts disabled only.
    uint8_t far_scratch[2] = {};
};
