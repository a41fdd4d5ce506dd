// The keyboard-services hook. For now it only passes each call on to the BIOS; its
// work (hot keys, typing echo, automatic reads) follows.
#include "commands/kbd_hook.h"

void kbd_service_handler(HookRegs* frame, HookBlock* block) {
    if (hook_held_back(frame, block)) return;
    hook_chain(&block->prev_vector, frame);
}
