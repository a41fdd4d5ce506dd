// The screen watch. It keeps a signature of each watched row, never the text: a look
// hashes the whole watched screen, and only when that hash has changed and then stood
// still are the rows signed again, reading video memory in place, and compared, a
// scroll showing as rows found further down the old signatures.
#include "screen/watch.h"

#include "platform/bios.h"
#include "platform/keys.h"
#include "platform/resident.h"
#include "screen/video.h"
#include "screen/watch_colours.h"
#include "speech/speak.h"
#include "speech/synth.h"

namespace {

enum : uint8_t {
    // A look every LOOK_TICKS ticks while a change waits to be reported, which it is
    // when the next look finds the screen as this one did, so it has stood still at
    // least that long; while nothing changes, a look every QUIET_LOOK_TICKS, and a
    // starting point is taken at the next tick.
    LOOK_TICKS = 2,
    QUIET_LOOK_TICKS = 3,
    // A screen that keeps changing is reported all the same once a change has waited
    // this many ticks, and a report that speaks comes this many ticks after the last
    // one at the earliest: about two a second at most.
    REPORT_TICKS = 9,
    BLANK = 32,
    TICKS_MAX = 0xFF,
};
enum : uint16_t {
    // A row that has changed in place at this many reports in a row is live: from then
    // on only the words that changed are spoken, at most once every LIVE_TICKS (five
    // seconds); one that has stood still for LIVE_STILL_TICKS (three seconds) is not.
    LIVE_RUN = 2,
    LIVE_TICKS = 91,
    LIVE_STILL_TICKS = 55,
};
enum : uint16_t { ROW_FACTOR = 31 };

WatchState& ws() {
    return vr().screen.watch;
}

uint8_t ticks_add(uint8_t t, uint8_t n) {
    t = uint8_t(t + n);
    return t < n ? uint8_t(TICKS_MAX) : t;
}

// The character at column col of the row row_sig signed last.
[[gnu::noinline]] uint8_t cell(int16_t col) {
    return seam_far_byte(ws().shape.screen.seg, uint16_t(ws().row_at + col * 2));
}

// A row's signature: a hash of its watched characters up to the last non-blank one
// (of those up to column last), 0 for a blank row. Notes the last non-blank column and,
// when the row starts with the text signed `old`, the column after that text (else the
// first watched column).
uint16_t row_sig_to(uint8_t row, uint16_t old, uint8_t last) {
    WatchState& w = ws();
    uint16_t h = 0, sig = 0;
    w.append_at = w.last_col = w.shape.left;
    w.row_at = uint16_t(row * w.shape.screen.cols * 2);
    for (uint8_t c = w.shape.left; c <= last; ++c) {
        uint8_t ch = cell(c);
        h = uint16_t(h * ROW_FACTOR + ch);
        if (ch > BLANK) {
            sig = h;
            w.last_col = c;
            if (h == old) w.append_at = uint8_t(c + 1);
        }
    }
    return sig;
}

uint16_t row_sig(uint8_t row, uint16_t old) {
    return row_sig_to(row, old, ws().shape.right);
}

// The row's signature taken afresh; none of its cells is marked heard any more.
[[gnu::noinline]] void sign(uint8_t row) {
    ws().sig[row] = row_sig(row, 0);
    __builtin_memset(ws().heard[row], 0, WATCH_ROW_BITS);
}

// Whether the screen echo has spoken column col of the old row a report compares with.
bool heard(int16_t col) {
    const WatchState& w = ws();
    return w.at <= w.shape.bottom && w.heard[w.at][col >> 3] & (1 << (col & 7));
}

// Column col of row r (as sig) has been spoken.
void mark_heard(uint8_t r, uint8_t col) {
    WatchState& w = ws();
    w.heard[r][col >> 3] = uint8_t(w.heard[r][col >> 3] | 1 << (col & 7));
    w.marked = 1;
}

void forget_heard() {
    WatchState& w = ws();
    if (!w.marked) return;
    w.marked = 0;
    __builtin_memset(w.heard, 0, sizeof w.heard);
}

// The character at column col of the row row_sig signed last, a cell the screen echo
// has spoken counting as a blank.
uint8_t unheard_cell(int16_t col) {
    return heard(col) ? uint8_t(BLANK) : cell(col);
}

// The speech of a row begins: a phrase end, and first the word that says that lines went
// by unheard when they did.
void begin_row() {
    WatchState& w = ws();
    w.started = synth_queued() == 0 ? 2 : 1;
    synth_optional_begin();
    phrase_end();
    if (w.lost) say_skipped();
}

// And ends, whole or (no room) not at all: false then, unless it could never fit, the
// buffer having been empty.
bool end_row() {
    WatchState& w = ws();
    if (!w.started) return true;
    phrase_end();
    w.quiet = 0;
    if (!synth_optional_end()) return w.started == 2;
    w.spoke = 1;
    w.lost = 0;
    return true;
}

// A report found no room for row r: it and the rows after it are still owed.
bool fell_behind(uint8_t r) {
    WatchState& w = ws();
    w.owed = r;
    w.scrolled = 0;
    return false;
}

// The typed keys the program has echoed on the row row_sig signed last, which the report
// compares with the old row w.at: each key at the cell it was typed at, when the cell
// holds it, is marked heard, as the typing echo has spoken it.
void mark_typed() {
    WatchState& w = ws();
    for (uint8_t i = 0; i < w.typed_count; ++i) {
        const TypedKey& t = w.typed[i];
        if (t.row != w.at || t.col < w.shape.left || t.col > w.shape.right || cell(t.col) != t.ch)
            continue;
        mark_heard(t.row, t.col);
    }
}

// Speaks the row row_sig signed last from column `from` to its last non-blank one,
// trimmed, and without what the screen echo and the typing echo have already spoken
// (the cells marked heard). Each row goes whole or, when the transmit buffer has no
// room for it, not at all: false then, and the row waits for a later report (unless it
// could never fit, the buffer being empty).
bool speak_row(int16_t from) {
    WatchState& w = ws();
    int16_t last = w.last_col;
    while (last >= from && unheard_cell(last) <= BLANK) --last;
    // w.started: the row's speech has begun (2 when the transmit buffer was empty then).
    w.started = 0;
    for (int16_t c = from; c <= last; ++c) {
        uint8_t ch = unheard_cell(c);
        if (!w.started) {
            if (ch <= BLANK) continue;
            begin_row();
        }
        speak_char(ch, false);
    }
    return end_row();
}

uint16_t ticks_now() {
    return far_peek16(FarPtr{BDA_TICKS, BDA_SEG});
}

// The words of a live row, as row_sig signed it last, that differ from its text as
// last spoken, the cells the screen echo spoke left out.
bool speak_changed(const LiveRow& l) {
    WatchState& w = ws();
    w.started = 0;
    for (int16_t c = w.shape.left; c <= w.last_col; ++c) {
        if (unheard_cell(c) <= BLANK) continue;
        int16_t e = c;
        bool changed = c > 0 && l.text[c - 1] > BLANK; // the word was longer before
        for (; e <= w.last_col && unheard_cell(e) > BLANK; ++e) changed |= cell(e) != l.text[e];
        changed |= e < WATCH_COLS && l.text[e] > BLANK;
        if (changed) {
            if (w.started)
                speak_char(BLANK, false);
            else
                begin_row();
            for (int16_t k = c; k < e; ++k) speak_char(cell(k), false);
        }
        c = e;
    }
    return end_row();
}

// The live row kept for row r, whose signature is now h, found or taken (a place that
// is free, or whose row is not live or has stood still): null when there is none.
LiveRow* live_row(uint8_t r, uint16_t h) {
    WatchState& w = ws();
    uint16_t now = ticks_now();
    LiveRow* free = nullptr;
    for (LiveRow& l : w.live) {
        bool still = uint16_t(now - l.changed) > LIVE_STILL_TICKS;
        if (l.row == r) {
            if (h != l.seen) {
                l.run = still ? 1 : uint8_t(l.run + (l.run < TICKS_MAX));
                l.seen = h;
                l.changed = now;
            }
            return &l;
        }
        if (l.row == WATCH_NO_ROW || l.run < LIVE_RUN || still) free = &l;
    }
    if (free) *free = LiveRow{.row = r, .run = 1, .seen = h, .said = now, .changed = now};
    return free;
}

// The row row_sig signed last, as it has now been spoken.
void keep_text(LiveRow& l) {
    const WatchShape& s = ws().shape;
    for (uint8_t c = s.left; c <= s.right; ++c) l.text[c] = cell(c);
    l.said = ticks_now();
}

// Before the first row a report speaks, r: whether lines went by unheard. Rows still
// owed have scrolled off the top (by the shift the report has found), or the whole
// screen is new text down to the cursor on its last row, none of the text before to be
// found, with no scroll seen through the BIOS to tell more.
void judge_lost(uint8_t r, bool matched) {
    WatchState& w = ws();
    const WatchShape& s = w.shape;
    w.judged = 1;
    if (w.owed != WATCH_NO_ROW && w.at - r > w.owed - s.top) w.lost = 1;
    if (matched || r != s.top || w.scrolled || seam_far_byte(BDA_SEG, BDA_CURSOR + 1) < s.bottom)
        return;
    bool old_text = false;
    for (uint8_t j = s.top; j <= s.bottom; ++j) old_text |= w.sig[j] != 0;
    if (!old_text) return;
    for (uint8_t q = r; q <= s.bottom; ++q) {
        uint16_t h = row_sig(q, 0);
        for (uint8_t j = s.top; h && j <= s.bottom; ++j)
            if (w.sig[j] == h) return;
    }
    w.lost = 1;
}

// Speaks what is new against the signatures and signs the screen afresh. A row found
// further down the old signatures has moved up with a scroll, and the rows after it
// are compared that far down; a row found nowhere below is new, as are the rows that
// scrolled in at the bottom. A changed row says only what follows its old text when
// it starts with that; the line edited (Backspace, Del) says nothing. False when
// a row found no room: it and the rows after it keep their old signatures, which are
// still those of the screen before, so the next report goes on from there. The rows
// spoken are marked for the highlighted run.
[[gnu::noinline]] bool report() {
    WatchState& w = ws();
    const WatchShape& s = w.shape;
    w.at = s.top;
    w.judged = w.held = 0;
    bool matched = false; // a row of the screen before found on this one
    for (uint8_t r = s.top; r <= s.bottom; ++r, ++w.at) {
        uint16_t old = w.at <= s.bottom ? w.sig[w.at] : 0;
        uint16_t h = row_sig(r, old);
        if (h != old && h != 0) {
            uint8_t j = w.at;
            while (++j <= s.bottom && w.sig[j] != h) {
            }
            if (j <= s.bottom) {
                w.at = j;
                matched = true;
            } else {
                if (!w.judged) {
                    judge_lost(r, matched);
                    row_sig(r, old);
                }
                mark_typed();
                // A row rewritten in place (not grown, not scrolled in) may be live.
                LiveRow* l = (old != 0 || !w.scrolled) && w.at == r && w.append_at == s.left
                                 ? live_row(r, h)
                                 : nullptr;
                if (l && l->run >= LIVE_RUN) {
                    if (uint16_t(ticks_now() - l->said) < LIVE_TICKS) {
                        w.held = 1; // the row keeps its old signature
                        continue;
                    }
                    if (!speak_changed(*l)) return fell_behind(r);
                } else if (!(w.edited == w.at + 1 && w.append_at == s.left)) {
                    if (!speak_row(w.append_at)) return fell_behind(r);
                    if (w.started) colours_mark(r);
                }
                if (l) keep_text(*l);
            }
        } else if (h != 0) {
            matched = true;
        }
        // The old rows from w.at on are still to be compared, and r <= w.at.
        w.sig[r] = h;
        __builtin_memset(w.heard[r], 0, WATCH_ROW_BITS);
    }
    w.marked = 0;
    w.owed = WATCH_NO_ROW;
    w.lost = w.scrolled = 0;
    return true;
}

void forget_keys() {
    ws().typed_count = 0;
    ws().edited = 0;
}

// Whether the watched part of the screen is what the signatures were taken of; else
// they are taken afresh at this look (or, with nothing to watch, at a later one). The
// watched part is the output window (window 0 or none is the whole screen) within a
// text screen; nothing while reading mode or the settings dialogue runs. It is worked
// out in place, the shape before kept in registers for the comparison. A frame of its
// own, beside the report's.
[[gnu::noinline]] bool shape_kept() {
    WatchState& w = ws();
    WatchShape& s = w.shape;
    uint32_t was[3];
    static_assert(sizeof was >= sizeof s);
    was[2] = 0;
    __builtin_memcpy(was, &s, sizeof s);
    if (vr().commands.reading_active || !video_text_screen(&s.screen)) goto restart;
    s.left = s.top = 0;
    s.right = uint8_t((s.screen.cols > WATCH_COLS ? int(WATCH_COLS) : s.screen.cols) - 1);
    s.bottom = uint8_t((s.screen.rows > WATCH_ROWS ? int16_t(WATCH_ROWS) : s.screen.rows) - 1);
    if (uint8_t n = uint8_t(reader_settings().output_window - 1); n < WINDOW_COUNT - 1) {
        // Each edge of the window narrows the screen's.
        const ScreenWindow& win = vr().settings.windows[n + 1];
        if (win.right < 0 || win.bottom < 0) goto restart;
        if (win.left > 0) s.left = uint8_t(win.left);
        if (win.top > 0) s.top = uint8_t(win.top);
        if (uint8_t(win.right) < s.right) s.right = uint8_t(win.right);
        if (uint8_t(win.bottom) < s.bottom) s.bottom = uint8_t(win.bottom);
    }
    if (s.left > s.right || s.top > s.bottom) goto restart;
    if (__builtin_memcmp(was, &s, sizeof s) != 0) {
        w.fresh = 1;
        colours_reset();
    }
    return true;
restart:
    w.fresh = 1;
    return false;
}
static_assert(sizeof(WatchShape) == 10, "no padding that the comparison would read");

// The cheap look done at every turn: every watched character in order, colours left
// out, hashed. A frame of its own, beside the report's.
[[gnu::noinline]] uint32_t screen_hash() {
    const WatchShape& s = ws().shape;
    uint32_t t = 0;
    for (uint8_t r = s.top; r <= s.bottom; ++r) t = t * ROW_FACTOR + watch_cells_hash(r, 0);
    return t;
}

// One look, and the report when what changed is to be reported now. After a cut-off
// nothing the watch held is spoken: the screen is the starting point again.
[[gnu::noinline]] void look() {
    WatchState& w = ws();
    if (w.cuts != synth_cuts()) w.fresh = 1;
    if (!shape_kept()) return;
    uint32_t t = screen_hash();
    if (w.blank_start) {
        // The screen was cleared by a mode set: everything on it now is new.
        w.blank_start = w.fresh = 0;
        colours_reset();
        for (uint8_t r = w.shape.top; r <= w.shape.bottom; ++r) w.sig[r] = 0;
        w.sig_total = ~t;
    }
    bool moved = t != w.look_total;
    w.look_total = t;
    if (w.fresh || t == w.sig_total) {
        // Marks on a screen as it was reported were made by writes that changed nothing.
        forget_heard();
        if (w.fresh) {
            for (uint8_t r = w.shape.top; r <= w.shape.bottom; ++r) sign(r);
            w.echo_owes = w.lost = 0;
            w.owed = WATCH_NO_ROW;
            w.cuts = synth_cuts();
            for (LiveRow& l : w.live) l.row = WATCH_NO_ROW;
        }
        // Keys the screen did not show within a look or two were not echoed.
        if (w.fresh || !moved) forget_keys();
        w.fresh = 0;
        w.sig_total = t;
        w.waited = 0;
        return;
    }
    if (moved && w.waited < REPORT_TICKS) return;
    if (w.quiet < REPORT_TICKS) return;
    w.waited = 0;
    if (report()) {
        w.echo_owes = 0;
        forget_keys();
        if (!w.held) w.sig_total = w.look_total;
        colours_after_report();
    }
}

} // namespace

uint32_t watch_cells_hash(uint8_t row, uint8_t which) {
    const WatchShape& s = ws().shape;
    return seam_cells_hash(s.screen.seg, uint16_t((row * s.screen.cols + s.left) * 2 + which),
                           uint16_t(s.right - s.left + 1));
}

void watch_tick() {
    WatchState& w = ws();
    if (!reader_settings().screen_watch) return;
    uint8_t now = seam_far_byte(BDA_SEG, BDA_TICKS);
    uint8_t elapsed = uint8_t(now - w.last_tick);
    // While a key's colour change is looked for, at every tick.
    bool due = elapsed >= (w.fresh                       ? 1
                           : w.look_total != w.sig_total ? LOOK_TICKS
                                                         : QUIET_LOOK_TICKS);
    if (!due && !vr().screen.colours.key) return;
    if (__atomic_exchange_n(&w.busy, uint8_t(1), __ATOMIC_ACQUIRE)) return;
    int was_on = interrupts_on();
    if (due) {
        w.last_tick = now;
        w.waited = ticks_add(w.waited, elapsed);
        w.quiet = ticks_add(w.quiet, elapsed);
        look();
    }
    if (!w.fresh) colours_check(false);
    if (!was_on) interrupts_off();
    w.busy = 0;
}

void watch_key_given() {
    WatchState& w = ws();
    if (!reader_settings().screen_watch || w.fresh ||
        __atomic_exchange_n(&w.busy, uint8_t(1), __ATOMIC_ACQUIRE))
        return;
    colours_key_given();
    w.busy = 0;
}

void watch_key_wait() {
    WatchState& w = ws();
    if (!reader_settings().screen_watch || w.fresh || !vr().screen.colours.key ||
        __atomic_exchange_n(&w.busy, uint8_t(1), __ATOMIC_ACQUIRE))
        return;
    colours_check(true);
    w.busy = 0;
}

void watch_auto_read(uint8_t said) {
    WatchState& w = ws();
    vr().screen.colours.said = said;
    // A read at a cursor parked below the screen, or of a blank row, said nothing of the
    // screen: what the program wrote meanwhile (a help line beside a menu) is still new.
    uint8_t row = seam_far_byte(BDA_SEG, BDA_CURSOR + 1);
    if (!w.fresh && !w.busy && (row >= w.shape.screen.rows || (said && row_sig(row, 0) == 0)))
        return;
    watch_restart();
}

// Takes the screen as it is now, so that what a program writes from now on is new.
void watch_restart() {
    WatchState& w = ws();
    w.fresh = 1;
    w.blank_start = 0;
    w.last_tick = seam_far_byte(BDA_SEG, BDA_TICKS);
    if (!reader_settings().screen_watch ||
        __atomic_exchange_n(&w.busy, uint8_t(1), __ATOMIC_ACQUIRE))
        return;
    look();
    w.busy = 0;
}

// The signatures and the marks stay with the rows as teletype output scrolls; the row
// written is signed at the next report, and only the cell the screen echo spoke is
// marked heard, so the rest of the row is still new to the watch.
void watch_echoed(uint8_t ch, int16_t row, int16_t col, bool teletype, bool spoken) {
    WatchState& w = ws();
    if (!reader_settings().screen_watch || w.fresh || w.busy) return;
    const WatchShape& s = w.shape;
    uint8_t r = uint8_t(row);
    if (teletype && row == s.screen.rows - 1 &&
        (ch == '\n' || (col == s.screen.cols - 1 && ch != 7 && ch != 8 && ch != '\r'))) {
        // The screen has scrolled: the signatures move up with it, a blank row comes in.
        uint16_t n = uint16_t(s.bottom - s.top);
        __builtin_memmove(&w.sig[s.top], &w.sig[s.top + 1], uint16_t(n * 2));
        __builtin_memmove(w.heard[s.top], w.heard[s.top + 1], uint16_t(n * WATCH_ROW_BITS));
        if (r == s.bottom) {
            w.sig[r] = 0;
            __builtin_memset(w.heard[r], 0, WATCH_ROW_BITS);
        }
        --r; // the written row has moved up
        w.echo_row = 0xFF;
        w.scrolled = 1;
        if (w.owed != WATCH_NO_ROW) {
            if (w.owed > s.top)
                --w.owed;
            else
                w.lost = 1;
        }
    }
    if (spoken && ch > BLANK && r >= s.top && r <= s.bottom && col >= s.left && col <= s.right)
        mark_heard(r, uint8_t(col));
    w.typed_count = 0;
}

bool watch_takes(int16_t row, int16_t col) {
    WatchState& w = ws();
    if (!reader_settings().screen_watch || w.fresh || w.busy) return false;
    const WatchShape& s = w.shape;
    if (row < s.top || row > s.bottom || col < s.left || col > s.right) return false;
    uint8_t r = uint8_t(row);
    if (r != w.echo_row || col == s.left) {
        w.echo_row = r;
        // Text before the cell that is not the row as the watch signed it is new.
        w.echo_left = col > s.left && row_sig_to(r, 0, uint8_t(col - 1)) != w.sig[r];
    }
    return w.echo_left;
}

void watch_unheard(int16_t row, int16_t from, int16_t to) {
    WatchState& w = ws();
    if (row < 0 || row >= WATCH_ROWS) return;
    if (from < 0) from = 0;
    if (to >= WATCH_COLS) to = WATCH_COLS - 1;
    for (int16_t c = from; c <= to; ++c)
        w.heard[row][c >> 3] = uint8_t(w.heard[row][c >> 3] & ~(1 << (c & 7)));
}

void watch_echo_skips(int16_t row) {
    WatchState& w = ws();
    w.echo_owes = 1;
    if (row >= w.shape.top && row <= w.shape.bottom && uint8_t(row) < w.owed) w.owed = uint8_t(row);
}

bool watch_owes() {
    return reader_settings().screen_watch && ws().echo_owes;
}

// The keys typed are kept: the program has still to echo them.
void watch_key_done() {
    WatchState& w = ws();
    if (w.cuts == synth_cuts() || !reader_settings().screen_watch ||
        __atomic_exchange_n(&w.busy, uint8_t(1), __ATOMIC_ACQUIRE))
        return;
    uint8_t count = w.typed_count, edited = w.edited;
    look(); // the cut-off makes it take the screen afresh
    w.typed_count = count;
    w.edited = edited;
    w.busy = 0;
}

void watch_typed(uint16_t ch) {
    WatchState& w = ws();
    // The line edited is the one the cursor is on now; by the time of the report the
    // cursor may have gone on to a new prompt, which is read.
    uint8_t row = seam_far_byte(BDA_SEG, BDA_CURSOR + 1), col = seam_far_byte(BDA_SEG, BDA_CURSOR);
    if (ch == KEY_BACKSPACE) {
        w.edited = uint8_t(row + 1);
        if (w.typed_count) --w.typed_count; // the key rubbed out
    }
    if (ch <= BLANK) return;
    // A key read before the program echoed the one before it goes to the next cell.
    if (w.typed_count) {
        const TypedKey& before = w.typed[w.typed_count - 1];
        if (before.row == row && before.col >= col) col = uint8_t(before.col + 1);
    }
    if (w.typed_count == WATCH_TYPED) {
        // The oldest key goes; a report comes long before that at any typing speed.
        __builtin_memmove(w.typed, w.typed + 1, sizeof w.typed - sizeof w.typed[0]);
        --w.typed_count;
    }
    w.typed[w.typed_count++] = {uint8_t(ch), row, col};
}

void watch_cut_off() {
    WatchState& w = ws();
    if (!w.spoke) return;
    w.spoke = 0;
    synth_reset();
}
