// The keyboard controller's data port and the BIOS shift flags (0040:0017).
#pragma once
#include <stdint.h>

enum : uint16_t { KBC_DATA = 0x60 };
enum : uint8_t {
    SHIFT_RIGHT = 0x01,
    SHIFT_LEFT = 0x02,
    SHIFT_CTRL = 0x04,
    SHIFT_ALT = 0x08,
    SHIFT_KEYS = 0x0F, // the four held keys
    LOCK_SCROLL = 0x10,
    LOCK_NUM = 0x20,
    LOCK_CAPS = 0x40,
    LOCK_INSERT = 0x80,
    LOCK_KEYS = 0xF0, // the four toggles
};
