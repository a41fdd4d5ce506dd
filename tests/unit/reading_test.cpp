// Reading screen cells aloud, as the synthesizer receives it.
#include "screen/reading.h"

#include "platform/bios.h"
#include "screen/review.h"
#include "screen/video.h"
#include "screen_fixture.h"
#include "speech/tones.h"

#include <csetjmp>
#include <random>

namespace {

// One phrase of `say`, as the log shows it.
std::string S(const std::string& text) {
    // The log spells a carriage return as a backslash and an r, so the literals double the
    // backslash. S("blue") is a phrase with a return on both sides; an expected text with only a
    // trailing "\\r" has no opening return.
    return "\\r" + text + "\\r";
}
// Fetches the hardware cursor, which is separate from the review position in rp(). Tests compare
// the two because many readers must move neither.
void cursor(int* row, int* col) {
    sim::video_cursor(row, col);
}

// A screen, synchronised, with punctuation names off so that text reads as itself.
void synced(const sim::VideoSetup& s) {
    // The boot comes first because the setting and the sync act on the booted program. The events
    // are cleared last, so heard() and tones_heard() hold only what the call under test produces.
    boot_screen(s);
    vr().settings.rs.punctuation = 0;
    review_sync();
    sim::clear_events();
}

// Puts the text and its attribute bytes on the given row and leaves the rows above it empty. Each
// attribute belongs to the cell in the same column.
sim::VideoSetup attr_row(const std::string& text, std::vector<uint8_t> attrs, int row = 0) {
    sim::VideoSetup s;
    s.lines.resize(size_t(row) + 1);
    s.attrs.resize(size_t(row) + 1);
    s.lines[size_t(row)] = text;
    s.attrs[size_t(row)] = std::move(attrs);
    return s;
}

TEST(Reading, LineFromTheReviewColumnToTheWindowsRightColumn) {
    // 70 dashes and 10 digits fill the 80 columns, so reading from column 70 must give exactly the
    // digits. One dash in the result would mean that the reader started too early.
    synced(screen_of({std::string(70, '-') + "0123456789"}));
    put(0, 70);
    read_line();
    EXPECT_EQ(heard(), "0123456789\\r");
    int row, col;
    cursor(&row, &col);
    EXPECT_EQ(row * 100 + col, 0) << "the direct path leaves the cursor";
    EXPECT_EQ(rp().column, 70);

    // Right of the window's right column: only the end of phrase.
    vr().settings.rs.current_window = 1;
    // The bounds are left, right, top, bottom. The review column is still 70, beyond the right
    // bound of 60, so no cell qualifies.
    vr().settings.windows[1] = {0, 60, 0, 24};
    sim::clear_events();
    read_line();
    EXPECT_EQ(heard(), "\\r");
}

TEST(Reading, LineAnnouncesEachChangeOfAttribute) {
    // Trace for 07h, 1Fh, 1Fh, 8Eh: "a" is white on black, the assumed start, and goes
    // unannounced. 1Fh is background 1 (blue) and foreground 7 (white) with the bright bit, said
    // once for both "b" and "c". 8Eh has the blink bit, background 0 and bright 6 (yellow).
    // Flashing comes before Bright.
    const std::string colours = std::string("a") + S("Bright ") + S("white") + S(" on ") +
                                S("blue") + "bc" + S("Flashing ") + S("Bright ") + S("yellow") +
                                S(" on ") + S("black") + "d\\r";
    struct Case {
        uint8_t attributes;
        std::vector<uint8_t> attrs;
        std::string want;
    } cases[] = {
        {1, {0x07, 0x1F, 0x1F, 0x8E}, colours},
        {0xFF, {0x07, 0x1F, 0x1F, 0x8E}, colours},
        {0, {0x07, 0x1F, 0x1F, 0x8E}, "abcd\\r"},
        {2, {0x07, 0x1F, 0x1F, 0x8E}, "abcd\\r"}, // only bit 0 switches them on
        // The first cell is announced when it is not white on black.
        {1,
         {0x70, 0x70, 0x07, 0x07},
         S("black") + S(" on ") + S("white") + "ab" + S("white") + S(" on ") + S("black") +
             "cd\\r"},
    };
    for (const Case& c : cases) {
        synced(attr_row("abcd", c.attrs));
        vr().settings.rs.attributes = c.attributes;
        vr().settings.rs.current_window = 1;
        // The right bound is column 3, so the reading stops after "d" and the cells beyond it add
        // no announcement.
        vr().settings.windows[1] = {0, 3, 0, 24};
        put(0, 0);
        read_line();
        EXPECT_EQ(heard(), c.want) << int(c.attributes);
        // Each line reading starts again from white on black.
        sim::clear_events();
        read_line();
        EXPECT_EQ(heard(), c.want) << int(c.attributes);
    }
}

TEST(Reading, GraphicsModesReadCellByCellToTheLastColumnAndNoHighlights) {
    for (uint8_t mode : {uint8_t(4), uint8_t(6), uint8_t(0x13)}) {
        // BIOS mode 6 has 80 columns, modes 4 and 13h have 40. With last = 39 the row is 37 dashes
        // and "xyz" in columns 37 to 39.
        int last = mode == 6 ? 79 : 39;
        synced(screen_of({std::string(size_t(last - 2), '-') + "xyz"}, mode));
        vr().settings.rs.attributes = 1;
        vr().settings.rs.current_window = 1; // W.right does not bound this path
        vr().settings.windows[1] = {0, 5, 0, 24};
        put(0, int16_t(last - 2));
        read_line();
        EXPECT_EQ(heard(), "xyz") << "no announcements, no end of phrase, mode " << int(mode);
        sim::clear_events();
        // Silence here is complete: in text modes even a window without a highlight gives one
        // closing return.
        read_highlighted();
        EXPECT_EQ(heard(), "") << int(mode);
    }
}

TEST(Reading, LineAdvanceMovesToTheNextRowOfTheWindowButNotPastItsBottom) {
    sim::VideoSetup s = screen_of({"", "", "", "", "    four", "", "    six7"});
    synced(s);
    vr().settings.rs.current_window = 1;
    // Columns 2 to 7, rows 3 to 6. Both words fill columns 4 to 7, so they end at the window's
    // right bound.
    vr().settings.windows[1] = {2, 7, 3, 6};
    put(4, 4);
    read_line_advance();
    EXPECT_EQ(heard(), "\\rfour\\r");
    EXPECT_EQ(rp().row, 5);
    // The advance goes to the window's left column, 2, and not to column 0 or back to the starting
    // column 4.
    EXPECT_EQ(rp().column, 2);
    // Row tones follow 1200 - 40 * row: the second tone is 1000 for row 5, and below it is 960 for
    // row 6. The first tone, 1200, fits row 0.
    EXPECT_EQ(tones_heard(), "1200 2, 1000 2");
    sim::clear_events();
    put(6, 4);
    read_line_advance();
    EXPECT_EQ(heard(), "\\rsix7\\r");
    EXPECT_EQ(rp().row, 6);
    // On the bottom row there is no advance, so the column stays at 4 as well; only a move to a
    // new row resets it.
    EXPECT_EQ(rp().column, 4);
    EXPECT_EQ(tones_heard(), "1200 2, 960 2");
}

TEST(Reading, ScreenLineReadsTheWholeRowAndRestoresPositionAndWindow) {
    std::string row;
    while (row.size() < 80) row += "abcdefghij";
    synced(screen_of({"", "", row}));
    vr().settings.rs.current_window = 3;
    // Columns 10 to 20 would cut the text to 11 characters. The full 80 must be heard all the
    // same, with this window current again afterwards.
    vr().settings.windows[3] = {10, 20, 0, 24};
    put(2, 40);
    read_screen_line();
    EXPECT_EQ(heard(), "\\r" + row + "\\r");
    EXPECT_EQ(rp().row, 2);
    EXPECT_EQ(rp().column, 40);
    EXPECT_EQ(vr().settings.rs.current_window, 3);
    int r, c;
    cursor(&r, &c);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(c, 40);
    EXPECT_EQ(tones_heard(), "");
}

TEST(Reading, HighlightedRunsAreClosedBySpaces) {
    // A normal cell after a run closes it with one return, and the end of the reading adds
    // another. "ABCD\\rIJKL\\r\\r" has normal cells after the L; with the window ending at L only
    // the final return follows. Cells are taken row by row inside the window, so a run at the
    // right bound continues at the next row's left bound if that cell is highlighted too.
    struct Case {
        const char* what;
        ScreenWindow window;
        std::vector<std::string> rows;
        std::vector<std::vector<uint8_t>> attrs;
        // 0 to 7 select a foreground by the low three attribute bits, ignoring brightness: type 1
        // takes both 01h and 09h, type 7 takes 8Fh. 'B' takes 8Fh, 'I' takes 10h and 70h but not
        // 00h, 'U' takes 01h but not 09h. Any other type tried here gives no output at all, while
        // a valid type with an empty window still gives the closing return.
        int8_t type;
        std::string want;
    } cases[] = {
        {"two runs on the screen",
         {0, 79, 0, 24},
         {"ABCDefghIJKL"},
         {{0x70, 0x70, 0x70, 0x70, 7, 7, 7, 7, 0x70, 0x70, 0x70, 0x70}},
         0,
         "ABCD\\rIJKL\\r\\r"},
        {"a run that ends at the window's edge",
         {0, 11, 0, 0},
         {"ABCDefghIJKL"},
         {{0x70, 0x70, 0x70, 0x70, 7, 7, 7, 7, 0x70, 0x70, 0x70, 0x70}},
         0,
         "ABCD\\rIJKL\\r"},
        {"a run across a row boundary",
         {2, 5, 0, 1},
         {"  ..AB", "  CD.."},
         {{7, 7, 7, 7, 0x70, 0x70}, {7, 7, 0x70, 0x70, 7, 7}},
         0,
         "ABCD\\r\\r"},
        {"a run closed at the next row's first cell",
         {2, 5, 0, 1},
         {"  ..AB", "  ...."},
         {{7, 7, 7, 7, 0x70, 0x70}, {}},
         0,
         "AB\\r\\r"},
        {"foreground 1", {0, 5, 0, 0}, {"uvwxyz"}, {{1, 9, 0x8F, 0x10, 0x70, 0}}, 1, "uv\\r\\r"},
        {"foreground 0, black on black too",
         {0, 5, 0, 0},
         {"uvwxyz"},
         {{1, 9, 0x8F, 0x10, 0x70, 0}},
         0,
         "xyz\\r"},
        {"foreground 7", {0, 5, 0, 0}, {"uvwxyz"}, {{1, 9, 0x8F, 0x10, 0x70, 0}}, 7, "w\\r\\r"},
        {"blinking", {0, 5, 0, 0}, {"uvwxyz"}, {{1, 9, 0x8F, 0x10, 0x70, 0}}, 'B', "w\\r\\r"},
        {"inverse", {0, 5, 0, 0}, {"uvwxyz"}, {{1, 9, 0x8F, 0x10, 0x70, 0}}, 'I', "xy\\r\\r"},
        {"underlined", {0, 5, 0, 0}, {"uvwxyz"}, {{1, 9, 0x8F, 0x10, 0x70, 0}}, 'U', "u\\r\\r"},
        {"no such type", {0, 5, 0, 0}, {"uvwxyz"}, {{1, 9, 0x8F, 0x10, 0x70, 0}}, 'A', ""},
        {"a negative type", {0, 5, 0, 0}, {"uvwxyz"}, {{1, 9, 0x8F, 0x10, 0x70, 0}}, -1, ""},
        {"right left of left", {5, 0, 0, 0}, {"uvwxyz"}, {{1, 9, 0x8F, 0x10, 0x70, 0}}, 1, "\\r"},
        {"bottom above top", {0, 5, 3, 0}, {"uvwxyz"}, {{1, 9, 0x8F, 0x10, 0x70, 0}}, 1, "\\r"},
        {"reaching past the screen",
         {70, 127, 24, 100},
         {},
         {},
         0,
         "\\r"}, // row 24's cells are 07h: nothing highlighted
    };
    for (const Case& c : cases) {
        sim::VideoSetup s;
        s.lines = c.rows;
        s.attrs = c.attrs;
        synced(s);
        // Highlights have a window number of their own; the current window is left as the sync set
        // it.
        vr().settings.rs.highlight_window = 6;
        vr().settings.windows[6] = c.window;
        vr().settings.rs.highlight_type = c.type;
        read_highlighted();
        EXPECT_EQ(heard(), c.want) << c.what;
    }
}

TEST(Reading, HighlightWindowNumberOutsideTheTableMeansTheScreen) {
    synced(attr_row("  AB", {7, 7, 0x70, 0x70}, 3));
    vr().settings.windows[0] = {0, 79, 0, 24};
    // 10 is the first number past the ten windows. FFh and 80h would be negative if the byte were
    // taken as signed, so both ends of the range check are exercised.
    for (uint8_t n : {uint8_t(10), uint8_t(0xFF), uint8_t(0x80)}) {
        sim::clear_events();
        vr().settings.rs.highlight_window = n;
        read_highlighted();
        EXPECT_EQ(heard(), "AB\\r\\r") << int(n);
    }
}

TEST(Reading, DescribeCellInColourAndMonochrome) {
    // The character is unsigned so that codes above 127 are expected as 200 and 255, not as
    // negative numbers. In colour, 1Eh splits into background 1 (blue) and bright 6 (yellow), and
    // C1h into blink, background 4 (red) and foreground 1 (blue). Mode 7 names no colours, only
    // underlined, inverse or blinking, and for 07h nothing after the code.
    struct Case {
        uint8_t mode, ch, attr;
        std::string want;
    } cases[] = {
        {3, 'A', 0x1E,
         "\\r" + S("ask e") + S("65") + S("background") + S("blue") + S("foreground") +
             S("bright") + S("yellow")},
        {3, 200, 0xC1,
         "\\r" + S("ask e") + S("200") + S("background") + S("red") + S("foreground") + S("blue") +
             S("blinking")},
        {7, 'q', 0x01, "\\r" + S("ask e") + S("113") + S("underlined")},
        {7, 'q', 0x70, "\\r" + S("ask e") + S("113") + S("inverse")},
        {7, 'q', 0x87, "\\r" + S("ask e") + S("113") + S("blinking")},
        {7, 255, 0x07, "\\r" + S("ask e") + S("255")},
    };
    for (const Case& c : cases) {
        // Five filler cells put the tested character at row 2, column 5. The cursor is set on it
        // too, and the sync in synced() takes the review position from there, so no put() is
        // needed.
        sim::VideoSetup s = attr_row(std::string(5, ' ') + char(c.ch), {0, 0, 0, 0, 0, c.attr}, 2);
        s.mode = c.mode;
        s.cursor_row = 2;
        s.cursor_col = 5;
        synced(s);
        describe_cell();
        EXPECT_EQ(heard(), c.want) << int(c.attr);
    }
}

TEST(Reading, WordAtTheReviewPosition) {
    // A blank is named, but a separator is silent: alone it leaves just the closing return, and
    // after "ab" it still gives that word. A word in column 79 produces no speech; only on the
    // bottom row does the 50 Hz error beep sound as well.
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        int16_t row, col;
        std::string want;
        const char* tones;
    } cases[] = {
        {"column 0", {"ab cd"}, 0, 0, "ab\\r", ""},
        {"a space", {"ab cd"}, 0, 2, S("space"), ""},
        {"the second letter", {"ab cd"}, 0, 1, "ab\\r", ""},
        {"the last word", {"ab cd"}, 0, 4, "cd\\r", ""},
        {"a word in the right column", {"", std::string(79, ' ') + "z"}, 1, 79, "", ""},
        {"the same on the bottom row", {std::string(79, ' ') + "z"}, 24, 79, "", "50 5"},
        {"a separator after a space", {"a \xBA b"}, 0, 2, "\\r", ""},
        {"a separator inside a word", {"ab\xB3"}, 0, 2, "ab\\r", ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> rows = c.rows;
        // The bottom-row case lists its text once; the list is padded to 25 rows and the text
        // copied to row 24.
        if (c.row == 24) rows.resize(25), rows[24] = c.rows[0];
        synced(screen_of(rows));
        put(c.row, c.col);
        // put() sets only the review position. The cursor is placed there as well, so the checks
        // below show that read_word leaves both where they were.
        video_set_cursor(c.row, c.col);
        read_word();
        EXPECT_EQ(heard(), c.want) << c.what;
        EXPECT_EQ(tones_heard(), c.tones) << c.what;
        EXPECT_EQ(rp().row, c.row) << c.what;
        EXPECT_EQ(rp().column, c.col) << c.what;
        int r, col;
        cursor(&r, &col);
        // Row and column are packed into one number for a single comparison: row 24, column 79 is
        // 2479. Columns stay below 100, so two positions cannot collide.
        EXPECT_EQ(r * 100 + col, c.row * 100 + c.col) << c.what;
    }
}

TEST(Reading, WordAfterAWrappingWordMoveIsTheNewRowsWord) {
    // A silent word move from the right edge wraps without moving the cursor; the word
    // read then is the new row's, not one mixed with the old row's last cell.
    synced(screen_of({std::string(79, ' ') + "x", "hello"}));
    put(0, 79);
    video_set_cursor(0, 79);
    review_next_word(false);
    read_word();
    EXPECT_EQ(heard(), "hello\\r");
}

TEST(Reading, CharacterBeforeTheCursor) {
    sim::VideoSetup s = screen_of({"", "", "abcdefg"});
    s.cursor_row = 2;
    s.cursor_col = 5;
    // Plain boot without a sync: the reader must find its place from the hardware cursor by
    // itself. Column 5 is "f", so the cell before it is "e", and the review column ends up at 5.
    boot_screen(s);
    vr().settings.rs.punctuation = 0;
    read_char_before_cursor();
    EXPECT_EQ(heard(), "e\\r");
    int r, c;
    cursor(&r, &c);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(c, 5);
    EXPECT_EQ(rp().column, 5);

    // In column 0 there is no cell to the left, and the result is silence without even an end of
    // phrase; the reader must not step back to the previous row.
    s.cursor_col = 0;
    boot_screen(s);
    read_char_before_cursor();
    EXPECT_EQ(heard(), "");
}

TEST(Reading, PositionNumbersAndColourNames) {
    boot_screen();
    put(3, 12);
    say_row_column();
    EXPECT_EQ(heard(), "\\r" + S("Row ") + S("3") + S(" Column ") + S("12"));
    sim::clear_events();
    say_review_column();
    say_review_row();
    EXPECT_EQ(heard(), "\\r" + S("12") + "\\r" + S("3"));
    const char* names[] = {"black", "blue", "green", "cyan", "red", "magenta", "yellow", "white"};
    // Runs one step past each end of the table: -1 and 8 must say nothing, and 0 to 7 their names
    // in attribute order.
    for (int n = -1; n <= 8; ++n) {
        sim::clear_events();
        say_colour(n);
        EXPECT_EQ(heard(), n >= 0 && n <= 7 ? S(names[n]) : "") << n;
    }
}

// ---- nonsense from a settings file -------------------------------------------------

std::jmp_buf g_runaway;
int g_video_calls = 0;
int g_reported_columns = 0; // a BIOS that claims this many columns; 0 the real ones
enum { VIDEO_CALL_LIMIT = 20000 };

// False when the watchdog stopped the operation.
bool runs_to_end(void (*op)()) {
    // The count restarts for each operation, so the limit applies to one operation and not to the
    // whole run.
    g_video_calls = 0;
    // setjmp returns 0 when first called and the operation runs. When the INT 10h hook calls
    // longjmp, control comes back here with 1 and the operation is abandoned halfway, so the
    // caller must not go on with that state.
    if (setjmp(g_runaway)) return false;
    op();
    return true;
}

// Fills the window table and the settings that choose windows and highlights with
// random bytes, then runs every move and reader: no far copy may read outside the
// screen's rows or write outside the row buffer, and no operation may run on without
// end (a watchdog on INT 10h gives up after VIDEO_CALL_LIMIT calls).
TEST(ReadingFuzz, NonsenseWindowsStayInsideTheScreenAndTheRowBuffer) {
    // The fixed seed makes the rounds repeat with the same standard library, so the round number
    // in a failure message leads back to the same screen and settings.
    std::mt19937 rng(0x5EED);
    // Both ends are included: any(0, 3) is zero one time in four, which is how the odds below are
    // made.
    auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const uint8_t modes[] = {0, 1, 2, 3, 7, 4, 0x13};
    const int rows_of[] = {25, 43, 50};
    const int8_t types[] = {0, 3, 7, 'B', 'I', 'U', 'A', -1, 100};
    using Op = void (*)();
    // Plain function pointers, as runs_to_end takes them. The lambdas capture nothing, so they
    // convert to that type, and they supply the arguments for the calls that need one.
    const Op ops[] = {
        review_up,
        review_down,
        review_left,
        review_right,
        review_top,
        review_bottom,
        review_line_start,
        review_line_end,
        review_prev_word,
        [] { review_next_word(true); },
        [] { review_next_word(false); },
        read_word,
        read_line,
        read_line_advance,
        read_screen_line,
        read_highlighted,
        describe_cell,
        [] { review_show(SHOW_CHAR_TONE); },
        [] { review_show(SHOW_ROW_TONE); },
        [] { review_show(SHOW_COLUMN_TONE); },
        say_row_column,
    };
    for (int round = 0; round < 1000; ++round) {
        sim::VideoSetup s;
        s.mode = modes[any(0, 6)];
        s.rows = rows_of[any(0, 2)];
        for (int r = 0; r < s.rows; ++r) {
            std::string line;
            std::vector<uint8_t> attrs;
            for (int c = 0; c < 80; ++c) {
                // One cell in four is surely a blank, which gives the word moves boundaries to
                // find among the random bytes.
                line += char(any(0, 3) ? any(0, 255) : ' ');
                attrs.push_back(uint8_t(any(0, 255)));
            }
            s.lines.push_back(line);
            s.attrs.push_back(attrs);
        }
        s.cursor_row = any(0, s.rows - 1);
        s.cursor_col = any(0, 79);
        boot_screen(s);
        // Now and then a BIOS that reports more columns than the row buffer holds.
        g_reported_columns = any(0, 4) ? 0 : 132;
        // The width the program will be told, real or claimed; the bounds and the row arithmetic
        // below must use the same figure.
        int columns = g_reported_columns ? g_reported_columns : sim::video_columns();
        sim::place_code({0x0000, 0x9000}, [](Regs& r) {
            // Every INT 10h call passes through here, so a loop that keeps calling the BIOS is
            // broken from inside the interrupt.
            if (++g_video_calls > VIDEO_CALL_LIMIT) std::longjmp(g_runaway, 1);
            // AH has to be saved before the real handler runs, because function 0Fh returns its
            // answer in AX: the mode in AL and the column count in AH. Only AH is then replaced,
            // so the mode stays true.
            uint8_t function = hi(r.ax);
            seam_call_handler(sim::rom_entry(0x10), r);
            if (function == 0x0F && g_reported_columns)
                r.ax = word(uint8_t(g_reported_columns), lo(r.ax));
        });
        sim::set_vector_raw(0x10, {0x0000, 0x9000});
        // Runs after the hook is in place, so that the claimed width reaches it, and before the
        // random settings, so that it cannot replace them.
        review_sync();
        SettingsState& st = vr().settings;
        // Each bound is an arbitrary byte or one near the screen's own columns and rows.
        auto bound = [&](int last) {
            // Half the bounds are any signed byte, half lie within two of the screen's edge. With
            // 132 columns, last + 2 is 133, which does not fit in a signed byte and is held to
            // 127.
            int v = any(0, 1) ? any(-128, 127) : any(-2, last + 2);
            return int8_t(v > 127 ? 127 : v);
        };
        // The four bounds are drawn independently, so left may exceed right and top may exceed
        // bottom.
        for (ScreenWindow& w : st.windows)
            w = {bound(columns - 1), bound(columns - 1), bound(s.rows - 1), bound(s.rows - 1)};
        st.rs.current_window = int8_t(any(0, 3) ? any(0, 9) : any(-128, 127));
        st.rs.highlight_window = uint8_t(any(0, 3) ? any(0, 9) : any(0, 255));
        st.rs.highlight_type = types[any(0, 8)];
        st.rs.attributes = uint8_t(any(0, 1));
        st.rs.sounds = uint8_t(any(0, 2));
        // Three times in four the review position starts on the screen, otherwise it may be far
        // outside it or negative.
        if (any(0, 3))
            put(int16_t(any(0, s.rows - 1)), int16_t(any(0, columns - 1)));
        else
            put(int16_t(any(-130, 130)), int16_t(any(-130, 130)));

        // A copy of the whole table, compared after each operation: a reader may switch or widen
        // windows while it works but must put everything back.
        const ScreenWindow before[WINDOW_COUNT] = {
            st.windows[0], st.windows[1], st.windows[2], st.windows[3], st.windows[4],
            st.windows[5], st.windows[6], st.windows[7], st.windows[8], st.windows[9]};
        const int8_t window_before = st.rs.current_window;
        FarPtr buffer = far_address(vr().screen.row_buffer);
        uint16_t text_seg = s.mode == 7 ? 0xB000 : 0xB800;
        // Two bytes for each cell, character and attribute: 25 rows of 80 columns make 4000 bytes,
        // and an allowed copy must end within them.
        int page_bytes = sim::video_rows() * columns * 2;
        int bad_copies = 0;
        bool text = s.mode <= 3 || s.mode == 7;
        sim::watch_far_copies([&](FarPtr dst, FarPtr src, uint16_t n) {
            bool into_buffer = dst.seg == buffer.seg && dst.off >= buffer.off &&
                               dst.off + n <= buffer.off + ROW_BUFFER_CELLS * 2;
            // Reaches 64 bytes beyond the buffer on both sides. A copy that overruns it or just
            // misses it is thus counted as bad instead of being passed over as unrelated.
            bool near_buffer = dst.seg == buffer.seg && dst.off + n > buffer.off - 64 &&
                               dst.off < buffer.off + ROW_BUFFER_CELLS * 2 + 64;
            bool from_video = src.seg == 0xB000 || src.seg == 0xB800;
            if (!near_buffer && !from_video) return; // not a screen read
            // In graphics modes this is false for every source, so there any copy from video
            // memory or to the buffer counts as bad.
            bool from_screen = text && src.seg == text_seg && src.off + n <= page_bytes;
            // A copy never spans more than one screen row.
            int row_bytes = columns * 2;
            // Compares the rows of the first and last byte. With 160 bytes to a row, 20 bytes from
            // offset 150 end at 169, in row 1, and are refused.
            bool one_row = src.off / row_bytes == (src.off + n - 1) / row_bytes;
            if (!into_buffer || !from_screen || !one_row) ++bad_copies;
        });

        int op = any(0, int(sizeof ops / sizeof ops[0]) - 1);
        // Six operations run one after another without a reset, so each starts from the position
        // the one before it left.
        for (int step = 0; step < 6; ++step, op = any(0, int(sizeof ops / sizeof ops[0]) - 1)) {
            if (!runs_to_end(ops[op])) {
                ADD_FAILURE() << "round " << round << ": operation " << op << " ran on";
                return;
            }
            ASSERT_EQ(bad_copies, 0) << "round " << round << ", operation " << op;
            ASSERT_EQ(st.rs.current_window, window_before) << "round " << round;
            for (int w = 0; w < WINDOW_COUNT; ++w)
                ASSERT_EQ(std::memcmp(&st.windows[w], &before[w], 4), 0) << "round " << round;
        }
        // The watcher refers to variables of this round, so it has to be removed before they go
        // out of scope.
        sim::watch_far_copies({});
    }
}

} // namespace
