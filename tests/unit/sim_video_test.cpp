// The simulated display: what INT 10h and video memory show a program.
#include "platform/sim/sim.h"
#include "screen_fixture.h"

#include <gtest/gtest.h>

namespace {

void boot(const sim::VideoSetup& s) {
    sim::reset();
    sim::video_setup(s);
    sim::clear_events();
}

sim::VideoSetup screen_of(std::vector<std::string> lines, uint8_t mode = 3) {
    sim::VideoSetup s;
    s.mode = mode;
    s.lines = std::move(lines);
    return s;
}

std::string tones_heard() {
    std::string out;
    for (const sim::Event& e : sim::events())
        if (e.kind == sim::Ev::Tone) out += std::to_string(e.a) + " " + std::to_string(e.b);
    return out;
}

Regs int10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Regs r{};
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    seam_int(0x10, r);
    return r;
}

TEST(SimVideo, TeletypeWrapsScrollsAndHonoursControlCodes) {
    sim::VideoSetup s = screen_of({"top row"});
    s.cursor_row = 24;
    s.cursor_col = 78;
    boot(s);
    for (char c : std::string("xyz")) int10(uint16_t(0x0E00 | uint8_t(c)));
    // x and y fill the last two cells, the wrap scrolls, z starts the new bottom row.
    EXPECT_EQ(sim::video_row_text(23).substr(78), "xy");
    EXPECT_EQ(sim::video_row_text(24).substr(0, 2), "z ");
    EXPECT_EQ(sim::video_row_text(0).substr(0, 7), std::string(7, ' '));
    EXPECT_EQ(cursor_row(), 24);
    EXPECT_EQ(cursor_col(), 1);
    int10(0x0E08); // backspace moves left without erasing
    EXPECT_EQ(cursor_col(), 0);
    int10(0x0E08);
    EXPECT_EQ(cursor_col(), 0);
    int10(0x0E41);
    int10(0x0E0D); // carriage return
    EXPECT_EQ(cursor_col(), 0);
    int10(0x0E0A); // line feed on the bottom row scrolls
    EXPECT_EQ(cursor_row(), 24);
    EXPECT_EQ(sim::video_row_text(23).substr(0, 1), "A");
    int10(0x0E07); // the bell beeps and writes nothing
    EXPECT_EQ(tones_heard(), "896 9");
    EXPECT_EQ(sim::video_row_text(24), std::string(80, ' '));
}

TEST(SimVideo, WriteCopiesKeepTheCursorAndOnlyFunction09SetsTheAttribute) {
    sim::VideoSetup s = screen_of({});
    s.attr = 0x1F;
    s.cursor_col = 78;
    boot(s);
    int10(0x0941, 0x0070, 3); // AAA from column 78 runs into row 1
    EXPECT_EQ(sim::video_char(0, 79), 'A');
    EXPECT_EQ(sim::video_char(1, 0), 'A');
    EXPECT_EQ(sim::video_attr(1, 0), 0x70);
    EXPECT_EQ(sim::video_char(1, 1), ' ');
    EXPECT_EQ(cursor_col(), 78);
    int10(0x0A42, 0x0070, 1);
    EXPECT_EQ(sim::video_char(0, 78), 'B');
    EXPECT_EQ(sim::video_attr(0, 78), 0x70); // kept from the 09h write
    int10(0x0200, 0, 0, 0x1801);             // row 24, column 1
    int10(0x0943, 0x0007, 500);              // stops at the end of the screen
    EXPECT_EQ(sim::video_char(24, 79), 'C');
    EXPECT_EQ(sim::peek8(0xB800, 4000), 0);
}

TEST(SimVideo, GraphicsModesDrawPixelsButAnswerCharacterReads) {
    for (uint8_t mode : {uint8_t(4), uint8_t(6), uint8_t(0x13)}) {
        boot(screen_of({"Hi"}, mode));
        EXPECT_EQ(lo(int10(0x0800).ax), 'H') << int(mode);
        int10(0x0200, 0, 0, 0x0005);
        EXPECT_EQ(lo(int10(0x0800).ax), ' ') << int(mode);
        Regs r = int10(0x0F00);
        EXPECT_EQ(lo(r.ax), mode);
        EXPECT_EQ(hi(r.ax), mode == 6 ? 80 : 40);
        // Video memory holds pixels, not the character and attribute bytes.
        EXPECT_NE(sim::peek8(0xB800, 0), 'H') << int(mode);
    }
}

TEST(SimVideo, EgaFunctionsAnswerOnlyOnAnEga) {
    for (sim::Adapter a : {sim::Adapter::Ega, sim::Adapter::Cga, sim::Adapter::Mda}) {
        sim::VideoSetup s;
        s.adapter = a;
        s.rows = a == sim::Adapter::Ega ? 43 : 25;
        s.mode = a == sim::Adapter::Mda ? 7 : 3;
        boot(s);
        Regs info = int10(0x1200, 0xFF10, 0x000F);
        Regs font = int10(0x1130, 0x0000, 0x1111, 0x2222);
        if (a == sim::Adapter::Ega) {
            EXPECT_EQ(info.bx, 0x0003);
            EXPECT_LT(lo(info.cx), 0x0C);
            EXPECT_EQ(lo(font.dx), 42);
        } else {
            EXPECT_EQ(info.bx, 0xFF10);
            EXPECT_EQ(info.cx, 0x000F);
            EXPECT_EQ(font.cx, 0x1111);
            EXPECT_EQ(font.dx, 0x2222);
        }
    }
}

} // namespace
