// The screen watch. It keeps a signature of each watched row, never the text: a look
// sums the whole watched screen, and only when that sum has changed and then stood
// still are the rows signed again and compared, a scroll showing as rows found
// further down the old signatures.
#include "screen/watch.h"

#include "platform/bios.h"
#include "platform/keys.h"
#include "platform/resident.h"
#include "screen/video.h"
#include "speech/speak.h"
#include "speech/synth.h"

#include <stddef.h>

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
enum : uint16_t { ROW_FACTOR = 31 };
constexpr uint32_t LOOK_FACTOR = 0x01000193;
// The character bytes of two cells read as one double word.
constexpr uint32_t CHAR_BYTES = 0x00FF00FF;

WatchState& ws() {
    return vr().screen.watch;
}

uint8_t ticks_add(uint8_t t, uint16_t n) {
    return n >= uint16_t(TICKS_MAX - t) ? uint8_t(TICKS_MAX) : uint8_t(t + n);
}

// The watched part of the screen now: the output window (window 0 or none is the
// whole screen) within a text screen. False when there is nothing to watch, and while
// reading mode or the settings dialogue runs.
bool watch_shape(WatchShape* s) {
    TextScreen t;
    if (vr().commands.reading_active || !video_text_screen(&t)) return false;
    uint8_t last_row = uint8_t(t.rows > WATCH_ROWS ? WATCH_ROWS - 1 : t.rows - 1);
    *s = {t.seg, t.mode, t.cols, uint8_t(t.rows), 0, uint8_t(t.cols - 1), 0, last_row, 0};
    int w = reader_settings().output_window;
    if (w > 0 && w < WINDOW_COUNT) {
        // Each edge of the window narrows the screen's: left and top from below, right
        // and bottom from above.
        const int8_t* win = &vr().settings.windows[w].left;
        uint8_t* edge = &s->left;
        for (int i = 0; i < 4; ++i) {
            int v = win[i];
            if (!(i & 1) && v > edge[i]) edge[i] = uint8_t(v);
            if ((i & 1) && v < edge[i]) {
                if (v < 0) return false;
                edge[i] = uint8_t(v);
            }
        }
    }
    return s->left <= s->right && s->top <= s->bottom;
}
static_assert(offsetof(ScreenWindow, right) == 1 && offsetof(ScreenWindow, top) == 2 &&
                  offsetof(ScreenWindow, bottom) == 3,
              "a window is left, right, top, bottom");
static_assert(offsetof(WatchShape, right) == offsetof(WatchShape, left) + 1 &&
                  offsetof(WatchShape, top) == offsetof(WatchShape, left) + 2 &&
                  offsetof(WatchShape, bottom) == offsetof(WatchShape, left) + 3,
              "the watched part in the window's order");

bool same_shape(const WatchShape& a, const WatchShape& b) {
    return __builtin_memcmp(&a, &b, sizeof a) == 0;
}

// Copies n cells of a row, from column col on, into the landing place.
void fetch(int row, int col, int n) {
    const WatchShape& s = ws().shape;
    far_copy(far_address(ws().cells), FarPtr{uint16_t((row * s.cols + col) * 2), s.seg},
             uint16_t(n * 2));
}

int chunk(int col) {
    int n = int(ws().shape.right - col + 1);
    return n > WATCH_CHUNK_CELLS ? int(WATCH_CHUNK_CELLS) : n;
}

// A sum of every watched character in order (colours left out), two cells at a time:
// the cheap look done at every turn.
uint32_t screen_sum() {
    WatchState& w = ws();
    uint32_t t = 0;
    for (int r = w.shape.top; r <= w.shape.bottom; ++r)
        for (int c = w.shape.left; c <= w.shape.right; c += WATCH_CHUNK_CELLS) {
            int n = chunk(c);
            fetch(r, c, n);
            w.cells[2 * n] = BLANK; // pairs the odd cell at a window's edge
            const uint8_t* end = w.cells + 2 * n;
            for (const uint8_t* p = w.cells; p < end; p += 4) {
                uint32_t d;
                __builtin_memcpy(&d, p, sizeof d);
                t = t * LOOK_FACTOR + (d & CHAR_BYTES);
            }
        }
    return t;
}

// A row's signature: a hash of its watched characters up to the last non-blank one,
// 0 for a blank row. Notes the last non-blank column and, when the row starts with
// the text signed `old`, the column after that text (else 0).
uint16_t row_sig(int row, uint16_t old) {
    WatchState& w = ws();
    uint16_t h = 0, sig = 0;
    w.append_at = 0;
    w.last_col = w.shape.left;
    for (int c = w.shape.left; c <= w.shape.right; c += WATCH_CHUNK_CELLS) {
        int n = chunk(c);
        fetch(row, c, n);
        for (int i = 0; i < n; ++i) {
            uint8_t ch = w.cells[2 * i];
            h = uint16_t(h * ROW_FACTOR + ch);
            if (ch > BLANK) {
                sig = h;
                w.last_col = uint8_t(c + i);
                if (h == old) w.append_at = uint8_t(c + i + 1);
            }
        }
    }
    return sig;
}

void sign_rows() {
    WatchState& w = ws();
    for (int r = w.shape.top; r <= w.shape.bottom; ++r) w.sig[r] = row_sig(r, 0);
}

uint8_t cell(int row, int col) {
    fetch(row, col, 1);
    return ws().cells[0];
}

// Speaks a row from column `from` to its last non-blank one (as row_sig left it),
// trimmed, and without what the typing echo has already spoken: the typed keys when
// the row ends with them (a command line typed before the prompt was read), else those
// it starts with. Each row goes whole or, when the transmit buffer has no room for it,
// not at all: false then, and the row waits for a later report (unless it could never
// fit, the buffer being empty).
bool speak_row(int row, int from) {
    WatchState& w = ws();
    int last = w.last_col;
    int k = w.typed_count;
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
    bool started = false;
    for (int c = from; c <= last; ++c) {
        uint8_t ch = cell(row, c);
        if (!started) {
            if (ch <= BLANK) continue;
            if (typed < w.typed_count && ch == w.typed[typed]) {
                ++typed;
                continue;
            }
            started = true;
            w.empty_before = synth_queued() == 0;
            synth_optional_begin();
            phrase_end();
        }
        speak_char(ch, false);
    }
    if (typed) w.typed_count = 0;
    if (!started) return true;
    phrase_end();
    w.quiet = 0;
    if (!synth_optional_end()) return w.empty_before;
    w.spoke = 1;
    return true;
}

// Speaks what is new against the signatures and signs the screen afresh. A row found
// further down the old signatures has moved up with a scroll, and the rows after it
// are compared that far down; a row found nowhere below is new, as are the rows that
// scrolled in at the bottom. A changed row says only what follows its old text when
// it starts with that; an edited command line (Backspace, Del) says nothing. False when
// a row found no room: it and the rows after it keep their old signatures, which are
// still those of the screen before, so the next report goes on from there.
[[gnu::noinline]] bool report() {
    WatchState& w = ws();
    int16_t cursor_row, cursor_col;
    video_get_cursor(&cursor_row, &cursor_col);
    int shift = 0;
    for (int r = w.shape.top; r <= w.shape.bottom; ++r) {
        int at = int(r + shift);
        uint16_t old = at <= w.shape.bottom ? w.sig[at] : 0;
        uint16_t h = row_sig(r, old);
        if (h != old && h != 0) {
            int j = int(at + 1);
            while (j <= w.shape.bottom && w.sig[j] != h) ++j;
            if (j <= w.shape.bottom)
                shift = int(j - r);
            else if (!(w.edited && r == cursor_row && !w.append_at) &&
                     !speak_row(r, w.append_at ? w.append_at : w.shape.left))
                return false;
        }
        w.sig[r] = h;
    }
    return true;
}

void forget_keys() {
    ws().typed_count = 0;
    ws().edited = 0;
}

// Whether the watched part of the screen is what the signatures were taken of; else
// they are taken afresh at this look (or, with nothing to watch, at a later one). A
// frame of its own, beside the look's.
[[gnu::noinline]] bool shape_kept() {
    WatchState& w = ws();
    WatchShape s;
    if (!watch_shape(&s)) {
        w.fresh = 1;
        return false;
    }
    if (!same_shape(s, w.shape)) {
        w.shape = s;
        w.fresh = 1;
    }
    return true;
}

// One look; true when what changed is to be reported now (report() does it, from a
// frame of its own beside this one).
[[gnu::noinline]] bool look() {
    WatchState& w = ws();
    uint32_t t = screen_sum();
    bool moved = t != w.look_total;
    w.look_total = t;
    if (w.fresh || t == w.sig_total) {
        if (w.fresh) sign_rows();
        // Keys the screen did not show within a look or two were not echoed.
        if (w.fresh || !moved) forget_keys();
        w.fresh = 0;
        w.sig_total = t;
        w.waited = 0;
        return false;
    }
    if (moved && w.waited < REPORT_TICKS) return false;
    if (w.quiet < REPORT_TICKS) return false;
    w.waited = 0;
    return true;
}

} // namespace

void watch_tick() {
    WatchState& w = ws();
    if (!reader_settings().screen_watch) return;
    far_copy(far_address(&w.tick_copy), FarPtr{BDA_TICKS, BDA_SEG}, 2);
    uint16_t now = w.tick_copy;
    uint16_t elapsed = uint16_t(now - w.last_tick);
    uint8_t period = w.look_total != w.sig_total ? LOOK_TICKS : QUIET_LOOK_TICKS;
    if (elapsed < (w.fresh ? 1 : period)) return;
    int was_on = interrupts_off();
    if (w.busy) {
        interrupts_restore(was_on);
        return;
    }
    w.busy = 1;
    w.last_tick = now;
    w.waited = ticks_add(w.waited, elapsed);
    w.quiet = ticks_add(w.quiet, elapsed);
    interrupts_on();
    if (shape_kept() && look() && report()) {
        forget_keys();
        w.sig_total = w.look_total;
    }
    interrupts_off();
    w.busy = 0;
    interrupts_restore(was_on);
}

// Takes the screen as it is now, so that what a program writes from now on is new.
void watch_restart() {
    WatchState& w = ws();
    w.fresh = 1;
    if (!reader_settings().screen_watch || w.busy) return;
    w.busy = 1;
    if (shape_kept()) look();
    w.busy = 0;
}

void watch_echoed(uint8_t ch, int16_t row, int16_t col, bool teletype) {
    WatchState& w = ws();
    if (!reader_settings().screen_watch || w.fresh || w.busy) return;
    const WatchShape& s = w.shape;
    bool advances = ch != 7 && ch != 8 && ch != 10 && ch != 13;
    if (teletype && row == s.rows - 1 && (ch == 10 || (advances && col == s.cols - 1))) {
        for (int r = s.top; r < s.bottom; ++r) w.sig[r] = w.sig[r + 1];
        if (s.bottom == row) w.sig[row] = row_sig(row, 0);
        --row; // the written row has moved up
    }
    if (row >= s.top && row <= s.bottom) w.sig[row] = row_sig(row, 0);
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
