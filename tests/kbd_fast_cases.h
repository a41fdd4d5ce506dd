// The keyboard-services entry's rule, case by case: only a peek that needs nothing of
// the hook goes straight to the previous handler, and then it still counts. The unit
// tests run the rule's C++ (kbd_call_passes) on these cases, HOOKTEST runs the
// assembly's (kbd_entry) on the same ones.
#pragma once
#include "settings/settings_state.h"

#include <stdint.h>

struct KbdFastCase {
    const char* what;
    uint8_t fn;
    bool key_waiting = false;
    uint8_t pending_read = CURSOR_READ_OFF;
    uint16_t reading = 0, busy = 0, delay = 0xFFFF, polls = 0;
    bool passes, counts = false;
};

inline constexpr KbdFastCase KBD_FAST_CASES[] = {
    {.what = "peek, nothing waits", .fn = 0x01, .passes = true, .counts = true},
    {.what = "enhanced peek", .fn = 0x11, .polls = 99, .passes = true, .counts = true},
    {.what = "delay off: no count",
     .fn = 0x01,
     .delay = 0,
     .polls = 100,
     .passes = true,
     .counts = false},
    {.what = "a key waits", .fn = 0x01, .key_waiting = true, .passes = false},
    {.what = "a read is pending", .fn = 0x11, .pending_read = CURSOR_READ_LINE, .passes = false},
    {.what = "reading mode", .fn = 0x01, .reading = 0xFFFF, .passes = false},
    {.what = "the hook is busy", .fn = 0x01, .busy = 1, .passes = false},
    {.what = "the peek that reads is due", .fn = 0x01, .polls = 100, .passes = false},
    {.what = "read", .fn = 0x00, .passes = false},
    {.what = "enhanced read", .fn = 0x10, .passes = false},
    {.what = "shift flags", .fn = 0x02, .passes = false},
    {.what = "enhanced shift flags", .fn = 0x12, .passes = false},
};
