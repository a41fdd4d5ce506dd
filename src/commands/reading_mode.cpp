// The review command loop: every key is a command until Enter leaves.
#include "commands/reading_mode.h"

#include "commands/key_names.h"

#include "platform/bios.h"
#include "platform/keys.h"
#include "platform/resident.h"
#include "screen/reading.h"
#include "screen/review.h"
#include "screen/video.h"
#include "screen/watch.h"
#include "settings/toggles.h"
#include "speech/tones.h"
#include "speech/speak.h"
#include "speech/synth.h"

namespace {

// What one run of the loop keeps between keys.
struct ReadingRun {
    uint16_t prev_code; // the previous command code, folded
    bool leave;         // a command asked to leave after it
    bool help;          // keys say what they do instead of doing it
    bool say_all;       // reading on, line by line, until a key or the window's end
};

using Action = void (*)(ReadingRun* run);

// Packed: the code and the handler's address without the three bytes between them.
struct [[gnu::packed]] KeyCommand {
    uint8_t code;
    Action action;
};

// Cursor commands silence the synthesizer first under cut-off mode 1; mode 2 has
// already done so for every key.
void cut_off_for_move() {
    if (reader_settings().cut_off_mode == CUT_OFF_CURSOR_KEYS) synth_reset();
}

// A key without a command changes nothing but the cursor's place.
void invalid_key(ReadingRun*) {
    phrase_end();
    say("Invalid key");
    review_show(SHOW_SILENT);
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
void cmd_screen_watch(ReadingRun*) {
    phrase_end();
    screen_watch_toggle();
}
void cmd_punctuation(ReadingRun*) {
    phrase_end();
    punctuation_toggle();
    review_show(SHOW_SILENT);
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
    review_show(SHOW_CHAR_TONE);
}
void cmd_char_right(ReadingRun*) {
    review_right();
    review_show(SHOW_CHAR_TONE);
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
    review_show(SHOW_ROW_TONE);
}
void cmd_say_char_advance(ReadingRun*) {
    speak_cell(video_cell_char(), true);
    review_show(SHOW_CHAR_TONE);
    review_right();
    review_show(SHOW_SILENT);
}
void cmd_down_silent(ReadingRun*) {
    review_down();
    review_show(SHOW_ROW_TONE);
}
void cmd_line_end(ReadingRun*) {
    review_line_end();
    review_show(SHOW_COLUMN_TONE);
}
void cmd_home_cursor(ReadingRun*) {
    review_to_cursor();
    review_show(SHOW_ROW_TONE);
}
void cmd_read_line(ReadingRun*) {
    read_line_advance();
}
void cmd_prev_word_silent(ReadingRun*) {
    review_prev_word();
    review_show(SHOW_COLUMN_TONE);
}
void cmd_next_word_spoken(ReadingRun*) {
    review_next_word(true);
    review_show(SHOW_COLUMN_TONE);
}
void cmd_line_start(ReadingRun*) {
    review_line_start();
    review_show(SHOW_COLUMN_TONE);
}
void cmd_top(ReadingRun*) {
    review_top();
    review_line_start();
    review_show(SHOW_ROW_TONE);
}
void cmd_up_silent(ReadingRun*) {
    review_up();
    review_show(SHOW_ROW_TONE);
}
void cmd_column(ReadingRun*) {
    say_review_column();
}
void cmd_row(ReadingRun*) {
    say_review_row();
}

// ---- extended commands -----------------------------------------------------
// The second Alt+I in a row spells a letter with its phonetic word. The previous code
// is compared without its kind, so Ctrl+W (ASCII 23) before Alt+I counts as Alt+I.
void cmd_read_char(ReadingRun* run) {
    read_cursor_char(run->prev_code == SCAN_ALT_I);
}
void cmd_read_word(ReadingRun*) {
    read_word_in_place();
}
void cmd_rate_cycle(ReadingRun*) {
    voice_next(PARAM_LINE_RATE, true);
}
void cmd_row_column(ReadingRun*) {
    say_row_column();
}
void cmd_line_to_here(ReadingRun*) {
    phrase_end();
    read_row_to_review_column();
    phrase_end();
    review_show(SHOW_COLUMN_TONE);
}
void cmd_screen_line(ReadingRun*) {
    read_screen_line();
}
void cmd_cut_off(ReadingRun*) {
    synth_reset();
}
void cmd_slower(ReadingRun*) {
    voice_prev(PARAM_LINE_RATE);
    say("slower");
}
void cmd_faster(ReadingRun*) {
    voice_next(PARAM_LINE_RATE, false);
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
    review_show(SHOW_ROW_TONE);
}
void cmd_left_read(ReadingRun*) {
    cut_off_for_move();
    review_left();
    review_show(SHOW_CHAR_TONE);
    speak_cell(video_cell_char(), true);
}
void cmd_right_read(ReadingRun*) {
    cut_off_for_move();
    review_right();
    review_show(SHOW_CHAR_TONE);
    speak_cell(video_cell_char(), true);
}
void cmd_down_read(ReadingRun*) {
    cut_off_for_move();
    review_down();
    read_screen_line();
    review_show(SHOW_ROW_TONE);
}
void cmd_delete_mode(ReadingRun*) {
    delete_mode_toggle();
}
void cmd_prev_word_read(ReadingRun*) {
    cut_off_for_move();
    review_prev_word();
    read_word();
    review_show(SHOW_COLUMN_TONE);
}
void cmd_next_word_read(ReadingRun*) {
    cut_off_for_move();
    review_next_word(false);
    read_word();
    review_show(SHOW_COLUMN_TONE);
}

// Help mode; Alt+H again, read by the loop, leaves it.
void cmd_help(ReadingRun* run) {
    phrase_end();
    say("help on");
    run->help = true;
}

// Say-all paces itself by line: the next line waits until the last has left the
// transmit buffer, so a key can stop it with little queued. False when a key came.
[[gnu::noinline]] bool say_all_wait() {
    for (;;) {
        uint8_t ascii, scan;
        if (kbd_peek_key(&ascii, &scan)) return false;
        if (synth_queued() == 0) return true;
        int was = interrupts_on(); // the transmit interrupt empties the buffer
        interrupts_restore(was);
    }
}

// One line of say-all; false when it has ended (the window's last line read, or a key
// pressed, which cuts the speech off and is the next command). Out of line, so the
// loop's own frame stays small under the deepest reads.
[[gnu::noinline]] bool say_all_line() {
    int16_t row = vr().screen.review.row;
    read_line_advance(); // stays on the window's bottom row
    if (vr().screen.review.row == row) {
        say("end");
        return false;
    }
    if (say_all_wait()) return true;
    synth_reset();
    return false;
}

// Say-all runs in the loop itself, a line between keys, to keep its stack shallow.
void cmd_say_all(ReadingRun* run) {
    run->say_all = true;
}

// The letter after Alt+B or Alt+F as a marker number; any other key beeps (-1).
int read_marker_letter() {
    uint16_t code = 0;
    bool ascii = kbd_read_key(&code) != 0;
    if (ascii) code = key_upper(code);
    if (ascii && code >= 'A' && code < 'A' + MARKER_COUNT) return code - 'A';
    beep_error();
    return -1;
}
void cmd_mark_set(ReadingRun*) {
    int m = read_marker_letter();
    if (m < 0) return;
    const ScreenPos& p = vr().screen.review;
    vr().settings.markers[m] = {uint8_t(p.row), uint8_t(p.column)};
    phrase_end();
    say("mark");
    const char letter[2] = {char('A' + m), 0};
    say(letter);
}
// A marker beyond the screen (set on a larger one) goes to the nearest cell on it.
void cmd_mark_go(ReadingRun*) {
    int m = read_marker_letter();
    if (m < 0) return;
    const Marker& k = vr().settings.markers[m];
    const ScreenGeometry& g = vr().screen.geometry;
    ScreenPos& p = vr().screen.review;
    p.row = k.row < g.last_row ? k.row : g.last_row;
    p.column = k.column < g.last_col ? k.column : g.last_col;
    review_show(SHOW_ROW_TONE);
    phrase_end();
    read_line();
    review_show(SHOW_SILENT);
}

// One row for each command: its key, what it does, and what the key help says of it
// (kept short, the words are heard often). The program keeps the keys and actions as
// one table and the words as another (command_keys, help_words); the rows themselves
// exist only while compiling.
struct CommandRow {
    uint8_t code;
    Action action;
    const char* words;
};

// Keys with an ASCII code, after folding a..z to A..Z; in ascending code order.
constexpr CommandRow ASCII_ROWS[] = {
    {KEY_CTRL_C, cmd_capitals, "capitals marker, on or off"},
    {KEY_CTRL_D, cmd_delay, "delay, on or off"},
    {KEY_CTRL_F, cmd_load_save, "load or save settings"},
    {KEY_CTRL_K, cmd_echo_mode, "typing echo"},
    {KEY_ENTER, cmd_nothing, "leave reading mode"}, // also Ctrl+M
    {KEY_CTRL_N, cmd_version, "version"},
    {KEY_CTRL_O, cmd_screen_echo, "screen echo"},
    {KEY_CTRL_P, cmd_punctuation, "punctuation, on or off"},
    {KEY_CTRL_S, cmd_compress, "space compression, on or off"},
    {KEY_CTRL_T, cmd_sounds, "sounds"},
    {KEY_CTRL_U, cmd_cursor_read, "what up and down read"},
    {',', cmd_char_left, "left one character"},
    {'.', cmd_char_right, "right one character"},
    {'@', cmd_keys_on, "lock keys that are on"},
    {'A', cmd_describe, "describe the character"},
    {'B', cmd_bottom, "bottom row"},
    {'C', cmd_say_char_advance, "say the character, move right"},
    {'D', cmd_down_silent, "down one row"},
    {'E', cmd_line_end, "end of the line"},
    {'H', cmd_home_cursor, "back to the cursor"},
    {'L', cmd_read_line, "read the rest of the line, then the next row"},
    {'Q', cmd_prev_word_silent, "previous word"},
    {'R', cmd_next_word_spoken, "rest of the word, then the next"},
    {'S', cmd_line_start, "start of the line"},
    {'T', cmd_top, "top row"},
    {'U', cmd_up_silent, "up one row"},
    {'X', cmd_column, "say the column"},
    {'Y', cmd_row, "say the row"},
};

// Keys without an ASCII code, by BIOS scan code; in ascending code order.
constexpr CommandRow EXTENDED_ROWS[] = {
    {SCAN_ALT_W, cmd_screen_watch, "screen watch, on or off"},
    {SCAN_ALT_R, cmd_say_all, "read to the end of the window"},
    {SCAN_ALT_I, cmd_read_char, "say the character, twice a letter's word"},
    {SCAN_ALT_O, cmd_read_word, "say the word"},
    {SCAN_ALT_S, cmd_rate_cycle, "next speech rate"},
    {SCAN_ALT_F, cmd_mark_go, "go to a marker, then its letter"},
    {SCAN_ALT_G, cmd_row_column, "say the position"},
    {SCAN_ALT_H, cmd_help, "help, on or off"},
    {SCAN_ALT_J, cmd_nothing, "nothing"},
    {SCAN_ALT_K, cmd_line_to_here, "read the line up to here"},
    {SCAN_ALT_L, cmd_screen_line, "read the whole row"},
    {SCAN_ALT_B, cmd_mark_set, "set a marker, then its letter"},
    {SCAN_ALT_M, cmd_cut_off, "stop speech"},
    {SCAN_F1, cmd_slower, "slower"},
    {SCAN_F2, cmd_faster, "faster"},
    {SCAN_F3, cmd_voice_prev<1>, "first voice list back"},
    {SCAN_F4, cmd_voice_next<1>, "first voice list on"},
    {SCAN_F5, cmd_voice_prev<2>, "second voice list back"},
    {SCAN_F6, cmd_voice_next<2>, "second voice list on"},
    {SCAN_F7, cmd_voice_prev<3>, "third voice list back"},
    {SCAN_F8, cmd_voice_next<3>, "third voice list on"},
    {SCAN_F9, cmd_voice_prev<4>, "fourth voice list back"},
    {SCAN_F10, cmd_voice_next<4>, "fourth voice list on"},
    {SCAN_HOME, cmd_line_start, "start of the line"},
    {SCAN_UP, cmd_up_read, "up one row, and read it"},
    {SCAN_PGUP, cmd_top, "top row"},
    {SCAN_LEFT, cmd_left_read, "left one character, and say it"},
    {SCAN_RIGHT, cmd_right_read, "right one character, and say it"},
    {SCAN_END, cmd_line_end, "end of the line"},
    {SCAN_DOWN, cmd_down_read, "down one row, and read it"},
    {SCAN_PGDN, cmd_bottom, "bottom row"},
    {SCAN_DEL, cmd_delete_mode, "what the delete key reads"},
    {SCAN_CTRL_LEFT, cmd_prev_word_read, "previous word, and read it"},
    {SCAN_CTRL_RIGHT, cmd_next_word_read, "next word, and read it"},
};

template <size_t N> constexpr bool strictly_ascending(const CommandRow (&t)[N]) {
    for (size_t i = 1; i < N; ++i)
        if (t[i - 1].code >= t[i].code) return false;
    return true;
}
static_assert(strictly_ascending(ASCII_ROWS), "ASCII commands sorted, no duplicates");
static_assert(strictly_ascending(EXTENDED_ROWS), "extended commands sorted, no duplicates");

template <size_t N> constexpr bool all_have_words(const CommandRow (&t)[N]) {
    for (const CommandRow& r : t)
        if (!r.words || !r.words[0]) return false;
    return true;
}
static_assert(all_have_words(ASCII_ROWS) && all_have_words(EXTENDED_ROWS),
              "help words for every command");

// The keys and actions, in row order.
template <size_t N> struct CommandKeys { KeyCommand keys[N]; };
template <size_t N> constexpr CommandKeys<N> command_keys(const CommandRow (&t)[N]) {
    CommandKeys<N> k{};
    for (size_t i = 0; i < N; ++i) k.keys[i] = {t[i].code, t[i].action};
    return k;
}
constexpr auto ASCII_COMMANDS = command_keys(ASCII_ROWS);
constexpr auto EXTENDED_COMMANDS = command_keys(EXTENDED_ROWS);

// The words alone, in row order, as one list of texts (word_at).
template <size_t N> constexpr size_t help_text_size(const CommandRow (&t)[N]) {
    size_t n = 0;
    for (const CommandRow& r : t)
        for (const char* c = r.words;; ++c, ++n)
            if (!*c) break;
    return n + N;
}
template <size_t S> struct HelpText { char text[S]; };
template <size_t S, size_t N> constexpr HelpText<S> help_words(const CommandRow (&t)[N]) {
    HelpText<S> h{};
    size_t at = 0;
    for (const CommandRow& r : t) {
        for (const char* c = r.words; *c; ++c) h.text[at++] = *c;
        h.text[at++] = 0;
    }
    return h;
}
constexpr auto ASCII_HELP_WORDS = help_words<help_text_size(ASCII_ROWS)>(ASCII_ROWS);
constexpr auto EXTENDED_HELP_WORDS = help_words<help_text_size(EXTENDED_ROWS)>(EXTENDED_ROWS);
static_assert(word_count(ASCII_HELP_WORDS.text) == sizeof ASCII_ROWS / sizeof ASCII_ROWS[0] &&
                  word_count(EXTENDED_HELP_WORDS.text) ==
                      sizeof EXTENDED_ROWS / sizeof EXTENDED_ROWS[0],
              "one text for each command");

// Binary search in a sorted table: the command's index, or -1 when the code has none.
// Not inlined: the search would widen reading_mode's frame, which every command runs on.
template <size_t N> [[gnu::noinline]] int find_command(const CommandKeys<N>& c, uint16_t code) {
    const KeyCommand* t = c.keys;
    size_t lo_i = 0, hi_i = N;
    while (lo_i < hi_i) {
        size_t mid = (lo_i + hi_i) / 2;
        if (t[mid].code == code) return int(mid);
        if (t[mid].code < code)
            lo_i = mid + 1;
        else
            hi_i = mid;
    }
    return -1;
}

template <size_t N> Action find_action(const CommandKeys<N>& t, uint16_t code) {
    int i = find_command(t, code);
    return i < 0 ? invalid_key : t.keys[i].action;
}

// In help mode a key says its name and what it would do, and does nothing.
// Alt+H leaves help mode (false).
[[gnu::noinline]] bool key_help(bool ascii, uint16_t code) {
    phrase_end();
    if (!ascii && code == SCAN_ALT_H) {
        say("help off");
        return false;
    }
    int i = ascii ? find_command(ASCII_COMMANDS, code) : find_command(EXTENDED_COMMANDS, code);
    say_key_name(ascii, code);
    say(i < 0   ? "no command"
        : ascii ? word_at(ASCII_HELP_WORDS.text, i)
                : word_at(EXTENDED_HELP_WORDS.text, i));
    return true;
}

} // namespace

// Runs until Enter (or Ctrl+F, which asks for the settings dialogue); the keyboard hook
// passes every key straight to the BIOS meanwhile.
void reading_mode() {
    CommandsState& cs = commands_state();
    cs.reading_active = 0xFFFF;
    watch_cut_off();
    review_sync();
    phrase_end();
    row_tone();
    say("reeding");

    ReadingRun run{0, false, false, false};
    for (;;) {
        if (run.say_all) {
            run.say_all = say_all_line();
            continue;
        }
        uint16_t code = 0;
        bool ascii = kbd_read_key(&code) != 0;
        if (reader_settings().cut_off_mode == CUT_OFF_ALL_KEYS) synth_reset();
        if (ascii) code = key_upper(code);
        if (run.help) {
            run.help = key_help(ascii, code);
            continue;
        }
        Action act =
            ascii ? find_action(ASCII_COMMANDS, code) : find_action(EXTENDED_COMMANDS, code);
        act(&run);
        run.prev_code = key_upper(code); // scan codes fold too; only Alt+I's is asked for
        if (code == KEY_ENTER || run.leave) break;
    }

    review_to_cursor();
    phrase_end();
    say("Exit");
    review_show(SHOW_SILENT);
    cs.reading_active = 0;
    watch_restart();
}
