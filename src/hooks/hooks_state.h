#pragma once
#include "hooks/hook_framework.h"

enum : int { HOOK_COUNT = 5 };
enum HookId : int { KEY_HOOK, TICK_HOOK, IDLE_HOOK, KBD_HOOK, VID_HOOK };

struct HooksState {
    HookBlock blocks[HOOK_COUNT] = {};
};
