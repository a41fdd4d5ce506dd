// The handler of the keyboard-services hook (16h): hot keys, typing echo, auto reads.
#pragma once
#include "hooks/hook_framework.h"

struct Resident;

// While delay is on, a program that only peeks gets the pending read after this many
// peeks.
enum : uint16_t { KBD_PEEKS_BEFORE_READ = 100 };

void kbd_service_handler(HookRegs* frame, HookBlock* block);

// Whether an INT 16h call needs nothing of the hook: a peek (01h, 11h) while no key
// waits in the BIOS buffer, no automatic read is pending, the hook is not busy and
// reading mode is not running, and the peek that fires a delayed read is not due.
// Such a call goes to the previous handler without a stack switch, and on into the hook
// only when that handler reports a key after all (one that arrived while it had
// interrupts enabled): the DOS entry decides this in assembly over the same fields
// (kbd_entry in dispatch.S).
bool kbd_call_passes(const Resident& r, uint8_t fn, bool key_waiting);
// What a call that passes still does: it counts as a peek for the delayed read.
void kbd_pass_counted(Resident& r);
