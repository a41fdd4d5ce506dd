// The handler of the keyboard-services hook (16h): hot keys, typing echo, auto reads.
#pragma once
#include "hooks/hook_framework.h"

void kbd_service_handler(HookRegs* frame, HookBlock* block);
void hot_key(HookRegs* frame, bool peek);
void typing_echo(uint16_t c);
void pending_auto_read();
