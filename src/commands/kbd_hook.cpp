// The keyboard-services hook: every key an application reads or peeks is examined
// once, hot keys are acted on and swallowed, other keys are echoed, and cursor keys
// leave a read of the new cursor position for the application's next key request.
#include "commands/kbd_hook.h"

#include "commands/reading_mode.h"
#include "platform/bios.h"
#include "platform/keys.h"
#include "platform/resident.h"
#include "screen/reading.h"
#include "screen/review.h"
#include "screen/video.h"
#include "screen/watch.h"
#include "speech/speak.h"
#include "speech/synth.h"
#include "speech/tones.h"

namespace {

enum : uint8_t {
    KBD_READ = 0x00,
    KBD_PEEK = 0x01,
    KBD_READ_ENHANCED = 0x10,
    KBD_PEEK_ENHANCED = 0x11,
    // How the enhanced functions mark the grey cursor and editing keys.
    KBD_GREY_KEY = 0xE0,
};

// A key is extended when the BIOS gives it no ASCII code; the enhanced functions also
// report the grey keys as E0h with the scan code.
bool kbd_is_extended(uint16_t ax) {
    if (lo(ax) == 0) return true;
    return commands_state().kbd_enhanced && lo(ax) == KBD_GREY_KEY && hi(ax) != 0;
}

// The code hot keys and the echo work on: the ASCII code, or the scan code.
uint16_t kbd_code(uint16_t ax) {
    return kbd_is_extended(ax) ? hi(ax) : lo(ax);
}

// The next key, taken out of the buffer with the function family of the call being
// served, so that an enhanced-only key is not lost. Its AX as the BIOS reports it.
uint16_t kbd_take_raw() {
    if (!commands_state().kbd_enhanced) {
        uint16_t code = 0;
        int ascii = kbd_read_key(&code);
        return ascii ? code : word(uint8_t(code), 0);
    }
    BiosRegs r{};
    r.ax = word(KBD_READ_ENHANCED, 0);
    bios_call(0x16, r);
    return r.ax;
}

// Whether a key waits, and its AX as the BIOS reports it, with the same family.
bool kbd_look_raw(uint16_t* ax) {
    if (!commands_state().kbd_enhanced) {
        uint8_t ascii = 0, scan = 0;
        if (!kbd_peek_key(&ascii, &scan)) return false;
        *ax = word(scan, ascii);
        return true;
    }
    BiosRegs r{};
    r.ax = word(KBD_PEEK_ENHANCED, 0);
    bios_call(0x16, r);
    if (r.flags & FLAG_ZF) return false;
    *ax = r.ax;
    return true;
}

// The word at the cursor, leaving the review position where the cursor is.
void read_word_at_cursor() {
    review_sync();
    read_word_in_place();
}

void cut_off() {
    if (reader_settings().cut_off_mode == CUT_OFF_ALL_KEYS) synth_reset();
}

// The reads the cursor keys left behind cut off under either cut-off mode.
void cut_off_auto() {
    if (reader_settings().cut_off_mode != CUT_OFF_NONE) synth_reset();
}

// ---- hot-key actions -------------------------------------------------------

// Alt+I: the character at the cursor; pressed again at once, the letter's phonetic word.
void hk_char(HookRegs*, bool, uint16_t*) {
    read_cursor_char(commands_state().last_hot_key == SCAN_ALT_I);
}

void hk_word(HookRegs*, bool, uint16_t*) {
    read_word_at_cursor();
}

void hk_voice(HookRegs*, bool, uint16_t*) {
    voice_next(PARAM_LINE_RATE, true);
}

void hk_position(HookRegs*, bool, uint16_t*) {
    say_row_column();
}

// Alt+J: reading mode itself runs once hot_key has returned (hot_key_reading_mode).
void hk_reading_mode(HookRegs*, bool, uint16_t*) {
    commands_state().hot_key_reading = 0xFFFF;
}

// Alt+J's reading mode, run right after hot_key rather than inside it, so that the
// hot-key frames are not under reading mode's on the hook's 400-byte stack slice.
void hot_key_reading_mode() {
    CommandsState& c = commands_state();
    if (!c.hot_key_reading) return;
    c.hot_key_reading = 0;
    reading_mode();
    c.reading_request = 0;
    // On a peek the Alt+J stays in the buffer; reading mode reads it as its first key.
    c.remove_swallowed = 0;
}

void hk_line_to_cursor(HookRegs*, bool, uint16_t*) {
    phrase_end();
    review_sync();
    read_row_to_review_column();
    phrase_end();
    review_show(SHOW_COLUMN_TONE);
}

void hk_screen_line(HookRegs*, bool, uint16_t*) {
    review_sync();
    read_screen_line();
}

// Alt+N: the next key goes to the application as it is, unexamined.
void hk_pass_next(HookRegs* f, bool peek, uint16_t* code) {
    if (!peek) {
        uint16_t ax = kbd_take_raw();
        if (kbd_is_extended(ax)) {
            f->ax = commands_state().kbd_enhanced ? ax : word(hi(ax), 0);
            *code = hi(ax);
        } else {
            f->ax = word(SCAN_ALT_N, lo(ax));
            *code = lo(ax);
        }
    } else {
        kbd_take_raw();
        uint16_t ax = 0;
        // The wait needs the keyboard interrupt; tones enable interrupts the same way.
        int was_on = interrupts_on();
        while (!kbd_look_raw(&ax)) {
        }
        if (!was_on) interrupts_off(); // as the peek path had them
        f->ax = ax;
        f->flags = uint16_t(f->flags & ~FLAG_ZF);
        *code = hi(ax);
    }
    commands_state().swallow_key = 0;
}

void hk_stop(HookRegs*, bool, uint16_t*) {
    synth_reset();
}

void hk_vertical(HookRegs*, bool, uint16_t*) {
    reader_settings().pending_read = reader_settings().cursor_read_mode;
}

void hk_horizontal(HookRegs*, bool, uint16_t*) {
    reader_settings().pending_read = CURSOR_READ_CHAR;
}

void hk_by_word(HookRegs*, bool, uint16_t*) {
    reader_settings().pending_read = CURSOR_READ_WORD;
}

void hk_delete(HookRegs*, bool, uint16_t*) {
    watch_typed(KEY_BACKSPACE);
    say("de leat");
    if (reader_settings().delete_reads_previous)
        read_char_before_cursor();
    else
        speak_cell(video_cell_char(), true);
}

enum : uint8_t {
    HK_CUT_OFF = 1, // speech is cut off first when every command cuts it off
    HK_PASSES = 2,  // the key still reaches the application
};

// Packed: no two bytes between the flags and the handler's address.
struct [[gnu::packed]] HotKeyRow {
    uint8_t scan;
    uint8_t flags;
    void (*act)(HookRegs* f, bool peek, uint16_t* code);
};

constexpr HotKeyRow HOT_KEYS[] = {
    {SCAN_ALT_I, HK_CUT_OFF, hk_char},
    {SCAN_ALT_O, HK_CUT_OFF, hk_word},
    {SCAN_ALT_S, HK_CUT_OFF, hk_voice},
    {SCAN_ALT_G, HK_CUT_OFF, hk_position},
    {SCAN_ALT_J, 0, hk_reading_mode},
    {SCAN_ALT_K, HK_CUT_OFF, hk_line_to_cursor},
    {SCAN_ALT_L, 0, hk_screen_line},
    {SCAN_ALT_N, HK_CUT_OFF, hk_pass_next},
    {SCAN_ALT_M, 0, hk_stop},
    {SCAN_UP, HK_PASSES, hk_vertical},
    {SCAN_LEFT, HK_PASSES, hk_horizontal},
    {SCAN_RIGHT, HK_PASSES, hk_horizontal},
    {SCAN_DOWN, HK_PASSES, hk_vertical},
    {SCAN_DEL, HK_PASSES, hk_delete},
    {SCAN_CTRL_LEFT, HK_PASSES, hk_by_word},
    {SCAN_CTRL_RIGHT, HK_PASSES, hk_by_word},
};
constexpr int HOT_KEY_COUNT = int(sizeof HOT_KEYS / sizeof HOT_KEYS[0]);

constexpr bool hot_keys_sorted() {
    for (int i = 1; i < HOT_KEY_COUNT; ++i)
        if (HOT_KEYS[i - 1].scan >= HOT_KEYS[i].scan) return false;
    return true;
}
static_assert(hot_keys_sorted(), "rows in rising scan-code order, each once");

const HotKeyRow* hot_key_row(uint16_t scan) {
    for (const HotKeyRow& row : HOT_KEYS)
        if (row.scan == scan) return &row;
    return nullptr;
}

// Echo of one typed character by the echo mode: each alone, or run together as words.
void typing_echo(uint16_t ch) {
    uint8_t mode = reader_settings().echo_mode;
    if (mode != ECHO_CHARACTERS && mode != ECHO_WORDS) return;
    speak_char(ch, mode == ECHO_CHARACTERS);
    watch_typed(ch);
    commands_state().last_typed = ch;
}

// Acts on the key the BIOS returned in the frame: echo for a character key, the
// command of a hot key; says through swallow_key whether the application sees it.
void hot_key(HookRegs* f, bool peek) {
    CommandsState& c = commands_state();
    c.swallow_key = 0xFFFF;
    c.remove_swallowed = 0xFFFF;
    uint16_t code = kbd_code(f->ax);
    watch_cut_off();
    if (!kbd_is_extended(f->ax)) {
        c.swallow_key = 0;
        if (code >= 'A' && code <= 'Z') char_tone(code);
        if (code == KEY_BACKSPACE) {
            watch_typed(KEY_BACKSPACE);
            phrase_end();
            say("back space");
            read_char_before_cursor();
        } else {
            typing_echo(code);
        }
    } else if (const HotKeyRow* row = hot_key_row(code)) {
        if (row->flags & HK_CUT_OFF) cut_off();
        if (row->flags & HK_PASSES) c.swallow_key = 0;
        row->act(f, peek, &code);
    } else {
        c.swallow_key = 0;
    }
    c.last_hot_key = code;
    watch_key_done();
}

// The read a cursor key asked for, carried out once the application has moved the
// cursor (at its next key request).
void pending_auto_read() {
    ReaderSettings& s = reader_settings();
    commands_state().poll_count = 0;
    if (s.pending_read != CURSOR_READ_OFF && s.cursor_read_mode == CURSOR_READ_HIGHLIGHTED) {
        cut_off_auto();
        review_sync();
        read_highlighted();
        s.pending_read = CURSOR_READ_OFF;
        watch_auto_read(COLOURS_SAID_ALL);
        return;
    }
    uint8_t said = 0; // 1 + the row read whole
    switch (s.pending_read) {
    case CURSOR_READ_CHAR:
        cut_off_auto();
        speak_cell(video_cell_char(), true);
        break;
    case CURSOR_READ_WORD:
        cut_off_auto();
        read_word_at_cursor();
        break;
    case CURSOR_READ_LINE:
        cut_off_auto();
        review_sync();
        read_screen_line();
        said = uint8_t(vr().screen.review.row + 1);
        break;
    case CURSOR_READ_TO_CURSOR:
        cut_off_auto();
        review_sync();
        phrase_end();
        read_row_to_review_column();
        review_show(SHOW_SILENT);
        phrase_end();
        break;
    default: break;
    }
    // What the read said, a line the program scrolled in included, is not new to the
    // screen watch.
    if (s.pending_read != CURSOR_READ_OFF) watch_auto_read(said);
    s.pending_read = CURSOR_READ_OFF;
}

// The read path: the application waits for a key and gets the first that is no command.
void kbd_read_path(HookRegs* f, HookBlock* b, uint8_t fn) {
    CommandsState& c = commands_state();
    c.kbd_hook_busy = 1;
    if (c.last_typed == 0 && reader_settings().echo_mode == ECHO_CHARACTERS) phrase_end();
    if (c.key_passed) {
        hook_chain(&b->prev_vector, f);
        c.key_passed = 0;
        watch_key_given();
        interrupts_off();
        c.kbd_hook_busy = 0;
        return;
    }
    do {
        pending_auto_read();
        watch_key_wait();
        hook_chain(&b->prev_vector, f);
        interrupts_on();
        hot_key(f, false);
        hot_key_reading_mode();
        if (c.swallow_key) f->ax = word(fn, 0);
    } while (c.swallow_key);
    watch_key_given();
    interrupts_off();
    c.kbd_hook_busy = 0;
    interrupts_on();
}

// The peek path: a key is examined when it is first seen waiting; a command is taken
// out of the buffer and the application is told no key waits.
void kbd_peek_path(HookRegs* f, HookBlock* b) {
    CommandsState& c = commands_state();
    c.kbd_hook_busy = 1;
    if (vr().settings.delay) ++c.poll_count;
    if (c.poll_count > KBD_PEEKS_BEFORE_READ) pending_auto_read();
    hook_chain(&b->prev_vector, f);
    if (f->flags & FLAG_ZF) {
        c.key_passed = 0;
    } else if (c.key_passed) {
        c.kbd_hook_busy = 0;
        return;
    } else {
        hot_key(f, true);
        hot_key_reading_mode();
        if (c.swallow_key) {
            if (c.remove_swallowed) kbd_take_raw();
            f->flags |= FLAG_ZF;
        } else {
            c.key_passed = 0xFFFF;
        }
    }
    interrupts_off();
    c.kbd_hook_busy = 0;
    interrupts_on();
}

} // namespace

bool kbd_call_passes(const Resident& r, uint8_t fn, bool key_waiting) {
    const CommandsState& c = r.commands;
    if (fn != KBD_PEEK && fn != KBD_PEEK_ENHANCED) return false;
    if (key_waiting || r.settings.rs.pending_read != CURSOR_READ_OFF) return false;
    if (c.reading_active || c.kbd_hook_busy) return false;
    // The peek path counts first and reads once the count passes the limit.
    return !r.settings.delay || c.poll_count < KBD_PEEKS_BEFORE_READ;
}

void kbd_pass_counted(Resident& r) {
    if (r.settings.delay) ++r.commands.poll_count;
}

// Entered for every INT 16h. Until start-up has finished, while reading mode runs and
// for the hook's own nested calls the BIOS alone answers; the application's reads and
// peeks are examined.
void kbd_service_handler(HookRegs* f, HookBlock* b) {
    if (hook_held_back(f, b)) return;
    CommandsState& c = commands_state();
    interrupts_on();
    if (c.reading_active || c.kbd_hook_busy) {
        hook_chain(&b->prev_vector, f);
        return;
    }
    c.swallow_key = 0;
    interrupts_off();
    uint8_t fn = hi(f->ax);
    bool read = fn == KBD_READ || fn == KBD_READ_ENHANCED;
    bool peek = fn == KBD_PEEK || fn == KBD_PEEK_ENHANCED;
    if ((read || peek) && !c.kbd_hook_busy) {
        c.kbd_enhanced = fn == KBD_READ_ENHANCED || fn == KBD_PEEK_ENHANCED;
        if (read)
            kbd_read_path(f, b, fn);
        else
            kbd_peek_path(f, b);
        return;
    }
    hook_chain(&b->prev_vector, f);
    interrupts_on();
}
