// The keyboard-interrupt, timer, DOS-idle and video-services hooks. For now each one
// only passes its interrupt on; their work (the activation key, lock-key announcements,
// deferred work, screen echo) follows.
#include "commands/event_hooks.h"

void key_irq_handler(HookRegs* frame, HookBlock* block) {
    if (hook_held_back(frame, block)) return;
    hook_chain(&block->prev_vector, frame);
}

void tick_handler(HookRegs* frame, HookBlock* block) {
    if (hook_held_back(frame, block)) return;
    hook_chain(&block->prev_vector, frame);
}

void idle_handler(HookRegs* frame, HookBlock* block) {
    if (hook_held_back(frame, block)) return;
    hook_chain(&block->prev_vector, frame);
}

void video_service_handler(HookRegs* frame, HookBlock* block) {
    if (hook_held_back(frame, block)) return;
    hook_chain(&block->prev_vector, frame);
}
