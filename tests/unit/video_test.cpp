// Screen access through the simulated BIOS and video memory, and the simulated display.
#include "screen/video.h"

#include "screen_fixture.h"

namespace {

// Both limits come from the current mode: column 50 becomes 39 on a 40-column screen, and row 200
// becomes 49 on 50 rows. Positions are signed 16-bit values, so -32768 goes to 0, while 255 must
// go to the last row or column and not be taken for a byte holding -1.
TEST(Video, SetCursorClampsSignedPositionsToTheScreen) {
    struct Case {
        uint8_t mode;
        int rows;
        int16_t row, col;
        int want_row, want_col;
    } cases[] = {
        {3, 25, -1, -1, 0, 0},   {3, 25, 200, 200, 24, 79}, {3, 25, -32768, 32767, 0, 79},
        {3, 25, 24, 79, 24, 79}, {1, 25, 10, 50, 10, 39},   {3, 50, 200, 0, 49, 0},
        {3, 43, 42, -5, 42, 0},  {7, 25, 30, 80, 24, 79},   {3, 25, 255, 255, 24, 79},
    };
    for (const Case& c : cases) {
        sim::VideoSetup s;
        s.mode = c.mode;
        s.rows = c.rows;
        boot_screen(s);
        video_set_cursor(c.row, c.col);
        EXPECT_EQ(cursor_row(), c.want_row) << c.row << "," << c.col << " mode " << int(c.mode);
        EXPECT_EQ(cursor_col(), c.want_col) << c.row << "," << c.col << " mode " << int(c.mode);
    }
}

// The offset is (row * columns + column) * 2: row 24, column 79 gives 1999 * 2 = 0x0F9E on 80
// columns, and row 24, column 39 gives 999 * 2 = 0x07CE on 40. Unlike the cursor call, positions
// off the screen are refused, not clamped, and graphics modes have no cell even at 0,0.
TEST(Video, CellAddressInTextModesAndNoneElsewhere) {
    struct Case {
        uint8_t mode;
        int rows;
        int16_t row, col;
        bool some;
        uint16_t seg, off;
    } cases[] = {
        {3, 25, 24, 79, true, 0xB800, 0x0F9E},
        {7, 25, 24, 79, true, 0xB000, 0x0F9E},
        {1, 25, 24, 39, true, 0xB800, 0x07CE},
        {0, 25, 0, 0, true, 0xB800, 0x0000},
        {2, 25, 1, 0, true, 0xB800, 0x00A0},
        {3, 50, 49, 79, true, 0xB800, 0x1F3E},
        {3, 25, 25, 0, false, 0, 0},
        {3, 25, 0, 80, false, 0, 0},
        {1, 25, 0, 40, false, 0, 0},
        {3, 25, -1, 0, false, 0, 0},
        {3, 25, 0, -1, false, 0, 0},
        {3, 43, 43, 0, false, 0, 0},
        {4, 25, 0, 0, false, 0, 0},
        {6, 25, 0, 0, false, 0, 0},
        {0x13, 25, 0, 0, false, 0, 0},
        {0x0D, 25, 0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        sim::VideoSetup s;
        s.mode = c.mode;
        s.rows = c.rows;
        boot_screen(s);
        // Starts with an address that no case expects, so a call that returns true without filling
        // it in is noticed.
        FarPtr p{0x1234, 0x5678};
        bool some = video_cell_address(c.row, c.col, &p);
        EXPECT_EQ(some, c.some) << "mode " << int(c.mode) << " " << c.row << "," << c.col;
        // A wrong answer has been reported by now, and without a cell on both sides there is no
        // address to compare.
        if (!some || !c.some) continue;
        EXPECT_EQ(p.seg, c.seg) << "mode " << int(c.mode);
        EXPECT_EQ(p.off, c.off) << "mode " << int(c.mode);
        // The address really is that cell of the display.
        sim::video_put(c.row, c.col, "Q", 0x4E);
        EXPECT_EQ(sim::peek8(p.seg, p.off), 'Q');
        // A cell is two bytes, the character first and its attribute right after it.
        EXPECT_EQ(sim::peek8(p.seg, uint16_t(p.off + 1)), 0x4E);
    }
}

// Function 12h tells whether the adapter can report its rows. For the last two model bytes it is
// not called at all, and the answer is 25 even where the display was set up with 50 or 43 rows.
TEST(Video, ScreenRowsFromTheAdapterDetectedOnce) {
    struct Case {
        sim::Adapter adapter;
        uint8_t model, mode;
        int rows, want;
        bool asks_ega;
    } cases[] = {
        {sim::Adapter::Ega, 0xFC, 3, 25, 25, true},  {sim::Adapter::Ega, 0xFC, 3, 43, 43, true},
        {sim::Adapter::Ega, 0xFC, 3, 50, 50, true},  {sim::Adapter::Ega, 0xFC, 7, 43, 43, true},
        {sim::Adapter::Cga, 0xFC, 3, 25, 25, true},  {sim::Adapter::Mda, 0xFE, 7, 25, 25, true},
        {sim::Adapter::Ega, 0xFD, 3, 50, 25, false}, {sim::Adapter::Ega, 0xF9, 3, 43, 25, false},
    };
    for (const Case& c : cases) {
        sim::VideoSetup s;
        s.adapter = c.adapter;
        s.model_byte = c.model;
        s.mode = c.mode;
        s.rows = c.rows;
        boot_screen(s);
        EXPECT_EQ(screen_rows(), c.want) << int(c.model) << " rows " << c.rows;
        // The second call must give the same answer without asking 12h again. The detection is
        // kept, but on an EGA the row count itself is read through 11h each time, hence the 2
        // expected below.
        EXPECT_EQ(screen_rows(), c.want);
        EXPECT_EQ(vr().screen.adapter.model_byte, c.model);
        // The information function is asked once at most; the character generator
        // only where it exists.
        EXPECT_EQ(sim::video_calls(0x12), c.asks_ega ? 1 : 0) << int(c.model);
        // The CGA and MDA cases ask 12h once and learn from it that 11h must not be used.
        bool ega = c.asks_ega && c.adapter == sim::Adapter::Ega;
        EXPECT_EQ(sim::video_calls(0x11), ega ? 2 : 0) << int(c.model);
    }
}

TEST(Video, CursorModeAndCellComeFromTheBios) {
    sim::VideoSetup s = screen_of({"", "  A\xC9"}, 1);
    // The attributes line up with the columns of row 1: 0x8E belongs to the A in column 2 and 0x1F
    // to the C9h in column 3.
    s.attrs = {{}, {0x07, 0x07, 0x8E, 0x1F}};
    s.cursor_row = 1;
    s.cursor_col = 3;
    boot_screen(s);
    // Starting values the BIOS cannot return here, so an output that was left unwritten fails the
    // checks.
    int16_t row = -1, col = -1;
    video_get_cursor(&row, &col);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 3);
    uint8_t mode = 0, cols = 0;
    video_get_mode(&mode, &cols);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(cols, 40);
    uint8_t ch, fg, bg;
    // No position is passed: the cell under the cursor is read, which is why the cursor moves to
    // column 2 before the second read. The attribute is split into halves, so 0x1F gives
    // foreground 0x0F and background 0x01.
    video_read_cell(&ch, &fg, &bg);
    EXPECT_EQ(ch, 0xC9); // unsigned, never negative
    EXPECT_EQ(fg, 0x0F);
    EXPECT_EQ(bg, 0x01);
    video_set_cursor(1, 2);
    video_read_cell(&ch, &fg, &bg);
    EXPECT_EQ(ch, 'A');
    EXPECT_EQ(fg, 0x0E);
    EXPECT_EQ(bg, 0x08); // the blink bit is the background's bit 3
}

} // namespace
