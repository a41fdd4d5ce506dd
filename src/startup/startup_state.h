// Start-up's part of the Resident record: the options, the address of the InDOS byte and
// where the hooks' stacks and the resident part go.
#pragma once
#include "hooks/hooks_state.h"
#include "platform/seam.h"

struct StartupState {
    uint16_t no_port_init = 0;
    uint16_t remove_requested = 0;
    uint16_t keep_low = 0; // -l: stay in conventional memory
    uint16_t bad_parameter = 0;
    uint16_t watch_requested = 0;
    FarPtr indos_address = {0, 0};
    // The hooks' stacks (offsets in the data segment), and the upper-memory block the
    // resident part moves into (0: it stays in the program's own memory).
    uint16_t stacks[HOOK_COUNT] = {};
    uint16_t upper_block = 0;
};
