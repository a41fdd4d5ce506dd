// The hooks' part of the Resident record: the five control blocks and what looking
// at another copy's blocks needs.
#pragma once
#include "hooks/hook_framework.h"

enum : int { HOOK_COUNT = 5 };
enum HookId : int { KEY_HOOK, TICK_HOOK, IDLE_HOOK, KBD_HOOK, VID_HOOK };
// What the installation takes from the start-up heap: one stack per hook.
constexpr uint16_t HOOK_STACKS_SIZE = uint16_t(HOOK_COUNT * int(HOOK_STACK_SIZE));

struct HooksState {
    HookBlock blocks[HOOK_COUNT] = {};
    SerialHook serial = {};
    // Set once start-up has finished; until then the hooks only chain.
    uint16_t live = 0;
    // Where a start that finds an installed copy reads that copy's serial record.
    SerialHook serial_found = {};
    // Where hook_detect copies the words and text of a block it inspects: reads of
    // another copy's memory go through far copies into resident data.
    uint8_t probe[HOOK_IDENT_SIZE] = {};
};

static_assert(offsetof(HooksState, serial) == sizeof(HookBlock) * HOOK_COUNT,
              "the serial record follows the five blocks");
