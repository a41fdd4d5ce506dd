// The keyboard-interrupt, timer, DOS-idle and video-services hooks: the activation
// key, lock-key announcements, the work deferred until DOS is free, and the echo of
// what programs write through the BIOS.
#include "commands/event_hooks.h"

#include "commands/reading_mode.h"
#include "platform/bios.h"
#include "platform/hw/keyboard.h"
#include "platform/keys.h"
#include "platform/resident.h"
#include "screen/video.h"
#include "screen/watch.h"
#include "settings/settings_file.h"
#include "settings/toggles.h"
#include "speech/speak.h"
#include "speech/synth.h"

namespace {

// Alt+2 as the BIOS stores it: no ASCII code.
constexpr uint16_t ACTIVATION_KEY = key_word(SCAN_ALT_2, 0);

enum : uint8_t {
    VIDEO_SET_MODE = 0x00,
    VIDEO_KEEP_SCREEN = 0x80, // with the mode number: the screen is not cleared
    VIDEO_WRITE_CHAR_ATTR = 0x09,
    VIDEO_WRITE_CHAR = 0x0A,
    VIDEO_TELETYPE = 0x0E,
};

enum : uint16_t {
    KEY_BUFFER_COPY_SIZE = BDA_KBD_END - BDA_KBD_HEAD, // head, tail and sixteen slots
    KEY_SLOTS = 16,
    // Fewer free slots than this (12 or more keys waiting) and the buffer is emptied
    // before the BIOS stores the key, so the newest key always finds room.
    KEY_SLOTS_KEPT_FREE = 4,
};

// Says the new state of one lock key and takes the flags as seen from now on.
void announce_lock(const char* name, uint8_t bit) {
    CommandsState& c = commands_state();
    phrase_end();
    say(name);
    say_lock_state(c.lock_flags_seen & bit);
    kbd_shift_flags(&c.lock_flags_seen);
}

// Empties the BIOS keyboard buffer in one step and yields the keys it held, in order.
// Not inlined: its locals would stay in the hook's frame under the flush and the
// key stuffing.
[[gnu::noinline]] int take_key_buffer(uint16_t keys[KEY_SLOTS]) {
    CommandsState& c = commands_state();
    int was_on = interrupts_off();
    FarPtr bda = {BDA_KBD_HEAD, BDA_SEG};
    FarPtr copy = far_address(c.key_buffer_copy);
    far_copy(copy, bda, KEY_BUFFER_COPY_SIZE);
    // The copied head becomes the tail: the buffer is empty.
    far_copy({BDA_KBD_TAIL, BDA_SEG}, copy, 2);
    const uint8_t* m = c.key_buffer_copy;
    uint16_t head = word(m[1], m[0]);
    uint16_t tail = word(m[3], m[2]);
    int head_index = (head - BDA_KBD_FIRST) / 2;
    int tail_index = (tail - BDA_KBD_FIRST) / 2;
    int count = ((tail_index - head_index) % KEY_SLOTS + KEY_SLOTS) % KEY_SLOTS;
    for (int i = 0; i < count; ++i) {
        int slot = (head_index + i) % KEY_SLOTS;
        if (slot < 0) slot += KEY_SLOTS;
        const uint8_t* s = m + 4 + 2 * slot;
        keys[i] = word(s[1], s[0]);
    }
    interrupts_restore(was_on);
    return count;
}

// DOS may be entered only when its InDOS byte is 0. Not inlined: its locals would stay
// in the timer hook's frame under all of the deferred work.
[[gnu::noinline]] bool dos_not_busy() {
    CommandsState& c = commands_state();
    int was_on = interrupts_off();
    far_copy(far_address(&c.indos_copy), vr().startup.indos_address, 1);
    bool free = c.indos_copy == 0;
    interrupts_restore(was_on);
    return free;
}

// Window 0 is the whole screen; a window number outside the table counts as window 0.
bool cell_in_window(int w, int16_t row, int16_t col) {
    if (w <= 0 || w >= WINDOW_COUNT) return true;
    const ScreenWindow& win = vr().settings.windows[w];
    return win.left <= col && col <= win.right && win.top <= row && row <= win.bottom;
}

// Runs what was requested from interrupt level: the settings dialogue first, then
// reading mode; a call inside a run already in progress does nothing.
void deferred_work() {
    CommandsState& c = commands_state();
    SettingsState& s = vr().settings;
    interrupts_off();
    if (!c.deferred_busy) {
        c.deferred_busy = 1;
        if (s.load_save_request) {
            load_or_save();
            s.load_save_request = 0;
        }
        interrupts_off();
        c.deferred_busy = 0;
    }
    if (!c.deferred_busy) {
        c.deferred_busy = 1;
        if (c.reading_request) {
            interrupts_on();
            reading_mode();
            interrupts_off();
            c.reading_request = 0;
        }
        c.deferred_busy = 0;
    }
}

} // namespace

// After the BIOS has stored a key: every activation key is taken out of the buffer and
// becomes a request for reading mode; the other keys stay in their order.
void key_irq_handler(HookRegs* f, HookBlock* b) {
    if (hook_held_back(f, b)) return;
    CommandsState& c = commands_state();
    interrupts_off();
    if (kbd_free_slots() < KEY_SLOTS_KEPT_FREE) kbd_flush();
    hook_chain(&b->prev_vector, f);
    interrupts_off();
    if (c.key_hook_busy) return;
    c.key_hook_busy = 1;
    uint16_t keys[KEY_SLOTS];
    int n = take_key_buffer(keys);
    for (int i = 0; i < n; ++i) {
        if (keys[i] == ACTIVATION_KEY)
            c.reading_request = 1;
        else
            kbd_stuff_key(0, lo(keys[i]), hi(keys[i]));
    }
    c.key_hook_busy = 0;
}

namespace {
void echo_tick(CommandsState& c);
}

// On every timer tick: lock-key changes are announced, and the deferred work starts
// when reading mode is not running and DOS is free.
void tick_handler(HookRegs* f, HookBlock* b) {
    if (hook_held_back(f, b)) return;
    CommandsState& c = commands_state();
    interrupts_off();
    hook_chain(&b->prev_vector, f);
    interrupts_off();
    synth_tick();
    echo_tick(c);
    if (c.tick_hook_busy) {
        interrupts_on();
        return;
    }
    c.tick_hook_busy = 1;
    uint8_t flags = kbd_shift_flags(nullptr);
    // The second test uses the flags refreshed by the first announcement, so when both
    // locks change within one tick only Caps Lock is announced.
    if ((c.lock_flags_seen ^ flags) & LOCK_CAPS) announce_lock("Caps ", LOCK_CAPS);
    if ((c.lock_flags_seen ^ flags) & LOCK_NUM) announce_lock("Number ", LOCK_NUM);
    watch_tick();
    if (!c.reading_active && dos_not_busy()) deferred_work();
    interrupts_off();
    c.tick_hook_busy = 0;
    interrupts_on();
}

// DOS waits for console input: a safe moment for the deferred work.
void idle_handler(HookRegs* f, HookBlock* b) {
    if (hook_held_back(f, b)) return;
    CommandsState& c = commands_state();
    interrupts_off();
    hook_chain(&b->prev_vector, f);
    interrupts_off();
    if (c.idle_hook_busy) return;
    c.idle_hook_busy = 1;
    watch_tick();
    deferred_work();
    interrupts_off();
    c.idle_hook_busy = 0;
}

namespace {

bool is_video_write(uint8_t fn) {
    return fn == VIDEO_WRITE_CHAR_ATTR || fn == VIDEO_WRITE_CHAR || fn == VIDEO_TELETYPE;
}

bool screen_echo_speaks(uint8_t echo) {
    return echo == SCREEN_ECHO_ON || echo == SCREEN_ECHO_AUTO;
}

enum : int {
    // Behind, the screen echo starts speaking again at the start of a line once no more
    // than this waits in the transmit buffer (a quarter of it).
    ECHO_RESUME_QUEUED = SYNTH_BUFFER_SIZE / 4,
};

// Whether speak_char ends a word with ch: a blank or control code, or punctuation
// spoken by its name, a phrase of its own.
bool ends_word(uint8_t ch) {
    return !cc_print(ch) || ch == ' ' || (reader_settings().punctuation && cc_punct(ch));
}

// The screen echo of a character a program wrote to (row, col), the BIOS done; the
// cursor now at a line's start when line_start. Speech goes whole words or nothing:
// when a character does not fit, the word under way is taken back from the transmit
// buffer and the rest of the line is dropped, left to the screen watch; so are the
// following lines until one starts with room again (and, with the watch on, after the
// watch has spoken what was dropped), behind the word that says lines went unheard.
[[gnu::noinline]] void echo_write(CommandsState& c, uint8_t fn, uint8_t ch, int16_t row,
                                  int16_t col, bool line_start) {
    const ReaderSettings& s = reader_settings();
    bool echo = cell_in_window(s.output_window, row, col) && screen_echo_speaks(s.screen_echo);
    bool teletype = fn == VIDEO_TELETYPE;
    if (c.echo_cuts != synth_cuts()) {
        c.echo_cuts = synth_cuts();
        c.echo_skipped = 0; // the user stopped the speech: nothing to tell
    }
    if (synth_position() != c.echo_end) c.echo_open = 0;
    if (c.echo_skip) {
        if (!line_start || synth_queued() > ECHO_RESUME_QUEUED || watch_owes()) {
            if (echo) watch_echoed(ch, row, col, teletype, false);
            return;
        }
        c.echo_skip = 0;
    }
    // A typed key the program echoes has been heard from the typing echo.
    bool typed = s.screen_echo == SCREEN_ECHO_AUTO && ch == c.last_typed;
    bool say = echo && !typed && !watch_takes(row, col);
    synth_optional_begin();
    if (line_start) phrase_end();
    bool tell = c.echo_skipped && say;
    if (tell) say_skipped();
    uint16_t at = synth_position();
    if (say) speak_char(ch, false);
    bool sent = synth_optional_end();
    if (!sent && echo) {
        if (c.echo_open && synth_take_back(c.echo_word))
            watch_unheard(c.echo_word_row, c.echo_word_col, col);
        c.echo_open = 0;
        c.echo_skip = 1;
        // With the watch on, what was dropped is the watch's to speak or to say skipped.
        c.echo_skipped = !s.screen_watch;
        watch_echo_skips(row);
    } else if (!say || ends_word(ch)) {
        c.echo_open = 0;
    }
    if (sent && tell) c.echo_skipped = 0;
    if (sent && say && !ends_word(ch) && !c.echo_open) {
        c.echo_open = 1;
        c.echo_word = at;
        c.echo_word_row = uint8_t(row);
        c.echo_word_col = uint8_t(col);
    }
    c.echo_end = synth_position();
    if (echo) watch_echoed(ch, row, col, teletype, typed || (say && sent));
}

// Output that stopped while the screen echo was dropping it: once there is room, the
// word that says lines went unheard, without waiting for the next line.
void echo_tick(CommandsState& c) {
    if (!c.echo_skipped || c.video_hook_busy || synth_queued() > ECHO_RESUME_QUEUED) return;
    c.video_hook_busy = 1;
    synth_optional_begin();
    say_skipped();
    if (synth_optional_end()) c.echo_skipped = 0;
    c.video_hook_busy = 0;
}

} // namespace

VideoPath video_call_path(const Resident& r, uint8_t fn) {
    if (!is_video_write(fn)) return VIDEO_PASS;
    return r.commands.video_fast_writes ? VIDEO_FAST_WRITE : VIDEO_HANDLER;
}

void video_mode_set(Resident& r, uint16_t ax) {
    if (hi(ax) == VIDEO_SET_MODE && !(lo(ax) & VIDEO_KEEP_SCREEN)) r.screen.watch.blank_start = 1;
}

bool video_fast_written(Resident& r, uint16_t cursor, uint16_t nesting) {
    r.screen.review.row = hi(cursor);
    r.screen.review.column = lo(cursor);
    r.commands.last_typed = 0;
    if (lo(cursor) != 0) return false;
    r.commands.video_written = uint16_t(nesting + 1);
    return true;
}

void video_fast_refresh(Resident& r) {
    bool fast = r.hooks.live && !r.commands.video_hook_busy &&
                (!screen_echo_speaks(r.settings.rs.screen_echo) || r.commands.echo_skip);
    r.commands.video_fast_writes = fast ? 1 : 0;
}

// A write the entry has passed to the BIOS that left the cursor in column 0 (the review
// position and the typed key the entry has seen to): with the screen echo off, its
// phrase end, dropped when it does not fit, as the handler's own is; with the echo
// dropping lines, the start of a line where it may speak again. The cell written lay
// on the row of the line's start, seen here or by the handler: a line feed, or a
// character in the last column, that leaves the cursor on that row scrolled the screen.
// Writes nested meanwhile find the hook busy.
[[gnu::noinline]] void video_follow_up(CommandsState& c, const HookRegs* f) {
    c.video_written = 0;
    interrupts_off();
    if (c.video_hook_busy) return;
    c.video_hook_busy = 1;
    c.video_fast_writes = 0;
    uint8_t ch = lo(f->ax);
    int16_t row = c.echo_row;
    c.echo_row = uint8_t(review_pos().row);
    if (screen_echo_speaks(reader_settings().screen_echo)) {
        int16_t col = ch == '\n' || ch == '\r' ? 0 : far_peek16(FarPtr{BDA_COLUMNS, BDA_SEG}) - 1;
        echo_write(c, hi(f->ax), ch, row, col, true);
    } else {
        synth_optional_begin();
        phrase_end();
        synth_optional_end();
    }
    interrupts_off();
    c.video_hook_busy = 0;
    video_fast_refresh(vr());
}

// After the BIOS has written a character: the review position follows the cursor and
// the character is spoken by the screen-echo setting, within the output window. The
// entry sends here only the writes it leaves to the handler (video_call_path), and those
// it has written itself that need a phrase end.
void video_service_handler(HookRegs* f, HookBlock* b) {
    CommandsState& c = commands_state();
    if (c.video_written == b->nesting) return video_follow_up(c, f);
    if (hook_held_back(f, b)) return;
    uint8_t fn = hi(f->ax);
    uint8_t ch = lo(f->ax);
    bool write = is_video_write(fn);
    // The cell the character goes to: the cursor before the write.
    uint16_t at = write ? far_peek16(FarPtr{BDA_CURSOR, BDA_SEG}) : 0;
    int16_t row = hi(at), col = lo(at);
    interrupts_off();
    hook_chain(&b->prev_vector, f);
    if (write) {
        interrupts_off();
        if (!c.video_hook_busy) {
            c.video_hook_busy = 1;
            // Page 0's cursor, as video_get_cursor asks the BIOS for it, read from the
            // BIOS data area: no second video call through this hook for each character.
            ScreenPos& rp = review_pos();
            uint16_t now = far_peek16(FarPtr{BDA_CURSOR, BDA_SEG});
            rp.row = hi(now);
            rp.column = lo(now);
            c.echo_row = uint8_t(rp.row);
            // The program writing must never wait for speech: what does not fit is
            // dropped, a phrase end or word whole.
            echo_write(c, fn, ch, row, col, rp.column == 0);
            c.last_typed = 0;
            interrupts_off();
            c.video_hook_busy = 0;
            if (c.echo_skip) video_fast_refresh(vr());
        }
    }
    interrupts_on();
}
