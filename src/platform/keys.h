// The key codes the BIOS keyboard services report and Vestrel dispatches on: the ASCII
// code of a character key (AL) and the scan code of a key without one (AH, AL 0).
#pragma once
#include <stdint.h>

// ASCII codes. Ctrl+letter is the letter's position in the alphabet, so Ctrl+H is
// Backspace and Ctrl+M is Enter: one code, two names.
enum KeyAscii : uint8_t {
    KEY_CTRL_A = 1,
    KEY_CTRL_B,
    KEY_CTRL_C,
    KEY_CTRL_D,
    KEY_CTRL_E,
    KEY_CTRL_F,
    KEY_CTRL_G,
    KEY_CTRL_H,
    KEY_CTRL_I,
    KEY_CTRL_J,
    KEY_CTRL_K,
    KEY_CTRL_L,
    KEY_CTRL_M,
    KEY_CTRL_N,
    KEY_CTRL_O,
    KEY_CTRL_P,
    KEY_CTRL_Q,
    KEY_CTRL_R,
    KEY_CTRL_S,
    KEY_CTRL_T,
    KEY_CTRL_U,
    KEY_CTRL_V,
    KEY_CTRL_W,
    KEY_CTRL_X,
    KEY_CTRL_Y,
    KEY_CTRL_Z,
    KEY_ESCAPE = 27,
    KEY_BACKSPACE = KEY_CTRL_H,
    KEY_TAB = KEY_CTRL_I,
    KEY_ENTER = KEY_CTRL_M,
    KEY_SPACE = ' ',
    // What some keyboards give for Ctrl+Backspace, taken as Backspace in name entry.
    KEY_DEL_CHAR = 127,
};
static_assert(KEY_CTRL_Z == 26 && KEY_ENTER == 13 && KEY_BACKSPACE == 8, "Ctrl+letter codes");

// Folds a..z to A..Z and leaves every other code alone, as the commands that take a
// letter in either case compare it.
constexpr uint16_t key_upper(uint16_t code) {
    return code >= 'a' && code <= 'z' ? uint16_t(code - ('a' - 'A')) : code;
}
static_assert(key_upper('a') == 'A' && key_upper('z') == 'Z' && key_upper('{') == '{' &&
                  key_upper('`') == '`' && key_upper(KEY_CTRL_W) == KEY_CTRL_W,
              "only a..z fold");

// Scan codes of keys that have no ASCII code: the Alt+letter and Alt+digit rows, the
// function keys and the cursor and editing keys (the grey ones report the same codes).
enum KeyScan : uint8_t {
    SCAN_ALT_Q = 16,
    SCAN_ALT_W,
    SCAN_ALT_E,
    SCAN_ALT_R,
    SCAN_ALT_T,
    SCAN_ALT_Y,
    SCAN_ALT_U,
    SCAN_ALT_I,
    SCAN_ALT_O,
    SCAN_ALT_P,
    SCAN_ALT_A = 30,
    SCAN_ALT_S,
    SCAN_ALT_D,
    SCAN_ALT_F,
    SCAN_ALT_G,
    SCAN_ALT_H,
    SCAN_ALT_J,
    SCAN_ALT_K,
    SCAN_ALT_L,
    SCAN_ALT_Z = 44,
    SCAN_ALT_X,
    SCAN_ALT_C,
    SCAN_ALT_V,
    SCAN_ALT_B,
    SCAN_ALT_N,
    SCAN_ALT_M,
    SCAN_F1 = 59,
    SCAN_F2,
    SCAN_F3,
    SCAN_F4,
    SCAN_F5,
    SCAN_F6,
    SCAN_F7,
    SCAN_F8,
    SCAN_F9,
    SCAN_F10,
    SCAN_HOME = 71,
    SCAN_UP,
    SCAN_PGUP,
    SCAN_LEFT = 75,
    SCAN_RIGHT = 77,
    SCAN_END = 79,
    SCAN_DOWN,
    SCAN_PGDN,
    SCAN_INS,
    SCAN_DEL,
    SCAN_CTRL_LEFT = 115,
    SCAN_CTRL_RIGHT,
    SCAN_ALT_1 = 120,
    SCAN_ALT_2,
    SCAN_ALT_3,
    SCAN_ALT_4,
    SCAN_ALT_5,
    SCAN_ALT_6,
    SCAN_ALT_7,
    SCAN_ALT_8,
    SCAN_ALT_9,
    SCAN_ALT_0,
};
// The letter rows follow the keyboard's QWERTY rows; a slip in a run shows up here.
static_assert(SCAN_ALT_P == 25 && SCAN_ALT_L == 38 && SCAN_ALT_M == 50, "letter rows");
static_assert(SCAN_F10 == 68 && SCAN_DEL == 83 && SCAN_CTRL_RIGHT == 116, "key rows");
static_assert(SCAN_ALT_2 == 0x79 && SCAN_ALT_0 == 129, "Alt+digit row");

// A key as the BIOS buffer and the read function give it: scan code high, ASCII low.
constexpr uint16_t key_word(uint8_t scan, uint8_t ascii) {
    return uint16_t((scan << 8) | ascii);
}
