// What the hook dispatcher keeps while a handler runs: the real-mode dispatcher
// (platform/dos/dispatch.S, through the generated assembly offsets) and the simulated
// one (platform/sim/sim_hooks.cpp) both lay it out from these records.
#pragma once
#include "hooks/hook_framework.h"

#include <stddef.h>
#include <stdint.h>

// An interrupt's return frame, as the processor pushes it and an interrupt return pops it.
struct InterruptFrame {
    uint16_t ip, cs, flags;
};
static_assert(sizeof(InterruptFrame) == 6, "three words");

// The words the dispatcher leaves on the interrupted stack, from its SP after the level
// word up to the interrupt's return frame: all it may use there.
struct DispatchSlots {
    uint16_t level; // the nesting level of this call
    uint16_t si, es;
    uint16_t flags; // as at entry: their IF comes back last
    uint16_t ds, dx, cx, bx, ax;
    uint16_t bp;       // restored from here (the frame's bp)
    uint16_t frame;    // the interrupt's return frame, as the frame's sp names it
    uint16_t bp_entry; // the first save, so that BP can point at the frame meanwhile
    FarPtr block_call; // the block's far call: its offset + BLOCK_CALL_RETURN, segment
};
static_assert(sizeof(DispatchSlots) == 28, "28 bytes of the interrupted stack");
static_assert(offsetof(DispatchSlots, block_call) == 24 && offsetof(DispatchSlots, ax) == 16,
              "the far call's return address right below the interrupt's return frame");

// Where the block's far call returns to, from the block's start.
enum : uint16_t { BLOCK_CALL_RETURN = offsetof(HookBlock, exit_code) };
static_assert(BLOCK_CALL_RETURN == 6, "the far call is the block's bytes 1 to 5");

// A slot's distance below the interrupt's return frame.
constexpr uint16_t dispatch_slot_below(size_t offset) {
    return uint16_t(sizeof(DispatchSlots) - offset);
}

// What the dispatcher keeps at the top of the handler's slice: the HookRegs frame the
// handler gets, then the interrupted SS:SP, FS and GS, and the upper halves of the
// interrupted ESP, EDX, ECX and EAX (those C++ code may change).
struct DispatchTop {
    HookRegs frame;
    uint16_t sp, ss, gs, fs;
    uint16_t esp_high, edx_high, ecx_high, eax_high;
};
static_assert(sizeof(DispatchTop) == 44 && offsetof(DispatchTop, sp) == sizeof(HookRegs),
              "the frame at the low end, as the handler's argument");

enum : uint16_t {
    // What the handler finds of the dispatcher's on its slice: the record above and,
    // below the frame, the saved stack limit (the handler's return address is its own).
    DISPATCH_SLICE_BYTES = sizeof(DispatchTop) + 2,
    // The stack limit while a handler runs: this far above its slice's low end.
    DISPATCH_LIMIT_ABOVE_SLICE = 6,
};
