// The simulated display: what INT 10h and video memory show a program.
#include "platform/sim/sim.h"
#include "screen_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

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

TEST(SimVideo, ScreenAndAttributeFilesLoadAsRows) {
    char dir[] = "/tmp/vestrel-video-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string d = dir;
    std::ofstream(d + "/screen.txt", std::ios::binary) << "ab\r\n\xC9z\n\nlast";
    std::ofstream(d + "/attrs.txt", std::ios::binary) << "1F 07\r\n  8e\t70 \n\n";
    std::ofstream(d + "/bad.txt", std::ios::binary) << "07 07\n07 7 07\n";
    std::vector<std::string> lines;
    std::vector<std::vector<uint8_t>> attrs;
    std::string err;
    ASSERT_TRUE(sim::read_screen_file(d + "/screen.txt", &lines, &err)) << err;
    EXPECT_EQ(lines, (std::vector<std::string>{"ab", "\xC9z", "", "last"}));
    ASSERT_TRUE(sim::read_attr_file(d + "/attrs.txt", &attrs, &err)) << err;
    EXPECT_EQ(attrs, (std::vector<std::vector<uint8_t>>{{0x1F, 0x07}, {0x8E, 0x70}, {}}));
    EXPECT_FALSE(sim::read_attr_file(d + "/bad.txt", &attrs, &err));
    EXPECT_EQ(err, d + "/bad.txt:2: not a two-digit hex attribute: 7");
    EXPECT_FALSE(sim::read_screen_file(d + "/none.txt", &lines, &err));

    sim::VideoSetup s;
    s.lines = {"ab", "\xC9z"};
    s.attrs = {{0x1F}};
    boot(s);
    EXPECT_EQ(sim::video_attr(0, 0), 0x1F);
    EXPECT_EQ(sim::video_attr(0, 1), 0x07); // cells without an attribute: 07h
    EXPECT_EQ(sim::video_char(1, 0), 0xC9);
    EXPECT_EQ(sim::video_char(1, 2), ' '); // rows are padded with blanks
    std::system(("rm -rf '" + d + "'").c_str());
}

TEST(SimVideo, ScenarioRunnerScreenOptions) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> options;
        bool ok;
        std::string err; // of the failing option, or of the options taken together
        uint8_t mode;
        int rows;
        sim::Adapter adapter;
    } cases[] = {
        {{}, true, "", 3, 25, sim::Adapter::Ega},
        {{{"--mode", "13h"}, {"--rows", "50"}}, true, "", 0x13, 50, sim::Adapter::Ega},
        {{{"--mode", "0x13"}}, true, "", 0x13, 25, sim::Adapter::Ega},
        {{{"--mode", "1"}, {"--rows", "43"}}, true, "", 1, 43, sim::Adapter::Ega},
        {{{"--adapter", "mda"}}, true, "", 7, 25, sim::Adapter::Mda},
        {{{"--adapter", "cga"}, {"--mode", "6"}}, true, "", 6, 25, sim::Adapter::Cga},
        {{{"--mode", "9"}},
         false,
         "--mode takes 0 to 7 or 0Dh to 13h, not 9",
         3,
         25,
         sim::Adapter::Ega},
        {{{"--mode", "3x"}},
         false,
         "--mode takes 0 to 7 or 0Dh to 13h, not 3x",
         3,
         25,
         sim::Adapter::Ega},
        {{{"--rows", "30"}}, false, "--rows takes 25, 43 or 50, not 30", 3, 25, sim::Adapter::Ega},
        {{{"--adapter", "vga"}},
         false,
         "--adapter takes ega, cga or mda, not vga",
         3,
         25,
         sim::Adapter::Ega},
        {{{"--cursor", "3"}},
         false,
         "--cursor takes ROW,COL (0 to 255 each), not 3",
         3,
         25,
         sim::Adapter::Ega},
        {{{"--cursor", "3,256"}},
         false,
         "--cursor takes ROW,COL (0 to 255 each), not 3,256",
         3,
         25,
         sim::Adapter::Ega},
        {{{"--model", "FG"}},
         false,
         "--model takes a byte in hex such as FC, not FG",
         3,
         25,
         sim::Adapter::Ega},
        {{{"--adapter", "cga"}, {"--rows", "43"}},
         false,
         "a CGA shows 25 rows only",
         3,
         43,
         sim::Adapter::Cga},
        {{{"--adapter", "cga"}, {"--mode", "7"}},
         false,
         "a CGA does not show mode 7",
         7,
         25,
         sim::Adapter::Cga},
        {{{"--adapter", "mda"}, {"--mode", "3"}},
         false,
         "an MDA does not show mode 3",
         3,
         25,
         sim::Adapter::Mda},
    };
    for (const Case& c : cases) {
        sim::VideoOptions o;
        std::string err;
        bool ok = true;
        for (const auto& [name, value] : c.options)
            if (ok) ok = sim::video_option(name, value, &o, &err);
        if (ok) ok = sim::video_options_done(&o, &err);
        std::string what = c.options.empty() ? "no options" : c.options[0].second;
        EXPECT_EQ(ok, c.ok) << what;
        EXPECT_EQ(err, c.err) << what;
        if (!c.ok) continue;
        EXPECT_EQ(o.setup.mode, c.mode) << what;
        EXPECT_EQ(o.setup.rows, c.rows) << what;
        EXPECT_EQ(o.setup.adapter, c.adapter) << what;
    }
    sim::VideoOptions o;
    std::string err;
    ASSERT_TRUE(sim::video_option("--cursor", "24,79", &o, &err));
    ASSERT_TRUE(sim::video_option("--model", "F9", &o, &err));
    EXPECT_EQ(o.setup.cursor_row, 24);
    EXPECT_EQ(o.setup.cursor_col, 79);
    EXPECT_EQ(o.setup.model_byte, 0xF9);
}
