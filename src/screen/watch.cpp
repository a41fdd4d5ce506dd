// The screen watch. It keeps a signature of each watched row, never the text: a look
// signs every watched row, reading video memory in place, and sums the signatures;
// once some row differs from its signature and the sum has then stood still, a second
// pass speaks what is new, a scroll showing as rows found further down the old
// signatures.
#include "screen/watch.h"

#include "platform/bios.h"
#include "platform/keys.h"
#include "platform/resident.h"
#include "screen/video.h"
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
enum : uint16_t { ROW_FACTOR = 31, LOOK_FACTOR = 0x0193 };
// What a pass over the rows found.
enum : uint8_t { SEEN_NEW = 1, SEEN_MOVED = 2, SEEN_NO_ROOM = 4 };

WatchState& ws() {
    return vr().screen.watch;
}

uint8_t ticks_add(uint8_t t, uint8_t n) {
    t = uint8_t(t + n);
    return t < n ? uint8_t(TICKS_MAX) : t;
}

uint8_t cell(uint8_t row, int16_t col) {
    const WatchShape& s = ws().shape;
    return seam_far_byte(s.screen.seg, uint16_t((row * s.screen.cols + col) * 2));
}

// A row's signature: a hash of its watched characters up to the last non-blank one,
// 0 for a blank row. Notes the last non-blank column and, when the row starts with
// the text signed `old`, the column after that text (else 0).
uint16_t row_sig(uint8_t row, uint16_t old) {
    WatchState& w = ws();
    uint16_t h = 0, sig = 0;
    w.append_at = 0;
    w.last_col = w.shape.left;
    for (uint8_t c = w.shape.left; c <= w.shape.right; ++c) {
        uint8_t ch = cell(row, c);
        h = uint16_t(h * ROW_FACTOR + ch);
        if (ch > BLANK) {
            sig = h;
            w.last_col = c;
            if (h == old) w.append_at = uint8_t(c + 1);
        }
    }
    return sig;
}

// Speaks a row from column `from` to its last non-blank one (as row_sig left it),
// trimmed, and without what the typing echo has already spoken: the typed keys when
// the row ends with them (a command line typed before the prompt was read), else those
// it starts with. Each row goes whole or, when the transmit buffer has no room for it,
// not at all: false then, and the row waits for a later report (unless it could never
// fit, the buffer being empty).
bool speak_row(uint8_t row, int16_t from) {
    WatchState& w = ws();
    int16_t last = w.last_col;
    uint8_t k = w.typed_count;
    while (k > 0 && last >= from) {
        uint8_t ch = cell(row, last);
        if (ch > BLANK && ch != w.typed[k - 1]) break;
        if (ch > BLANK) --k;
        --last;
    }
    if (k == 0 && w.typed_count) {
        w.typed_count = 0;
        while (last >= from && cell(row, last) <= BLANK) --last;
    } else {
        last = w.last_col;
    }
    uint8_t typed = 0;
    bool started = false, empty_before = false;
    for (int16_t c = from; c <= last; ++c) {
        uint8_t ch = cell(row, c);
        if (!started) {
            if (ch <= BLANK) continue;
            if (typed < w.typed_count && ch == w.typed[typed]) {
                ++typed;
                continue;
            }
            started = true;
            empty_before = synth_queued() == 0;
            synth_optional_begin();
            phrase_end();
        }
        speak_char(ch, false);
    }
    if (typed) w.typed_count = 0;
    if (!started) return true;
    phrase_end();
    w.quiet = 0;
    if (!synth_optional_end()) return empty_before;
    w.spoke = 1;
    return true;
}

// One pass over the watched rows, signing each and summing the signatures into
// look_total. A look (report false) finds whether any row differs from its signature
// and whether the sum has moved since the previous look; a fresh start takes the rows
// as the signatures. A report speaks what is new and signs the screen afresh: a row
// found further down the old signatures has moved up with a scroll, and the rows after
// it are compared that far down; a row found nowhere below is new, as are the rows
// that scrolled in at the bottom. A changed row says only what follows its old text
// when it starts with that; an edited command line (Backspace, Del) says nothing. When
// a row finds no room it and the rows after it keep their old signatures, which are
// still those of the screen before, so the next report goes on from there.
[[gnu::noinline]] uint8_t pass(bool report) {
    WatchState& w = ws();
    const WatchShape& s = w.shape;
    uint8_t cursor_row = seam_far_byte(BDA_SEG, BDA_CURSOR + 1);
    uint8_t seen = 0;
    uint16_t total = 0;
    int16_t shift = 0;
    for (uint8_t r = s.top; r <= s.bottom; ++r) {
        int16_t at = int16_t(r + shift);
        uint16_t old = at <= s.bottom ? w.sig[at] : 0;
        uint16_t h = row_sig(r, old);
        total = uint16_t(total * LOOK_FACTOR + h);
        if (h != old) seen |= SEEN_NEW;
        if (!report) {
            if (w.fresh) w.sig[r] = h;
            continue;
        }
        if (h != old && h != 0) {
            int16_t j = int16_t(at + 1);
            while (j <= s.bottom && w.sig[j] != h) ++j;
            if (j <= s.bottom)
                shift = int16_t(j - r);
            else if (!(w.edited && r == cursor_row && !w.append_at) &&
                     !speak_row(r, w.append_at ? w.append_at : s.left))
                return SEEN_NO_ROOM;
        }
        w.sig[r] = h;
    }
    if (total != w.look_total) seen |= SEEN_MOVED;
    w.look_total = total;
    return seen;
}

void forget_keys() {
    ws().typed_count = 0;
    ws().edited = 0;
}

// Whether the watched part of the screen is what the signatures were taken of; else
// they are taken afresh at this look (or, with nothing to watch, at a later one). The
// watched part is the output window (window 0 or none is the whole screen) within a
// text screen; nothing while reading mode or the settings dialogue runs. A frame of its
// own, beside the passes'.
[[gnu::noinline]] bool shape_kept() {
    WatchState& w = ws();
    WatchShape s;
    if (vr().commands.reading_active || !video_text_screen(&s.screen)) {
        w.fresh = 1;
        return false;
    }
    uint8_t last_row = uint8_t(s.screen.rows > WATCH_ROWS ? WATCH_ROWS - 1 : s.screen.rows - 1);
    s.right = uint8_t(s.screen.cols - 1);
    s.bottom = last_row;
    int8_t n = reader_settings().output_window;
    if (n > 0 && n < WINDOW_COUNT) {
        // Each edge of the window narrows the screen's.
        const ScreenWindow& win = vr().settings.windows[n];
        if (win.left > 0) s.left = uint8_t(win.left);
        if (win.top > 0) s.top = uint8_t(win.top);
        if (win.right < s.right) s.right = uint8_t(win.right);
        if (win.bottom < s.bottom) s.bottom = uint8_t(win.bottom);
        if (win.right < 0 || win.bottom < 0) s.left = TICKS_MAX;
    }
    if (s.left > s.right || s.top > s.bottom) {
        w.fresh = 1;
        return false;
    }
    if (__builtin_memcmp(&s, &w.shape, sizeof s) != 0) {
        w.shape = s;
        w.fresh = 1;
    }
    return true;
}

// One look, and the report when what changed is to be reported now.
[[gnu::noinline]] void look() {
    WatchState& w = ws();
    if (!shape_kept()) return;
    uint8_t seen = pass(false);
    w.pending = 0;
    if (w.fresh || !(seen & SEEN_NEW)) {
        // Keys the screen did not show within a look or two were not echoed.
        if (w.fresh || !(seen & SEEN_MOVED)) forget_keys();
        w.fresh = 0;
        w.waited = 0;
        return;
    }
    w.pending = 1;
    if ((seen & SEEN_MOVED) && w.waited < REPORT_TICKS) return;
    if (w.quiet < REPORT_TICKS) return;
    w.waited = 0;
    if (!(pass(true) & SEEN_NO_ROOM)) {
        forget_keys();
        w.pending = 0;
    }
}

} // namespace

void watch_tick() {
    WatchState& w = ws();
    if (!reader_settings().screen_watch) return;
    uint8_t now = seam_far_byte(BDA_SEG, BDA_TICKS);
    uint8_t elapsed = uint8_t(now - w.last_tick);
    if (elapsed < (w.fresh ? 1 : w.pending ? LOOK_TICKS : QUIET_LOOK_TICKS)) return;
    if (__atomic_exchange_n(&w.busy, uint8_t(1), __ATOMIC_ACQUIRE)) return;
    w.last_tick = now;
    w.waited = ticks_add(w.waited, elapsed);
    w.quiet = ticks_add(w.quiet, elapsed);
    int was_on = interrupts_on();
    look();
    if (!was_on) interrupts_off();
    w.busy = 0;
}

// Takes the screen as it is now, so that what a program writes from now on is new.
void watch_restart() {
    WatchState& w = ws();
    w.fresh = 1;
    if (!reader_settings().screen_watch ||
        __atomic_exchange_n(&w.busy, uint8_t(1), __ATOMIC_ACQUIRE))
        return;
    look();
    w.busy = 0;
}

void watch_echoed(uint8_t ch, int16_t row, int16_t col, bool teletype) {
    WatchState& w = ws();
    if (!reader_settings().screen_watch || w.fresh || w.busy) return;
    const WatchShape& s = w.shape;
    bool advances = ch != 7 && ch != 8 && ch != 10 && ch != 13;
    if (teletype && row == s.screen.rows - 1 &&
        (ch == 10 || (advances && col == s.screen.cols - 1))) {
        for (uint8_t r = s.top; r < s.bottom; ++r) w.sig[r] = w.sig[r + 1];
        if (s.bottom == row) w.sig[row] = row_sig(uint8_t(row), 0);
        --row; // the written row has moved up
    }
    if (row >= s.top && row <= s.bottom) w.sig[row] = row_sig(uint8_t(row), 0);
    w.typed_count = 0;
}

void watch_typed(uint16_t ch) {
    WatchState& w = ws();
    if (ch == KEY_BACKSPACE) w.edited = 1;
    if (ch > BLANK && w.typed_count < WATCH_TYPED) w.typed[w.typed_count++] = uint8_t(ch);
}

void watch_cut_off() {
    WatchState& w = ws();
    if (!w.spoke) return;
    w.spoke = 0;
    synth_reset();
}
