// The review position, the screen geometry captured with it, and the moves that a
// window of the window table bounds.
#include "screen/review.h"

#include "platform/resident.h"
#include "screen/video.h"
#include "speech/speak.h"
#include "speech/synth.h"
#include "speech/tones.h"

ScreenWindow review_window(int n) {
    return vr().settings.windows[(n >= 0 && n < WINDOW_COUNT) ? n : 0];
}

ScreenWindow review_current_window() {
    return review_window(reader_settings().current_window);
}

// Takes the review position and the screen's shape from the screen cursor, when a
// sequence of reading commands begins.
void review_sync() {
    ScreenState& s = vr().screen;
    video_get_cursor(&s.review.row, &s.review.column);
    s.sync = s.review;
    uint8_t mode, cols;
    video_get_mode(&mode, &cols);
    s.geometry.mode = mode;
    s.geometry.last_col = int16_t(cols - 1);
    s.geometry.last_row = int16_t(screen_rows() - 1);
    reader_settings().current_window = 0;
    ScreenWindow& w0 = vr().settings.windows[0];
    w0.right = int8_t(s.geometry.last_col);
    w0.bottom = int8_t(s.geometry.last_row);
}

// Ends a command: the screen cursor goes onto the review position (clamped to the
// screen there), with the tone of the kind of move.
void review_show(ReviewTone kind) {
    const ScreenPos& p = review_pos();
    video_set_cursor(p.row, p.column);
    switch (kind) {
    case SHOW_COLUMN_TONE: column_tone(); break;
    case SHOW_ROW_TONE: row_tone(); break;
    case SHOW_CHAR_TONE: char_tone(video_cell_char()); break;
    case SHOW_SILENT: break;
    }
}

void review_down() {
    ScreenPos& p = review_pos();
    if (review_current_window().bottom > p.row)
        ++p.row;
    else
        beep_error();
}

void review_up() {
    ScreenPos& p = review_pos();
    if (review_current_window().top < p.row)
        --p.row;
    else
        beep_error();
}

void review_left() {
    ScreenPos& p = review_pos();
    if (review_current_window().left < p.column)
        --p.column;
    else
        beep_error();
}

void review_right() {
    ScreenPos& p = review_pos();
    if (review_current_window().right > p.column)
        ++p.column;
    else
        beep_error();
}

void review_bottom() {
    review_pos().row = review_current_window().bottom;
}
void review_top() {
    review_pos().row = review_current_window().top;
}
void review_line_end() {
    review_pos().column = review_current_window().right;
}
void review_line_start() {
    review_pos().column = review_current_window().left;
}
void review_to_cursor() {
    review_pos() = vr().screen.sync;
}

bool is_word_char(uint16_t c) {
    return c >= 0x21 && c <= 0x7E;
}

// The character at (row, col), read through the BIOS with the cursor placed there.
// A position off the screen (a window from a settings file may reach past it) holds
// no character and is read as a separator, so no scan reads clamped edge cells.
static bool word_at(int16_t row, int16_t col, uint8_t* ch) {
    const ScreenGeometry& g = vr().screen.geometry;
    *ch = ' ';
    if (row < 0 || row > g.last_row || col < 0 || col > g.last_col) return false;
    video_set_cursor(row, col);
    *ch = video_cell_char();
    return is_word_char(*ch);
}

void review_prev_word() {
    ScreenWindow w = review_current_window();
    ScreenPos& p = review_pos();
    uint8_t ch;
    // At the left edge, or left of it in a window whose bounds are reversed.
    if (p.column <= w.left) return;
    --p.column;
    bool word = word_at(p.row, p.column, &ch);
    while (!word && p.column > w.left) word = word_at(p.row, --p.column, &ch);
    if (p.column == w.left) return;
    while (word && p.column > w.left) word = word_at(p.row, --p.column, &ch);
    if (word) return; // the word begins at the left edge
    ++p.column;
    video_set_cursor(p.row, p.column);
}

// The scan to the right stops at the window's right column or the screen's last
// column, whichever comes first, and a position at or beyond that edge (or below the
// bottom row) counts as standing on it, so no scan runs on across a row.
void review_next_word(bool speak) {
    ScreenWindow w = review_current_window();
    ScreenPos& p = review_pos();
    int16_t right = w.right;
    if (right > vr().screen.geometry.last_col) right = vr().screen.geometry.last_col;
    if (p.column >= right) {
        if (p.row >= w.bottom) {
            beep_error();
            return;
        }
        ++p.row;
        p.column = w.left;
        return;
    }
    uint8_t ch;
    bool word = word_at(p.row, p.column, &ch);
    while (word) {
        if (speak) speak_char(ch, false);
        if (p.column >= right) break;
        word = word_at(p.row, ++p.column, &ch);
    }
    while (!word && p.column < right) word = word_at(p.row, ++p.column, &ch);
    phrase_end();
}
