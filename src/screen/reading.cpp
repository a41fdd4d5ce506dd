// Reading screen cells aloud: words, lines, highlighted text, one cell's code and
// attributes, the review position's numbers and the colour names.
#include "screen/reading.h"

#include "platform/bios.h"
#include "platform/resident.h"
#include "screen/review.h"
#include "screen/video.h"
#include "speech/speak.h"
#include "speech/synth.h"

static constexpr char COLOUR_NAMES[] = "black\0blue\0green\0cyan\0red\0magenta\0yellow\0white";
static_assert(word_count(COLOUR_NAMES) == 8, "a name for each of the eight colours");

enum : uint8_t { NORMAL_ATTR = 0x07, BLINK_BIT = 0x80, BRIGHT_BIT = 0x08 };

static void place(int16_t col) {
    video_set_cursor(review_pos().row, col);
}

// The cells [first, last] of a screen row as video memory holds them, in pieces of
// at most the row buffer's 80 cells, each piece one far copy. Cells left or right of
// the screen and rows above or below it are not copied: whatever a window from a
// settings file says, no copy leaves the screen row or the buffer.
struct RowPiece {
    int16_t first, last; // clamped to the screen row
    int16_t next;        // first cell of the next piece
};

static bool row_piece_start(int16_t row, int16_t first, int16_t last, RowPiece* p) {
    const ScreenGeometry& g = vr().screen.geometry;
    if (row < 0 || row > g.last_row) return false;
    if (first < 0) first = 0;
    if (last > g.last_col) last = g.last_col;
    p->first = first;
    p->last = last;
    p->next = first;
    return first <= last;
}

// Copies the next piece into the row buffer; the number of cells, or 0 when done.
static int row_piece_copy(FarPtr screen, int16_t row, RowPiece* p) {
    if (p->next > p->last) return 0;
    int n = p->last - p->next + 1;
    if (n > ROW_BUFFER_CELLS) n = ROW_BUFFER_CELLS;
    int stride = vr().screen.geometry.last_col + 1;
    FarPtr src{uint16_t(screen.off + (row * stride + p->next) * 2), screen.seg};
    far_copy(far_address(vr().screen.row_buffer), src, uint16_t(n * 2));
    p->next = int16_t(p->next + n);
    return n;
}

// The word around the review position, or "space" on a blank.
void read_word() {
    ScreenPos& p = review_pos();
    // The cursor is put on the review position first: after a word move that wrapped
    // to the next row it still stands on the old row.
    place(p.column);
    if (video_cell_char() == ' ') {
        say("space");
        return;
    }
    ScreenPos saved = p;
    if (p.column != 0) {
        place(int16_t(p.column - 1));
        uint8_t left = video_cell_char();
        place(p.column);
        if (left != ' ') review_prev_word();
    }
    review_next_word(true);
    p = saved;
    review_show(SHOW_SILENT);
}

void read_word_in_place() {
    ScreenPos kept = review_pos();
    read_word();
    review_pos() = kept;
    review_show(SHOW_COLUMN_TONE);
}

void read_cursor_char(bool spell) {
    uint8_t ch = video_cell_char();
    const char* word = spell ? phonetic_word(ch) : nullptr;
    if (word)
        say(word);
    else
        speak_cell(ch, true);
}

void read_row_to_review_column() {
    const ScreenPos& p = review_pos();
    for (int16_t c = 0; c < p.column; ++c) {
        video_set_cursor(p.row, c);
        speak_char(video_cell_char(), false);
    }
}

void read_char_before_cursor() {
    review_sync();
    ScreenPos& p = review_pos();
    if (p.column == 0) return;
    --p.column;
    place(p.column);
    speak_char(video_cell_char(), true);
    ++p.column;
    place(p.column);
}

static void announce_attr(uint8_t a) {
    if (a & BLINK_BIT) say("Flashing ");
    if (a & BRIGHT_BIT) say("Bright ");
    say_colour(a & 0x07);
    say(" on ");
    say_colour((a >> 4) & 0x07);
}

// From the review column to the window's right column, straight from video memory;
// modes without addressable text are read cell by cell through the BIOS.
void read_line() {
    ScreenState& s = vr().screen;
    ScreenPos& p = s.review;
    s.announced_attr = NORMAL_ATTR;
    FarPtr screen;
    if (!video_cell_address(0, 0, &screen)) {
        // Columns left of the screen hold nothing to read.
        for (int16_t c = p.column < 0 ? 0 : p.column; c <= s.geometry.last_col; ++c) {
            place(c);
            speak_char(video_cell_char(), false);
        }
        return;
    }
    bool announce = reader_settings().attributes & 1;
    RowPiece piece;
    if (row_piece_start(p.row, p.column, review_current_window().right, &piece)) {
        while (int n = row_piece_copy(screen, p.row, &piece)) {
            for (int i = 0; i < n; ++i) {
                uint8_t ch = s.row_buffer[2 * i], a = s.row_buffer[2 * i + 1];
                if (announce && a != s.announced_attr) {
                    announce_attr(a);
                    s.announced_attr = a;
                }
                speak_char(ch, false);
            }
        }
    }
    phrase_end();
}

void read_line_advance() {
    phrase_end();
    read_line();
    ScreenWindow w = review_current_window();
    ScreenPos& p = review_pos();
    // Below the bottom row (a window from a settings file) the position stays too.
    if (p.row < w.bottom) {
        ++p.row;
        p.column = w.left;
    }
    review_show(SHOW_ROW_TONE);
}

void read_screen_line() {
    phrase_end();
    ScreenPos saved = review_pos();
    int8_t& window = reader_settings().current_window;
    int8_t saved_window = window;
    review_pos().column = 0;
    window = 0;
    read_line();
    review_pos() = saved;
    window = saved_window;
    review_show(SHOW_SILENT);
}

// 1 highlighted, 0 not, -1 for a type that names no highlight.
static int highlighted(int8_t type, uint8_t a) {
    if (type >= 0 && type <= 7) return (a & 0x07) == type;
    switch (type) {
    case HIGHLIGHT_BLINKING: return (a & 0x80) != 0;
    case HIGHLIGHT_INVERSE: return (a & 0x70) != 0;
    case HIGHLIGHT_UNDERLINED: return a == 0x01;
    default: return -1;
    }
}

// The highlighted runs of the highlight window, one space closing each run; a run
// goes on across a row boundary.
void read_highlighted() {
    FarPtr screen;
    if (!video_cell_address(0, 0, &screen)) return;
    const ReaderSettings& rs = reader_settings();
    ScreenWindow h = review_window(rs.highlight_window);
    ScreenState& s = vr().screen;
    bool previous = false;
    for (int16_t row = h.top; row <= h.bottom; ++row) {
        RowPiece piece;
        if (!row_piece_start(row, h.left, h.right, &piece)) continue;
        while (int n = row_piece_copy(screen, row, &piece)) {
            for (int i = 0; i < n; ++i) {
                int hl = highlighted(rs.highlight_type, s.row_buffer[2 * i + 1]);
                if (hl < 0) return;
                if (hl)
                    speak_char(s.row_buffer[2 * i], false);
                else if (previous)
                    speak_char(' ', false);
                previous = hl;
            }
        }
    }
    phrase_end();
}

void describe_cell() {
    uint8_t ch, fg, bg;
    video_read_cell(&ch, &fg, &bg);
    phrase_end();
    say("ask e");
    say_number(ch);
    if (vr().screen.geometry.mode == VIDEO_MODE_MONO_TEXT) {
        if (bg == 0 && fg == 1) say("underlined");
        if (bg & 0x08) say("blinking");
        if (bg == 7 && fg == 0) say("inverse");
        return;
    }
    say("background");
    say_colour(bg & 0x07);
    say("foreground");
    if (fg & 0x08) say("bright");
    say_colour(fg & 0x07);
    if (bg & 0x08) say("blinking");
}

void say_row_column() {
    phrase_end();
    say("Row ");
    say_number(review_pos().row);
    say(" Column ");
    say_number(review_pos().column);
}

void say_review_column() {
    phrase_end();
    say_number(review_pos().column);
}

void say_review_row() {
    phrase_end();
    say_number(review_pos().row);
}

void say_colour(int n) {
    if (n >= 0 && n <= 7) say(word_at(COLOUR_NAMES, n));
}
