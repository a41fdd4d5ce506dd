#pragma once
#include "hooks/hook_framework.h"

enum : int { HOOK_COUNT = 5 };
enum HookId : int { KEY_HOOK, TICK_HOOK, IDLE_HOOK, KBD_HOOK, VID_HOOK };

struct HooksState {
    HookBlock blocks[HOOK_COUNT] = {};
    // Where hook_detect copies the words and text of a block it inspects: reads of
    // another copy's memory go through far copies into resident data.
    uint8_t probe[HOOK_IDENT_SIZE] = {};
};
