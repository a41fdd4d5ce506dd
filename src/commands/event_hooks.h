// The keyboard-interrupt, timer, DOS-idle and video-services hooks, and deferred work.
#pragma once
#include "hooks/hook_framework.h"

void key_irq_handler(HookRegs* frame, HookBlock* block);
void tick_handler(HookRegs* frame, HookBlock* block);
void idle_handler(HookRegs* frame, HookBlock* block);
void video_service_handler(HookRegs* frame, HookBlock* block);
