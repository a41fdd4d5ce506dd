// Speaking characters and texts under the user's settings; character classes.
#pragma once
#include <stdint.h>

// ASCII classes of the POSIX locale for codes 0..255 (128..255 have none).
bool cc_upper(uint16_t c);
bool cc_lower(uint16_t c);
bool cc_digit(uint16_t c);
bool cc_punct(uint16_t c);
bool cc_space(uint16_t c);
bool cc_blank(uint16_t c);
bool cc_cntrl(uint16_t c);
bool cc_print(uint16_t c);

void speak_raw(const char* text);
void say(const char* text);
void say_number(int n); // decimal, as one phrase
// The word that tells that output went by unheard, as a phrase of its own.
void say_skipped();
void speak_char(uint16_t c, bool flush);
void speak_cell(uint16_t c, bool flush);

// A list of texts laid end to end, each ended by its zero byte ("one\0two"): a table of
// words without a 4-byte pointer for each. word_at gives text n (from 0) of a list that
// has at least n + 1 of them; word_count counts them, for the tables' static checks.
const char* word_at(const char* list, int n);
template <int N> constexpr int word_count(const char (&list)[N]) {
    int n = 0;
    for (char c : list) n += c == 0;
    return n;
}

// The spoken name of a punctuation code, or null.
const char* char_name(uint16_t c);
// The phonetic word of a letter (either case), or null.
const char* phonetic_word(uint16_t c);
