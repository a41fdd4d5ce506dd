// The spoken names of keys, for the key help of reading mode.
#include "commands/key_names.h"

#include "platform/keys.h"
#include "speech/speak.h"

namespace {

// The letters of the Alt+letter scan codes from Alt+Q on; a space where no letter is.
constexpr char ALT_LETTERS[] = "QWERTYUIOP    ASDFGHJKL     ZXCVBNM";
static_assert(ALT_LETTERS[SCAN_ALT_A - SCAN_ALT_Q] == 'A' &&
                  ALT_LETTERS[SCAN_ALT_Z - SCAN_ALT_Q] == 'Z' &&
                  ALT_LETTERS[SCAN_ALT_M - SCAN_ALT_Q] == 'M' &&
                  sizeof ALT_LETTERS == SCAN_ALT_M - SCAN_ALT_Q + 2,
              "the Alt+letter rows");

// The keys of the cursor block, by scan code from Home on; empty where no key is.
constexpr char CURSOR_NAMES[] = "home\0up\0page up\0\0left\0\0right\0\0end\0down\0"
                                "page down\0insert\0delete";
static_assert(word_count(CURSOR_NAMES) == SCAN_DEL - SCAN_HOME + 1 && SCAN_UP - SCAN_HOME == 1 &&
                  SCAN_LEFT - SCAN_HOME == 4 && SCAN_RIGHT - SCAN_HOME == 6 &&
                  SCAN_END - SCAN_HOME == 8,
              "the cursor block");

void say_letter(char c) {
    const char text[2] = {c, 0};
    say(text);
}

// A prefix word, then a number (F 3, alt 1, key 200).
void say_numbered(const char* word, int n) {
    say(word);
    say_number(n);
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
            say_numbered("key", code);
        }
        return;
    }
    if (code >= SCAN_ALT_Q && code <= SCAN_ALT_M && ALT_LETTERS[code - SCAN_ALT_Q] != ' ') {
        say("alt");
        say_letter(ALT_LETTERS[code - SCAN_ALT_Q]);
    } else if (code >= SCAN_F1 && code <= SCAN_F10) {
        say_numbered("F", code - SCAN_F1 + 1);
    } else if (code >= SCAN_ALT_1 && code <= SCAN_ALT_0) {
        say_numbered("alt", (code - SCAN_ALT_1 + 1) % 10);
    } else if (code >= SCAN_HOME && code <= SCAN_DEL && *word_at(CURSOR_NAMES, code - SCAN_HOME)) {
        say(word_at(CURSOR_NAMES, code - SCAN_HOME));
    } else if (code == SCAN_CTRL_LEFT || code == SCAN_CTRL_RIGHT) {
        say(code == SCAN_CTRL_LEFT ? "control left" : "control right");
    } else {
        say_numbered("key", code);
    }
}
