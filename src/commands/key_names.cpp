// The spoken names of keys, for the key help of reading mode.
#include "commands/key_names.h"

#include "platform/keys.h"
#include "speech/speak.h"

namespace {

// The letters of the three Alt+letter rows, in scan-code order from the first of each.
struct LetterRow {
    uint8_t first_scan;
    const char* letters;
};
constexpr LetterRow ALT_ROWS[] = {
    {.first_scan = SCAN_ALT_Q, .letters = "QWERTYUIOP"},
    {.first_scan = SCAN_ALT_A, .letters = "ASDFGHJKL"},
    {.first_scan = SCAN_ALT_Z, .letters = "ZXCVBNM"},
};
static_assert(SCAN_ALT_P - SCAN_ALT_Q == 9 && SCAN_ALT_L - SCAN_ALT_A == 8 &&
                  SCAN_ALT_M - SCAN_ALT_Z == 6,
              "the rows' lengths");

struct NamedScan {
    uint8_t scan;
    const char* name;
};
constexpr NamedScan NAMED_SCANS[] = {
    {SCAN_HOME, "home"},
    {SCAN_UP, "up"},
    {SCAN_PGUP, "page up"},
    {SCAN_LEFT, "left"},
    {SCAN_RIGHT, "right"},
    {SCAN_END, "end"},
    {SCAN_DOWN, "down"},
    {SCAN_PGDN, "page down"},
    {SCAN_INS, "insert"},
    {SCAN_DEL, "delete"},
    {SCAN_CTRL_LEFT, "control left"},
    {SCAN_CTRL_RIGHT, "control right"},
};

void say_letter(char c) {
    const char text[2] = {c, 0};
    say(text);
}

} // namespace

void say_key_name(bool ascii, uint16_t code) {
    if (ascii) {
        if (code == KEY_ENTER) {
            say("enter");
        } else if (code >= KEY_CTRL_A && code <= KEY_CTRL_Z) {
            say("control");
            say_letter(char('A' + code - KEY_CTRL_A));
        } else if (const char* name = char_name(code)) {
            say(name);
        } else if (cc_print(code)) {
            say_letter(char(code));
        } else {
            say("key");
            say_number(code);
        }
        return;
    }
    for (const LetterRow& r : ALT_ROWS)
        for (int i = 0; r.letters[i]; ++i)
            if (code == r.first_scan + i) {
                say("alt");
                say_letter(r.letters[i]);
                return;
            }
    if (code >= SCAN_F1 && code <= SCAN_F10) {
        say("F");
        say_number(code - SCAN_F1 + 1);
        return;
    }
    if (code >= SCAN_ALT_1 && code <= SCAN_ALT_0) {
        say("alt");
        say_number((code - SCAN_ALT_1 + 1) % 10);
        return;
    }
    for (const NamedScan& n : NAMED_SCANS)
        if (n.scan == code) {
            say(n.name);
            return;
        }
    say("key");
    say_number(code);
}
