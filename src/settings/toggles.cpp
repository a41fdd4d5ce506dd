// Single-key setting changes, each speaking the state it chose, and the small spoken
// reports of the version and the lock keys.
#include "settings/toggles.h"

#include "commands/event_hooks.h"
#include "platform/bios.h"
#include "platform/hw/keyboard.h"
#include "platform/resident.h"
#include "speech/speak.h"
#include "speech/synth.h"

#include <stddef.h>

namespace {

// The names of a cycle's values, indexed by value; any other value is "off", stored as 0.
struct CycleWords {
    const char* const* words;
    uint8_t count;
};

// A word table with one slot per value of its setting, filled by value name.
template <size_t N> struct WordTable { const char* word[N]; };

template <size_t N> constexpr bool every_value_named(const WordTable<N>& t) {
    for (const char* w : t.word)
        if (!w) return false;
    return true;
}

constexpr auto kEchoWords = [] {
    WordTable<ECHO_MODE_COUNT> t{};
    t.word[ECHO_OFF] = "off";
    t.word[ECHO_CHARACTERS] = "characters";
    t.word[ECHO_WORDS] = "words";
    return t;
}();
constexpr auto kScreenEchoWords = [] {
    WordTable<SCREEN_ECHO_COUNT> t{};
    t.word[SCREEN_ECHO_OFF] = "off";
    t.word[SCREEN_ECHO_ON] = "on";
    t.word[SCREEN_ECHO_AUTO] = "auto";
    return t;
}();
constexpr auto kSoundsWords = [] {
    WordTable<SOUNDS_COUNT> t{};
    t.word[SOUNDS_OFF] = "off";
    t.word[SOUNDS_BEEPS] = "beeps";
    t.word[SOUNDS_ALL] = "all";
    return t;
}();
// Only the values the reading-mode cycle steps through; the others come from a file.
constexpr auto kCursorReadWords = [] {
    WordTable<CURSOR_READ_CYCLE> t{};
    t.word[CURSOR_READ_OFF] = "off";
    t.word[CURSOR_READ_CHAR] = "characters";
    t.word[CURSOR_READ_WORD] = "words";
    t.word[CURSOR_READ_LINE] = "lines";
    return t;
}();
static_assert(every_value_named(kEchoWords), "a word for every echo mode");
static_assert(every_value_named(kScreenEchoWords), "a word for every screen-echo value");
static_assert(every_value_named(kSoundsWords), "a word for every sounds value");
static_assert(every_value_named(kCursorReadWords), "a word for every value of the cycle");
// A cycle wraps to its first word, which names the value every unknown one becomes.
static_assert(ECHO_OFF == 0 && SCREEN_ECHO_OFF == 0 && SOUNDS_OFF == 0 && CURSOR_READ_OFF == 0,
              "off is the value 0");

template <size_t N> constexpr CycleWords cycle_words(const WordTable<N>& t) {
    return {t.word, uint8_t(N)};
}

// Flags turn into exactly 1 or 0 whatever non-zero value they held.
bool flip(uint8_t& flag) {
    flag = flag ? 0 : 1;
    return flag != 0;
}

// Steps a cycle byte, wrapping from FFh to 0, and names the new value.
void cycle(uint8_t& field, CycleWords names) {
    uint8_t v = uint8_t(field + 1);
    if (v >= names.count) v = 0;
    field = v;
    say(names.words[v]);
}

const char* on_off(bool on) {
    return on ? "on" : "off";
}

// Shift-flag bits reported by keys_on_report, in the order they are said.
struct [[gnu::packed]] LockKeyWord {
    uint8_t bit;
    const char* word;
};
constexpr LockKeyWord kKeysOnWords[] = {{LOCK_SCROLL, "scroll "},
                                        {LOCK_NUM, "number "},
                                        {LOCK_CAPS, "caps "},
                                        {LOCK_INSERT, "insert "}};

// One bit each, from the lowest up: the lock and insert states are said in bit order.
constexpr bool single_bits_rising() {
    uint8_t prev = 0;
    for (const LockKeyWord& k : kKeysOnWords) {
        if ((k.bit & (k.bit - 1)) != 0 || k.bit <= prev) return false;
        prev = k.bit;
    }
    return true;
}
static_assert(single_bits_rising(), "lock words in rising bit order");

} // namespace

void capitals_toggle() {
    bool on = flip(reader_settings().capitals);
    say("capitals");
    say(on_off(on));
}

void delay_toggle() {
    uint16_t& delay = vr().settings.delay;
    delay = delay ? 0 : 1;
    say("delay");
    say(on_off(delay != 0));
}

void echo_mode_cycle() {
    cycle(reader_settings().echo_mode, cycle_words(kEchoWords));
}

void say_version() {
    say(PRODUCT_VERSION_TEXT);
}

void screen_echo_cycle() {
    say("Screen ");
    cycle(reader_settings().screen_echo, cycle_words(kScreenEchoWords));
    video_fast_refresh(vr());
}

void screen_watch_toggle() {
    say("Watch ");
    say(on_off(flip(reader_settings().screen_watch)));
}

void punctuation_toggle() {
    say(flip(reader_settings().punctuation) ? "punctuation on" : "punctuation off");
}

// The only toggle that closes the phrase before it itself.
void compress_toggle() {
    phrase_end();
    bool on = flip(reader_settings().compress);
    say("Compress");
    say(on ? " on" : " off");
}

void sounds_cycle() {
    say("sounds ");
    cycle(reader_settings().sounds, cycle_words(kSoundsWords));
}

void cursor_read_cycle() {
    cycle(reader_settings().cursor_read_mode, cycle_words(kCursorReadWords));
}

// Names the lock and insert states from the BIOS shift flags.
void keys_on_report() {
    uint8_t flags = kbd_shift_flags(nullptr);
    say("Keys on are ");
    for (const LockKeyWord& k : kKeysOnWords)
        if (flags & k.bit) say(k.word);
}

void delete_mode_toggle() {
    say(flip(reader_settings().delete_reads_previous) ? "delete previous" : "delete current");
}

// Follows "Caps " or "Number " from the timer hook: the old bit names the new state.
void say_lock_state(int was_on) {
    say(was_on ? "off" : "on");
}
