// The handler of the keyboard-services hook (16h): hot keys, typing echo, auto reads.
#pragma once
#include "hooks/hook_framework.h"

void kbd_service_handler(HookRegs* frame, HookBlock* block);
