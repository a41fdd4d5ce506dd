// Speaking characters and texts under the user's settings, with the character classes
// and the two word tables.
#include "speech/speak.h"

#include "platform/resident.h"
#include "speech/synth.h"

namespace {

// The classes are plain ranges of unsigned codes so that neither the host's locale nor
// a signed char can change them; constexpr so that the tables below are checked by them.
constexpr bool in(uint16_t c, uint16_t first, uint16_t last) {
    return c >= first && c <= last;
}
constexpr bool upper(uint16_t c) {
    return in(c, 'A', 'Z');
}
constexpr bool lower(uint16_t c) {
    return in(c, 'a', 'z');
}
constexpr bool punct(uint16_t c) {
    return in(c, 33, 47) || in(c, 58, 64) || in(c, 91, 96) || in(c, 123, 126);
}

// The punctuation codes, 32 of them in four runs, numbered 0..31 in code order
// (punct_slot of a punctuation code): the name table holds no slots for other codes.
enum : int { PUNCT_COUNT = 32 };
constexpr int punct_slot(uint16_t c) {
    return c <= 47 ? c - 33 : c <= 64 ? c - 58 + 15 : c <= 96 ? c - 91 + 22 : c - 123 + 28;
}

// Spoken names of the punctuation characters, by slot.
struct CharNameTable {
    const char* name[PUNCT_COUNT];
};

constexpr CharNameTable make_char_names() {
    CharNameTable t{};
    t.name[punct_slot('!')] = "exclamation";
    t.name[punct_slot('"')] = "double quote";
    t.name[punct_slot('#')] = "hash";
    t.name[punct_slot('$')] = "dollar";
    t.name[punct_slot('%')] = "per cent";
    t.name[punct_slot('&')] = "ampersand";
    t.name[punct_slot('\'')] = "quote";
    t.name[punct_slot('(')] = "left paren";
    t.name[punct_slot(')')] = "right paren";
    t.name[punct_slot('*')] = "star";
    t.name[punct_slot('+')] = "plus";
    t.name[punct_slot(',')] = "commar";
    t.name[punct_slot('-')] = "dash";
    t.name[punct_slot('.')] = "period";
    t.name[punct_slot('/')] = "slash";
    t.name[punct_slot(':')] = "cowlon";
    t.name[punct_slot(';')] = "semi cowlon";
    t.name[punct_slot('<')] = "less than";
    t.name[punct_slot('=')] = "eekwals";
    t.name[punct_slot('>')] = "greater than";
    t.name[punct_slot('?')] = "question";
    t.name[punct_slot('@')] = "at";
    t.name[punct_slot('[')] = "left braket";
    t.name[punct_slot('\\')] = "back slash";
    t.name[punct_slot(']')] = "right braket";
    t.name[punct_slot('^')] = "up arrow";
    t.name[punct_slot('_')] = "underline";
    t.name[punct_slot('`')] = "grave accent";
    t.name[punct_slot('{')] = "left brace";
    t.name[punct_slot('|')] = "bar";
    t.name[punct_slot('}')] = "right brace";
    t.name[punct_slot('~')] = "tilda";
    return t;
}
constexpr CharNameTable kCharNames = make_char_names();

// The slots number exactly the punctuation codes, and each has a name, so speak_char
// never says a null name.
constexpr bool names_match_punctuation() {
    bool taken[PUNCT_COUNT] = {};
    for (uint16_t c = 0; c < 256; ++c) {
        if (!punct(c)) continue;
        int s = punct_slot(c);
        if (s < 0 || s >= PUNCT_COUNT || taken[s] || !kCharNames.name[s]) return false;
        taken[s] = true;
    }
    return true;
}
static_assert(names_match_punctuation(), "a name for each punctuation code and no other");

constexpr char kPhoneticAlphabet[] = "alpha\0brovo\0charlie\0dellta\0ecko\0foxtrot\0galph\0"
                                     "hotel\0india\0juleeet\0keelo\0leemah\0mike\0november\0"
                                     "oskar\0papa\0quebec\0roameo\0seeaira\0tanggo\0"
                                     "youneeform\0victor\0whisky\0x ray\0yankee\0zoollue";

enum : uint8_t { SPACE = 32, CR = 13, SPACE_RUN_LINE = 6 };

} // namespace

static_assert(word_count(kPhoneticAlphabet) == 'Z' - 'A' + 1, "a word for each letter");

const char* word_at(const char* list, int n) {
    for (; n > 0; --n)
        while (*list++) {
        }
    return list;
}

bool cc_upper(uint16_t c) {
    return upper(c);
}
bool cc_lower(uint16_t c) {
    return lower(c);
}
bool cc_digit(uint16_t c) {
    return in(c, '0', '9');
}
bool cc_punct(uint16_t c) {
    return punct(c);
}
bool cc_space(uint16_t c) {
    return in(c, 9, 13) || c == SPACE;
}
bool cc_blank(uint16_t c) {
    return c == SPACE;
}
bool cc_cntrl(uint16_t c) {
    return c <= 31 || c == 127;
}
bool cc_print(uint16_t c) {
    return in(c, 32, 126);
}

// Sends a text inside the current phrase; what the synthesizer cannot speak goes as a
// blank.
void speak_raw(const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        synth_send(cc_print(*p) ? *p : uint16_t(SPACE));
}

// One fixed text as a phrase of its own.
void say(const char* text) {
    phrase_end();
    speak_raw(text);
    phrase_end();
}

// A number in decimal as one phrase, with a leading minus sign when negative.
void say_number(int n) {
    char text[12]; // sign, ten digits of a 32-bit value, terminating zero
    char* p = text + sizeof text;
    *--p = 0;
    uint32_t v = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (n < 0) *--p = '-';
    say(p);
}

void say_skipped() {
    say("skipped");
}

// One character under the capital, punctuation and compression settings. The count of
// spaces in a row stops short of wrapping, so an endless run stays one run.
void speak_char(uint16_t c, bool flush) {
    const ReaderSettings& rs = reader_settings();
    int16_t& count = vr().speech.space_count;
    if (!cc_print(c)) c = SPACE;
    if (rs.capitals && upper(c)) say(" cap ");
    if (rs.punctuation && punct(c)) {
        phrase_end();
        count = 0;
        say(kCharNames.name[punct_slot(c)]);
        return;
    }
    if (count == 1 && c == SPACE) {
        send_param_line(SPACE_RUN_LINE);
        count = rs.compress ? 2 : 0;
        phrase_end();
        return;
    }
    if (c != SPACE) {
        count = 0;
    } else {
        if (count < INT16_MAX) ++count;
        if (count > 1) return;
    }
    synth_send(c == SPACE ? uint16_t(CR) : c);
    if (flush) phrase_end();
}

// A screen cell: a blank cell is named, anything else is spoken as a character.
void speak_cell(uint16_t c, bool flush) {
    if (c == SPACE)
        say("space");
    else
        speak_char(c, flush);
}

const char* char_name(uint16_t c) {
    return punct(c) ? kCharNames.name[punct_slot(c)] : nullptr;
}

const char* phonetic_word(uint16_t c) {
    if (upper(c)) return word_at(kPhoneticAlphabet, c - 'A');
    if (lower(c)) return word_at(kPhoneticAlphabet, c - 'a');
    return nullptr;
}
