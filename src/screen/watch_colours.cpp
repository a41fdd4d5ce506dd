// Highlight tracking for the screen watch. A highlighted run is a stretch of cells in
// one row whose background is unlike the screen's most common one (where a changed row
// has none, a foreground unlike the most common one). Of several, the run taken is the
// one set apart from the rows above and below it (another colour in the cells just
// above and below its middle), then the one in the rarest colour, then the longest; a
// run of blanks only is none. Nothing of the screen is kept but two signatures a row.
#include "screen/watch_colours.h"

#include "platform/bios.h"
#include "platform/resident.h"
#include "speech/speak.h"
#include "speech/synth.h"

namespace {

enum : uint8_t {
    // A key's colour change is looked for at each tick for at most a second: a
    // colour change later than that, or with no key before it, is not spoken.
    KEY_TICKS = 18,
    BLANK = 32,
    COLOURS = 16,
    NO_CLASS = 0,
};

struct Run {
    uint8_t row, left, right; // the run's text, its blanks trimmed
};

WatchColours& wc() {
    return vr().screen.colours;
}

const WatchShape& shape() {
    return vr().screen.watch.shape;
}

// One byte of the watched screen: the character (0) or the colours (1) of a cell.
[[gnu::noinline]] uint8_t screen_byte(uint8_t row, uint8_t col, uint8_t which) {
    const TextScreen& t = shape().screen;
    return seam_far_byte(t.seg, uint16_t((row * t.cols + col) * 2 + which));
}

enum : uint8_t { CHAR_BYTE = 0, ATTR_BYTE = 1 };

uint16_t fold(uint32_t h) {
    return uint16_t(h ^ (h >> 16));
}

[[gnu::noinline]] uint16_t row_hash(uint8_t row, uint8_t which) {
    return fold(watch_cells_hash(row, which));
}

bool row_marked(uint8_t r) {
    return wc().rows[r >> 3] & (1 << (r & 7));
}

// How the cells are told apart while a run is looked for: the cells of each background,
// then of each foreground; the class looked at (background or foreground) that is the
// most common one.
struct Classes {
    uint16_t count[2 * COLOURS];
    uint8_t by_foreground, normal;
};

// A cell's class: 0 when it is not highlighted, else its background (or foreground)
// plus one.
uint8_t class_at(const Classes& k, uint8_t row, uint8_t col) {
    uint8_t a = screen_byte(row, col, ATTR_BYTE);
    uint8_t v = k.by_foreground ? uint8_t(COLOURS + (a & 15)) : uint8_t(a >> 4);
    return v == k.normal ? uint8_t(NO_CLASS) : uint8_t(v + 1);
}

// The highlighted run on the marked rows, by the rule above; only runs set apart from
// the rows around them, and by background alone, when set_apart_only.
[[gnu::noinline]] Run find_run(bool set_apart_only) {
    const WatchShape& s = shape();
    Classes k{};
    for (uint8_t r = s.top; r <= s.bottom; ++r)
        for (uint8_t c = s.left; c <= s.right; ++c) {
            uint8_t a = screen_byte(r, c, ATTR_BYTE);
            ++k.count[a >> 4];
            ++k.count[COLOURS + (a & 15)];
        }
    Run best = {COLOURS_NO_ROW, 0, 0};
    uint32_t best_score = 0;
    for (; k.by_foreground < (set_apart_only ? 1 : 2) && best.row == COLOURS_NO_ROW;
         ++k.by_foreground) {
        uint8_t from = k.by_foreground ? uint8_t(COLOURS) : uint8_t(0);
        k.normal = from;
        for (uint8_t i = from; i < from + COLOURS; ++i)
            if (k.count[i] > k.count[k.normal]) k.normal = i;
        for (uint8_t r = s.top; r <= s.bottom; ++r) {
            if (!row_marked(r)) continue;
            for (uint8_t c = s.left; c <= s.right;) {
                uint8_t cls = class_at(k, r, c);
                uint8_t start = c, first = 0xFF, last = 0;
                for (; c <= s.right && class_at(k, r, c) == cls; ++c)
                    if (screen_byte(r, c, CHAR_BYTE) > BLANK) {
                        if (first == 0xFF) first = c;
                        last = c;
                    }
                if (cls == NO_CLASS || first == 0xFF) continue;
                uint8_t mid = uint8_t((start + c - 1) / 2);
                bool apart = r > s.top && r < s.bottom && class_at(k, uint8_t(r - 1), mid) != cls &&
                             class_at(k, uint8_t(r + 1), mid) != cls;
                if (set_apart_only && !apart) continue;
                // Set apart first, then the rarer colour, then the longer run.
                uint32_t score = uint32_t(apart) << 24 | uint32_t(0xFFFF - k.count[cls - 1]) << 8 |
                                 uint8_t(c - start);
                if (best.row == COLOURS_NO_ROW || score > best_score) {
                    best = {r, first, last};
                    best_score = score;
                }
            }
        }
    }
    return best;
}

// The run's text as one phrase, whole or, when the transmit buffer has no room for it,
// not at all.
void speak_run(const Run& run) {
    WatchState& w = vr().screen.watch;
    synth_optional_begin();
    phrase_end();
    for (uint8_t c = run.left; c <= run.right; ++c)
        speak_char(screen_byte(run.row, c, CHAR_BYTE), false);
    phrase_end();
    if (synth_optional_end()) w.spoke = 1;
    w.quiet = 0;
}

// Takes the run found as the screen's highlighted run; true when it is another one
// than before.
bool take_run(const Run& run) {
    WatchColours& h = wc();
    bool same = run.row == h.row && run.left == h.left && run.right == h.right;
    h.row = run.row;
    h.left = run.left;
    h.right = run.right;
    return !same;
}

} // namespace

void colours_mark(uint8_t row) {
    WatchColours& h = wc();
    h.rows[row >> 3] = uint8_t(h.rows[row >> 3] | 1 << (row & 7));
}

void colours_key_given() {
    WatchColours& h = wc();
    const WatchShape& s = shape();
    for (uint8_t r = s.top; r <= s.bottom; ++r) {
        h.attrs[r] = row_hash(r, ATTR_BYTE);
        h.chars[r] = row_hash(r, CHAR_BYTE);
    }
    h.key = 1;
    h.key_tick = seam_far_byte(BDA_SEG, BDA_TICKS);
    h.said = 0;
}

void colours_check(bool settled) {
    WatchColours& h = wc();
    if (!h.key) return;
    if (uint8_t(seam_far_byte(BDA_SEG, BDA_TICKS) - h.key_tick) >= KEY_TICKS) {
        h.key = 0;
        return;
    }
    const WatchShape& s = shape();
    __builtin_memset(h.rows, 0, sizeof h.rows);
    bool any = false;
    for (uint8_t r = s.top; r <= s.bottom; ++r) {
        // The characters are hashed only for a row whose colours changed.
        if (row_hash(r, ATTR_BYTE) != h.attrs[r] && row_hash(r, CHAR_BYTE) == h.chars[r]) {
            colours_mark(r);
            any = true;
        }
    }
    Run run = {COLOURS_NO_ROW, 0, 0};
    if (any) run = find_run(false);
    __builtin_memset(h.rows, 0, sizeof h.rows); // marks for the next report
    if (run.row == COLOURS_NO_ROW) {
        // The program may still be drawing; once it waits for a key, it is done.
        if (settled) h.key = 0;
        return;
    }
    h.key = 0;
    // The automatic read after a cursor key may have said the run already.
    if (take_run(run) && h.said != COLOURS_SAID_ALL && h.said != run.row + 1) speak_run(run);
}

void colours_after_report() {
    WatchColours& h = wc();
    uint8_t spoken[sizeof h.rows], any = 0;
    for (uint8_t i = 0; i < sizeof h.rows; ++i) {
        spoken[i] = h.rows[i];
        any = uint8_t(any | spoken[i]);
    }
    if (!any) return;
    __builtin_memset(h.rows, 0xFF, sizeof h.rows);
    Run run = find_run(true);
    __builtin_memset(h.rows, 0, sizeof h.rows);
    if (run.row == COLOURS_NO_ROW) return;
    take_run(run);
    if (spoken[run.row >> 3] & (1 << (run.row & 7))) speak_run(run);
}

void colours_reset() {
    WatchColours& h = wc();
    h.key = 0;
    h.row = COLOURS_NO_ROW;
}
