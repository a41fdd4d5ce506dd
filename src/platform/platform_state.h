// The platform layer's part of the Resident record: the start-up heap, the scratch
// buffers DOS and far copies need, and the real-mode stack checks' limit.
#pragma once
#include <stdint.h>

// The longest name handed to DOS is a settings file's (41 bytes with its zero), so that
// is all the scratch area holds; console output goes through it in pieces.
enum : uint16_t { IO_SCRATCH_SIZE = 42 };

struct PlatformState {
    // The lowest stack offset a call through the seam may leave free room above: the
    // DOS hook dispatcher sets it to its slice's low end while a handler runs (0
    // outside the hooks); the assembly reaches it as dos_stack_limit.
    uint16_t stack_limit = 0;
    uint16_t heap_break = 0; // offset in DS of the first free byte of the start-up heap
    // Names and small buffers handed to DOS by address must be resident data.
    char io_scratch[IO_SCRATCH_SIZE] = {};
    // The resident end of a far_peek/far_poke; used with interrupts disabled only.
    uint8_t far_scratch[2] = {};
};
