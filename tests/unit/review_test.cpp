// The review position, window 0 and the moves within a window, as the simulated PC
// sees them: the screen cursor, the synthesizer bytes and the tones.
#include "screen/review.h"

#include "screen/video.h"
#include "screen_fixture.h"

#include <functional>

namespace {

// A screen with the cursor somewhere, synchronised, events cleared.
void synced(const sim::VideoSetup& s) {
    boot_screen(s);
    vr().settings.rs.punctuation = 0;
    // This resets the current window to 0 and the right and bottom of window 0, so the tests
    // choose their windows after synced().
    review_sync();
    sim::clear_events();
}

TEST(Review, SyncTakesTheCursorGeometryAndWindowZero) {
    struct Case {
        uint8_t mode;
        int rows;
        int8_t right, bottom;
    } cases[] = {{3, 25, 79, 24}, {1, 50, 39, 49}, {7, 43, 79, 42}, {4, 25, 39, 24}};
    for (const Case& c : cases) {
        sim::VideoSetup s = screen_of({}, c.mode, c.rows);
        s.cursor_row = 7;
        s.cursor_col = 11;
        boot_screen(s);
        vr().settings.rs.current_window = 5;
        // The right and bottom of 9 are stale on purpose: in mode 3 with 25 rows they must become
        // 79 and 24, while left 3 and top 2 survive. Window 5, current until now, must give way to
        // window 0.
        vr().settings.windows[0] = {3, 9, 2, 9}; // left and top are kept
        review_sync();
        EXPECT_EQ(rp().row, 7);
        EXPECT_EQ(rp().column, 11);
        EXPECT_EQ(vr().screen.sync.row, 7);
        EXPECT_EQ(vr().screen.sync.column, 11);
        EXPECT_EQ(vr().screen.geometry.mode, c.mode);
        EXPECT_EQ(vr().screen.geometry.last_col, c.right);
        EXPECT_EQ(vr().screen.geometry.last_row, c.bottom);
        EXPECT_EQ(vr().settings.rs.current_window, 0);
        const ScreenWindow& w = vr().settings.windows[0];
        EXPECT_EQ(w.left, 3);
        EXPECT_EQ(w.right, c.right);
        EXPECT_EQ(w.top, 2);
        EXPECT_EQ(w.bottom, c.bottom);
    }
}

TEST(Review, StepsStopAtTheWindowEdgesWithTheErrorBeep) {
    struct Case {
        const char* what;
        void (*op)();
        int8_t window; // 0 the screen, 3 the window {10, 20, 5, 8}
        int16_t row, col, want_row, want_col;
        bool beep;
    } cases[] = {
        {"down at the bottom", review_down, 0, 24, 5, 24, 5, true},
        {"down", review_down, 0, 23, 5, 24, 5, false},
        {"up at the top", review_up, 0, 0, 5, 0, 5, true},
        {"up", review_up, 0, 1, 5, 0, 5, false},
        {"left at column 0", review_left, 0, 3, 0, 3, 0, true},
        {"left", review_left, 0, 3, 1, 3, 0, false},
        {"right at column 79", review_right, 0, 3, 79, 3, 79, true},
        {"right", review_right, 0, 3, 78, 3, 79, false},
        {"down at a window's bottom", review_down, 3, 8, 12, 8, 12, true},
        {"up at a window's top", review_up, 3, 5, 12, 5, 12, true},
        {"left at a window's left", review_left, 3, 6, 10, 6, 10, true},
        {"right at a window's right", review_right, 3, 6, 20, 6, 20, true},
        {"top", review_top, 3, 7, 12, 5, 12, false},
        {"bottom", review_bottom, 3, 6, 12, 8, 12, false},
        {"line start", review_line_start, 3, 6, 15, 6, 10, false},
        {"line end", review_line_end, 3, 6, 15, 6, 20, false},
        {"to the cursor", review_to_cursor, 0, 20, 70, 4, 9, false},
        // Window numbers outside 0..9 stand for window 0, the screen.
        {"window 10", review_down, 10, 24, 0, 24, 0, true},
        {"window -1", review_right, -1, 0, 78, 0, 79, false},
    };
    for (const Case& c : cases) {
        sim::VideoSetup s;
        // The cursor is at 4, 9, away from the start and end cells of the other moves, so the case
        // that goes to the cursor cannot pass by standing still.
        s.cursor_row = 4;
        s.cursor_col = 9;
        synced(s);
        vr().settings.windows[3] = {10, 20, 5, 8};
        vr().settings.rs.current_window = c.window;
        put(c.row, c.col);
        c.op();
        EXPECT_EQ(rp().row, c.want_row) << c.what;
        EXPECT_EQ(rp().column, c.want_col) << c.what;
        // A refused move gives exactly one error beep and keeps the position; a move that succeeds
        // makes no tone at all.
        EXPECT_EQ(tones_heard(), c.beep ? "50 5" : "") << c.what;
        EXPECT_EQ(cursor_row(), 4) << c.what << ": the moves leave the screen cursor";
        EXPECT_EQ(cursor_col(), 9) << c.what;
    }
}

TEST(Review, ShowPlacesTheCursorWithTheToneOfItsKind) {
    struct Case {
        ReviewTone kind;
        int16_t row, col;
        int want_row, want_col;
        const char* tones;
    } cases[] = {
        {SHOW_SILENT, 3, 12, 3, 12, ""},
        {SHOW_COLUMN_TONE, 3, 12, 3, 12, "325 3"},
        {SHOW_ROW_TONE, 3, 12, 3, 12, "1000 2, 1080 2"},
        {SHOW_CHAR_TONE, 3, 12, 3, 12, "800 2"},
        {ReviewTone(7), 3, 12, 3, 12, ""},
        {SHOW_SILENT, 30, 90, 24, 79, ""},
        {SHOW_CHAR_TONE, -4, -4, 0, 0, "600 2"},
    };
    for (const Case& c : cases) {
        // An X stands at 3, 12 and an a at 0, 0. The character tones differ, 800 and 600, so the
        // case at -4, -4 shows that the tone belongs to the clamped cell. A kind outside the known
        // ones still places the cursor, without a tone.
        sim::VideoSetup s = screen_of({"a", "", "", "            X"});
        // Row 5 is not the expected row of any case, so a cursor that was not moved fails the
        // check.
        s.cursor_row = 5;
        synced(s);
        put(c.row, c.col);
        review_show(c.kind);
        EXPECT_EQ(cursor_row(), c.want_row) << c.kind;
        EXPECT_EQ(cursor_col(), c.want_col) << c.kind;
        EXPECT_EQ(tones_heard(), c.tones) << c.kind;
        EXPECT_EQ(rp().row, c.row) << "the review position itself is not clamped";
        EXPECT_EQ(rp().column, c.col);
    }
}

TEST(Review, WordCharactersArePrintableNonBlanks) {
    // The range is 21h to 7Eh, so the space (20h), 7Fh and all bytes from 80h up separate words.
    for (int c = 0; c < 256; ++c) EXPECT_EQ(is_word_char(uint16_t(c)), c >= 0x21 && c <= 0x7E) << c;
}

struct WordCase {
    const char* row;
    int16_t from, want;
};

// The text goes on row 1, so a move that strayed to the row above would show in the row check. No
// case may speak or beep, even when there is no word further left.
void prev_words(const WordCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const WordCase& c = cases[i];
        synced(screen_of({"", c.row}));
        put(1, c.from);
        review_prev_word();
        EXPECT_EQ(rp().column, c.want) << "'" << c.row << "' from " << c.from;
        EXPECT_EQ(rp().row, 1);
        EXPECT_EQ(tones_heard(), "");
        EXPECT_EQ(heard(), "");
    }
}

TEST(Review, PrevWordGoesToTheStartOfTheNearestWordLeftOfThePosition) {
    // From the first letter of a word the move goes on to the word before: in ab cd, column 4
    // leads to 3, but 3 leads to 0. With no word to the left it ends at column 0, blank or not.
    // The box-drawing literals are split because a hex escape would take the letters a to f as
    // further digits.
    const WordCase cases[] = {
        {"ab cd", 4, 3},
        {"ab cd", 3, 0},
        {"ab cd", 2, 0},
        {"ab cd", 1, 0},
        {"ab cd", 0, 0},
        {"   cd", 3, 0},
        {"x  e.g. 3.14", 11, 8},
        {"x  e.g. 3.14", 8, 3},
        // Box-drawing characters separate words like spaces.
        {"\xBA"
         "ab\xB3"
         "cd\xBA",
         5, 4},
        {"\xBA"
         "ab\xB3"
         "cd\xBA",
         4, 1},
        {"\xBA"
         "ab\xB3"
         "cd\xBA",
         1, 0},
    };
    prev_words(cases, sizeof cases / sizeof cases[0]);
}

TEST(Review, NextWordGoesToTheStartOfTheNextWordSpeakingThePassedCharacters) {
    // Only the characters from the position to the end of its word are spoken: from column 1 of ab
    // cd that is b, and from the space at column 2 just the end of phrase. The spaces passed on
    // the way are silent. Without a further word the position goes to column 79, not to the next
    // row.
    struct Case {
        const char* row;
        int16_t from, want;
        const char* spoken;
    } cases[] = {
        {"ab  cd", 0, 4, "ab\\r"},
        {"ab  cd", 1, 4, "b\\r"},
        {"ab  cd", 2, 4, "\\r"},
        {"e.g. 3.14 x", 0, 5, "e.g.\\r"},
        {"e.g. 3.14 x", 5, 10, "3.14\\r"},
        {"\xC9"
         "ab\xCD"
         "cd\xBB",
         1, 4, "ab\\r"},
        {"\xC9"
         "ab\xCD"
         "cd\xBB",
         4, 79, "cd\\r"}, // no further word: the right edge
        {"word", 0, 79, "word\\r"},
    };
    for (const Case& c : cases) {
        for (bool speak : {false, true}) {
            synced(screen_of({"", c.row}));
            put(1, c.from);
            review_next_word(speak);
            EXPECT_EQ(rp().column, c.want) << c.row << " from " << c.from;
            EXPECT_EQ(rp().row, 1);
            // A silent move still sends the end of phrase when it stays on the row.
            EXPECT_EQ(heard(), speak ? c.spoken : "\\r") << c.row << " from " << c.from;
        }
    }
}

TEST(Review, NextWordWrapsAtTheRightEdgeAndRefusesAtTheCorner) {
    synced(screen_of({"", std::string(79, ' ') + "z", ""}));
    vr().settings.rs.current_window = 2;
    // The window's left bound is 5, so the wrap must land in column 5, not 0. Its bottom is row 1,
    // so the corner lies above the screen's last row.
    vr().settings.windows[2] = {5, 79, 0, 1};
    put(0, 79);
    video_set_cursor(0, 40);
    review_next_word(true);
    EXPECT_EQ(rp().row, 1);
    EXPECT_EQ(rp().column, 5);
    EXPECT_EQ(heard(), "") << "nothing spoken, no end of phrase";
    EXPECT_EQ(cursor_col(), 40) << "the screen cursor stays";
    put(1, 79);
    review_next_word(true);
    // Events are not cleared between the two moves, so the single beep also shows that the wrap
    // made no tone.
    EXPECT_EQ(tones_heard(), "50 5");
    EXPECT_EQ(rp().row, 1);
    EXPECT_EQ(rp().column, 79);
    EXPECT_EQ(heard(), "");
}

TEST(Review, NextWordScanStopsAtTheScreensLastColumn) {
    // A window reaching past the screen, a row of letters to its end: the scan stops
    // at column 79 instead of reading the clamped edge cell again and again.
    synced(screen_of({std::string(80, 'x'), "y"}));
    vr().settings.rs.current_window = 1;
    vr().settings.windows[1] = {0, 127, 0, 24};
    put(0, 0);
    review_next_word(true);
    EXPECT_EQ(heard(), std::string(80, 'x') + "\\r");
    EXPECT_EQ(rp().column, 79);
    review_next_word(false); // from the screen's edge the move wraps
    EXPECT_EQ(rp().row, 1);
    EXPECT_EQ(rp().column, 0);
    // A position right of the window counts as standing on its edge.
    vr().settings.windows[1] = {0, 20, 0, 24};
    // Column 50 is past the right bound of 20, so the move wraps at once to row 4, column 0, and
    // speaks nothing from row 3.
    put(3, 50);
    sim::clear_events();
    review_next_word(true);
    EXPECT_EQ(rp().row, 4);
    EXPECT_EQ(rp().column, 0);
    EXPECT_EQ(heard(), "");
}

TEST(Review, ReversedWindowsMoveOnlyWithinTheirBounds) {
    synced(screen_of({"abc def ghi jkl"}));
    vr().settings.rs.current_window = 4;
    // Left is 12, right 3, top 9, bottom 2. Column 8 is therefore outside both side bounds at
    // once, and the two word moves each test a different one. In an ordinary window the backward
    // move would go to column 4, the start of def.
    vr().settings.windows[4] = {12, 3, 9, 2}; // right < left, bottom < top
    put(0, 8);
    review_prev_word(); // left of the left edge: no move
    EXPECT_EQ(rp().column, 8);
    review_next_word(true); // right of the right edge: wraps
    EXPECT_EQ(rp().row, 1);
    EXPECT_EQ(rp().column, 12);
    // Row 2 equals the bottom bound, so there is no row to wrap to, although the top bound of 9
    // lies further down.
    put(2, 8);
    review_next_word(true); // at the bottom: refuses
    EXPECT_EQ(tones_heard(), "50 5");
    EXPECT_EQ(heard(), "");
}

} // namespace
