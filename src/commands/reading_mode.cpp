// The review command loop: every key is a command until Enter leaves.
#include "commands/reading_mode.h"

#include "platform/bios.h"
#include "platform/resident.h"
#include "screen/reading.h"
#include "screen/review.h"
#include "screen/video.h"
#include "settings/toggles.h"
#include "speech/tones.h"
#include "speech/speak.h"
#include "speech/synth.h"

namespace {

enum : uint16_t {
    KEY_ENTER = 13,
    KEY_CTRL_F = 6,
    PREV_ALT_I = 23, // Alt+I's scan code, and Ctrl+W's ASCII code
};

// What one run of the loop keeps between keys.
struct ReadingRun {
    uint16_t prev_code; // the previous command code, folded
    bool leave;         // a command asked to leave after it
};

using Action = void (*)(ReadingRun* run);

struct KeyCommand {
    uint8_t code;
    Action action;
};

// Cursor commands silence the synthesizer first under cut-off mode 1; mode 2 has
// already done so for every key.
void cut_off_for_move() {
    if (vr().settings.rs.cut_off_mode == 1) synth_reset();
}

// The cell under the screen cursor, which every command leaves on the review position.
uint8_t cell_char() {
    uint8_t ch, fg, bg;
    video_read_cell(&ch, &fg, &bg);
    return ch;
}

// A key without a command changes nothing but the cursor's place.
void invalid_key(ReadingRun*) {
    phrase_end();
    say("Invalid key");
    review_show(0);
}

// Alt+J (the hot key that may have entered the mode) and Enter, which ends the loop.
void cmd_nothing(ReadingRun*) {}

// ---- ASCII commands --------------------------------------------------------
void cmd_capitals(ReadingRun*) {
    phrase_end();
    capitals_toggle();
}
void cmd_delay(ReadingRun*) {
    phrase_end();
    delay_toggle();
}
// Asks for the settings-file dialogue, which needs DOS and so runs as deferred work.
void cmd_load_save(ReadingRun* run) {
    vr().settings.load_save_request = 1;
    run->leave = true;
}
void cmd_echo_mode(ReadingRun*) {
    phrase_end();
    echo_mode_cycle();
}
void cmd_version(ReadingRun*) {
    phrase_end();
    say_version();
}
void cmd_screen_echo(ReadingRun*) {
    phrase_end();
    screen_echo_cycle();
}
void cmd_punctuation(ReadingRun*) {
    phrase_end();
    punctuation_toggle();
    review_show(0);
}
void cmd_compress(ReadingRun*) {
    compress_toggle();
}
void cmd_sounds(ReadingRun*) {
    phrase_end();
    sounds_cycle();
}
void cmd_cursor_read(ReadingRun*) {
    phrase_end();
    cursor_read_cycle();
}
void cmd_char_left(ReadingRun*) {
    review_left();
    review_show(3);
}
void cmd_char_right(ReadingRun*) {
    review_right();
    review_show(3);
}
void cmd_keys_on(ReadingRun*) {
    phrase_end();
    keys_on_report();
}
void cmd_describe(ReadingRun*) {
    describe_cell();
}
void cmd_bottom(ReadingRun*) {
    review_bottom();
    review_line_start();
    review_show(2);
}
void cmd_say_char_advance(ReadingRun*) {
    speak_cell(cell_char(), true);
    review_show(3);
    review_right();
    review_show(0);
}
void cmd_down_silent(ReadingRun*) {
    review_down();
    review_show(2);
}
void cmd_line_end(ReadingRun*) {
    review_line_end();
    review_show(1);
}
void cmd_home_cursor(ReadingRun*) {
    review_to_cursor();
    review_show(2);
}
void cmd_read_line(ReadingRun*) {
    read_line_advance();
}
void cmd_prev_word_silent(ReadingRun*) {
    review_prev_word();
    review_show(1);
}
void cmd_next_word_spoken(ReadingRun*) {
    review_next_word(true);
    review_show(1);
}
void cmd_line_start(ReadingRun*) {
    review_line_start();
    review_show(1);
}
void cmd_top(ReadingRun*) {
    review_top();
    review_line_start();
    review_show(2);
}
void cmd_up_silent(ReadingRun*) {
    review_up();
    review_show(2);
}
void cmd_column(ReadingRun*) {
    say_review_column();
}
void cmd_row(ReadingRun*) {
    say_review_row();
}

// ---- extended commands -----------------------------------------------------
// The second Alt+I in a row spells a letter with its phonetic word.
void cmd_read_char(ReadingRun* run) {
    uint8_t ch = cell_char();
    const char* word = run->prev_code == PREV_ALT_I ? phonetic_word(ch) : nullptr;
    if (word)
        say(word);
    else
        speak_cell(ch, true);
}
void cmd_read_word(ReadingRun*) {
    ScreenPos kept = vr().screen.review;
    read_word();
    vr().screen.review = kept;
    review_show(1);
}
void cmd_rate_cycle(ReadingRun*) {
    voice_next(0, true);
}
void cmd_row_column(ReadingRun*) {
    say_row_column();
}
// Reads the row from its first column up to, not including, the review position.
void cmd_line_to_here(ReadingRun*) {
    phrase_end();
    int16_t row = vr().screen.review.row;
    int16_t column = vr().screen.review.column;
    for (int16_t c = 0; c < column; ++c) {
        video_set_cursor(row, c);
        speak_char(cell_char(), false);
    }
    phrase_end();
    review_show(1);
}
void cmd_screen_line(ReadingRun*) {
    read_screen_line();
}
void cmd_cut_off(ReadingRun*) {
    synth_reset();
}
void cmd_slower(ReadingRun*) {
    voice_prev(0);
    say("slower");
}
void cmd_faster(ReadingRun*) {
    voice_next(0, false);
    say("faster");
}
template <int Line> void cmd_voice_prev(ReadingRun*) {
    voice_prev(Line);
}
template <int Line> void cmd_voice_next(ReadingRun*) {
    voice_next(Line, false);
}
void cmd_up_read(ReadingRun*) {
    review_up();
    cut_off_for_move();
    read_screen_line();
    review_show(2);
}
void cmd_left_read(ReadingRun*) {
    cut_off_for_move();
    review_left();
    review_show(3);
    speak_cell(cell_char(), true);
}
void cmd_right_read(ReadingRun*) {
    cut_off_for_move();
    review_right();
    review_show(3);
    speak_cell(cell_char(), true);
}
void cmd_down_read(ReadingRun*) {
    cut_off_for_move();
    review_down();
    read_screen_line();
    review_show(2);
}
void cmd_delete_mode(ReadingRun*) {
    delete_mode_toggle();
}
void cmd_prev_word_read(ReadingRun*) {
    cut_off_for_move();
    review_prev_word();
    read_word();
    review_show(1);
}
void cmd_next_word_read(ReadingRun*) {
    cut_off_for_move();
    review_next_word(false);
    read_word();
    review_show(1);
}

// Keys with an ASCII code, after folding a..z to A..Z; in ascending code order.
constexpr KeyCommand ASCII_COMMANDS[] = {
    {3, cmd_capitals}, // Ctrl+C
    {4, cmd_delay},    // Ctrl+D
    {KEY_CTRL_F, cmd_load_save},
    {11, cmd_echo_mode},      // Ctrl+K
    {KEY_ENTER, cmd_nothing}, // Enter, Ctrl+M
    {14, cmd_version},        // Ctrl+N
    {15, cmd_screen_echo},    // Ctrl+O
    {16, cmd_punctuation},    // Ctrl+P
    {19, cmd_compress},       // Ctrl+S
    {20, cmd_sounds},         // Ctrl+T
    {21, cmd_cursor_read},    // Ctrl+U
    {',', cmd_char_left},
    {'.', cmd_char_right},
    {'@', cmd_keys_on},
    {'A', cmd_describe},
    {'B', cmd_bottom},
    {'C', cmd_say_char_advance},
    {'D', cmd_down_silent},
    {'E', cmd_line_end},
    {'H', cmd_home_cursor},
    {'L', cmd_read_line},
    {'Q', cmd_prev_word_silent},
    {'R', cmd_next_word_spoken},
    {'S', cmd_line_start},
    {'T', cmd_top},
    {'U', cmd_up_silent},
    {'X', cmd_column},
    {'Y', cmd_row},
};

// Keys without an ASCII code, by BIOS scan code; in ascending code order.
constexpr KeyCommand EXTENDED_COMMANDS[] = {
    {PREV_ALT_I, cmd_read_char}, // Alt+I
    {24, cmd_read_word},         // Alt+O
    {31, cmd_rate_cycle},        // Alt+S
    {34, cmd_row_column},        // Alt+G
    {36, cmd_nothing},           // Alt+J
    {37, cmd_line_to_here},      // Alt+K
    {38, cmd_screen_line},       // Alt+L
    {50, cmd_cut_off},           // Alt+M
    {59, cmd_slower},            // F1
    {60, cmd_faster},            // F2
    {61, cmd_voice_prev<1>},     // F3
    {62, cmd_voice_next<1>},     // F4
    {63, cmd_voice_prev<2>},     // F5
    {64, cmd_voice_next<2>},     // F6
    {65, cmd_voice_prev<3>},     // F7
    {66, cmd_voice_next<3>},     // F8
    {67, cmd_voice_prev<4>},     // F9
    {68, cmd_voice_next<4>},     // F10
    {71, cmd_line_start},        // Home
    {72, cmd_up_read},           // Up
    {73, cmd_top},               // PgUp
    {75, cmd_left_read},         // Left
    {77, cmd_right_read},        // Right
    {79, cmd_line_end},          // End
    {80, cmd_down_read},         // Down
    {81, cmd_bottom},            // PgDn
    {83, cmd_delete_mode},       // Del
    {115, cmd_prev_word_read},   // Ctrl+Left
    {116, cmd_next_word_read},   // Ctrl+Right
};

template <size_t N> constexpr bool strictly_ascending(const KeyCommand (&t)[N]) {
    for (size_t i = 1; i < N; ++i)
        if (t[i - 1].code >= t[i].code) return false;
    return true;
}
static_assert(strictly_ascending(ASCII_COMMANDS), "ASCII commands sorted, no duplicates");
static_assert(strictly_ascending(EXTENDED_COMMANDS), "extended commands sorted, no duplicates");
static_assert(sizeof(ASCII_COMMANDS) / sizeof(KeyCommand) == 28, "ASCII command count");
static_assert(sizeof(EXTENDED_COMMANDS) / sizeof(KeyCommand) == 29, "extended command count");

// Binary search in a sorted table; the invalid-key action when the code has none.
template <size_t N> Action find_action(const KeyCommand (&t)[N], uint16_t code) {
    size_t lo_i = 0, hi_i = N;
    while (lo_i < hi_i) {
        size_t mid = (lo_i + hi_i) / 2;
        if (t[mid].code == code) return t[mid].action;
        if (t[mid].code < code)
            lo_i = mid + 1;
        else
            hi_i = mid;
    }
    return invalid_key;
}

uint16_t fold(uint16_t code) {
    return code >= 'a' && code <= 'z' ? uint16_t(code - 32) : code;
}

} // namespace

// Runs until Enter (or Ctrl+F, which asks for the settings dialogue); the keyboard hook
// passes every key straight to the BIOS meanwhile.
void reading_mode() {
    CommandsState& cs = vr().commands;
    cs.reading_active = 0xFFFF;
    review_sync();
    phrase_end();
    row_tone();
    say("reeding");

    ReadingRun run{0, false};
    for (;;) {
        uint16_t code = 0;
        bool ascii = kbd_read_key(&code) != 0;
        if (vr().settings.rs.cut_off_mode == 2) synth_reset();
        if (ascii) code = fold(code);
        Action act =
            ascii ? find_action(ASCII_COMMANDS, code) : find_action(EXTENDED_COMMANDS, code);
        act(&run);
        run.prev_code = fold(code); // scan codes fold too; only 23 is ever asked for
        if (code == KEY_ENTER || run.leave) break;
    }

    review_to_cursor();
    phrase_end();
    say("Exit");
    review_show(0);
    cs.reading_active = 0;
}
