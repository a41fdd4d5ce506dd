// Single-key setting changes, each speaking the state it chose, and the small spoken
// reports of the version and the lock keys.
#include "settings/toggles.h"

#include "platform/bios.h"
#include "platform/resident.h"
#include "speech/speak.h"
#include "speech/synth.h"

#include <stddef.h>

namespace {

// The names of a cycle's values, in value order; any other value is "off", stored as 0.
struct CycleWords {
    const char* const* words;
    uint8_t count;
};

constexpr const char* kEchoWords[] = {"off", "characters", "words"};
constexpr const char* kScreenEchoWords[] = {"off", "on", "auto"};
constexpr const char* kSoundsWords[] = {"off", "beeps", "all"};
constexpr const char* kCursorReadWords[] = {"off", "characters", "words", "lines"};
static_assert(sizeof(kEchoWords) / sizeof(kEchoWords[0]) == 3, "echo: off, characters, words");
static_assert(sizeof(kScreenEchoWords) / sizeof(kScreenEchoWords[0]) == 3, "off, on, auto");
static_assert(sizeof(kSoundsWords) / sizeof(kSoundsWords[0]) == 3, "off, beeps, all");
static_assert(sizeof(kCursorReadWords) / sizeof(kCursorReadWords[0]) == 4, "off to lines");

template <size_t N> constexpr CycleWords cycle_words(const char* const (&w)[N]) {
    return {w, uint8_t(N)};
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
struct LockKeyWord {
    uint8_t bit;
    const char* word;
};
constexpr LockKeyWord kKeysOnWords[] = {
    {0x10, "scroll "}, {0x20, "number "}, {0x40, "caps "}, {0x80, "insert "}};
static_assert(sizeof(kKeysOnWords) / sizeof(kKeysOnWords[0]) == 4, "bits 4 to 7");

ReaderSettings& rs() {
    return vr().settings.rs;
}

} // namespace

void capitals_toggle() {
    bool on = flip(rs().capitals);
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
    cycle(rs().echo_mode, cycle_words(kEchoWords));
}

void say_version() {
    say(PRODUCT_VERSION_TEXT);
}

void screen_echo_cycle() {
    say("Screen ");
    cycle(rs().screen_echo, cycle_words(kScreenEchoWords));
}

void punctuation_toggle() {
    say(flip(rs().punctuation) ? "punctuation on" : "punctuation off");
}

// The only toggle that closes the phrase before it itself.
void compress_toggle() {
    phrase_end();
    bool on = flip(rs().compress);
    say("Compress");
    say(on ? " on" : " off");
}

void sounds_cycle() {
    say("sounds ");
    cycle(rs().sounds, cycle_words(kSoundsWords));
}

void cursor_read_cycle() {
    cycle(rs().cursor_read_mode, cycle_words(kCursorReadWords));
}

// Names the lock and insert states from the BIOS shift flags.
void keys_on_report() {
    uint8_t flags = kbd_shift_flags(nullptr);
    say("Keys on are ");
    for (const LockKeyWord& k : kKeysOnWords)
        if (flags & k.bit) say(k.word);
}

void delete_mode_toggle() {
    say(flip(rs().delete_reads_previous) ? "delete previous" : "delete current");
}

// Follows "Caps " or "Number " from the timer hook: the old bit names the new state.
void say_lock_state(int was_on) {
    say(was_on ? "off" : "on");
}
