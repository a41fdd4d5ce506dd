// The platform layer's part of the Resident record: the start-up heap, the scratch
// buffers DOS and far copies need, and the real-mode stack checks' limit.
#pragma once
#include "platform/seam.h"

#include <stdint.h>

// The longest name handed to DOS is a temporary file's beside a settings file: the
// settings file's folder (39 characters at most) and the 13 bytes DOS adds. Console
// output goes through the scratch area in pieces.
enum : uint16_t { IO_SCRATCH_SIZE = 56 };
// A program segment prefix as far as DOS's file calls use it (the handle table and its
// pointer, the caller's stack), and room to start it on a paragraph.
enum : uint16_t { OWN_PSP_SIZE = 0x40, OWN_PSP_ROOM = OWN_PSP_SIZE + 15 };

// What the program's own file work changed, to put back: the current PSP, the Ctrl+C
// and critical-error vectors and DOS's break checking.
struct FileWorkSaved {
    uint16_t psp;
    FarPtr break_vector, critical_vector;
    uint8_t break_check;
};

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
    // The PSP DOS sees during the program's own file work (a copy in upper memory has
    // no other), and what that work changed.
    uint8_t own_psp[OWN_PSP_ROOM] = {};
    FileWorkSaved file_work = {};
};
