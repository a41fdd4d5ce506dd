// The scenario runner's screen options and the screen and attribute files they read.
#include "platform/sim/sim.h"
#include "vestrel-sim/number.h"
#include "vestrel-sim/screen_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

void boot(const sim::VideoSetup& s) {
    sim::reset();
    sim::video_setup(s);
}

} // namespace

TEST(RunnerOptions, ScreenAndAttributeFilesLoadAsRows) {
    char dir[] = "/tmp/vestrel-video-XXXXXX";
    // mkdtemp fills in the X's inside the array itself, so the path can be copied to d only
    // afterwards.
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string d = dir;
    // Each stream is a temporary that closes at the end of its statement, so the file is complete
    // before it is read. Binary mode keeps the CR LF; the text also has a byte above 7Fh, an empty
    // row and a last row without a line end.
    std::ofstream(d + "/screen.txt", std::ios::binary) << "ab\r\n\xC9z\n\nlast";
    // Blanks and tabs around the pairs and the case of the hex letters do not matter. The last LF
    // closes an empty third row and does not open a fourth.
    std::ofstream(d + "/attrs.txt", std::ios::binary) << "1F 07\r\n  8e\t70 \n\n";
    std::ofstream(d + "/bad.txt", std::ios::binary) << "07 07\n07 7 07\n";
    std::vector<std::string> lines;
    std::vector<std::vector<uint8_t>> attrs;
    std::string err;
    ASSERT_TRUE(runner::read_screen_file(d + "/screen.txt", &lines, &err)) << err;
    EXPECT_EQ(lines, (std::vector<std::string>{"ab", "\xC9z", "", "last"}));
    ASSERT_TRUE(runner::read_attr_file(d + "/attrs.txt", &attrs, &err)) << err;
    EXPECT_EQ(attrs, (std::vector<std::vector<uint8_t>>{{0x1F, 0x07}, {0x8E, 0x70}, {}}));
    // A good first row does not save the file: the one-digit 7 in the second fails it, and the
    // message gives path, row number and word.
    EXPECT_FALSE(runner::read_attr_file(d + "/bad.txt", &attrs, &err));
    EXPECT_EQ(err, d + "/bad.txt:2: not a two-digit hex attribute: 7");
    EXPECT_FALSE(runner::read_screen_file(d + "/none.txt", &lines, &err));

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

// Options are applied one by one to the same VideoOptions and then checked together, because some
// refusals depend on a pair: a CGA with 43 rows is refused although both values are valid by
// themselves.
TEST(RunnerOptions, ScreenOptionsBuildTheDisplaySetup) {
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
        runner::VideoOptions o;
        std::string err;
        bool ok = true;
        // After a refusal the remaining options are skipped, so err still holds the first message
        // when it is compared.
        for (const auto& [name, value] : c.options)
            if (ok) ok = runner::video_option(name, value, &o, &err);
        // With --adapter mda alone the mode ends up as 7, yet an explicit --mode 3 is refused, so
        // a mode that was given has to be told apart from the default 3.
        if (ok) ok = runner::video_options_done(&o, &err);
        std::string what = c.options.empty() ? "no options" : c.options[0].second;
        EXPECT_EQ(ok, c.ok) << what;
        EXPECT_EQ(err, c.err) << what;
        // What a refused set of options leaves in the setup is not tested, so mode, rows and
        // adapter of those cases are never compared.
        if (!c.ok) continue;
        EXPECT_EQ(o.setup.mode, c.mode) << what;
        EXPECT_EQ(o.setup.rows, c.rows) << what;
        EXPECT_EQ(o.setup.adapter, c.adapter) << what;
    }
    runner::VideoOptions o;
    std::string err;
    // The row comes before the column, and the values are in the setup at once, without
    // video_options_done.
    ASSERT_TRUE(runner::video_option("--cursor", "24,79", &o, &err));
    ASSERT_TRUE(runner::video_option("--model", "F9", &o, &err));
    EXPECT_EQ(o.setup.cursor_row, 24);
    EXPECT_EQ(o.setup.cursor_col, 79);
    EXPECT_EQ(o.setup.model_byte, 0xF9);
}

// The base holds for unmarked text; a trailing h or a leading 0x forces hex, so in base 10 "13" is
// 13 but "13h" is 19. In base 16 "100" is 256 and misses the limit of 255. A mark without digits,
// a sign or a trailing blank fails, and a number too big for a long must not wrap into the range.
TEST(RunnerOptions, NumbersInTheirBaseOrMarkedAsHex) {
    struct Case {
        const char* text;
        int base;
        long hi;
        bool ok;
        long value;
    } cases[] = {
        {"13", 10, 255, true, 13},
        {"13h", 10, 255, true, 0x13},
        {"0x13", 10, 255, true, 0x13},
        {"0X1f", 10, 255, true, 0x1F},
        {"13", 16, 255, true, 0x13},
        {"fc", 16, 255, true, 0xFC},
        {"FF", 10, 255, false, 0},
        {"256", 10, 255, false, 0},
        {"100", 16, 255, false, 0},
        {"", 10, 255, false, 0},
        {"h", 10, 255, false, 0},
        {"0x", 10, 255, false, 0},
        {"-1", 10, 255, false, 0},
        {"+1", 10, 255, false, 0},
        {"1 ", 10, 255, false, 0},
        {"1000000", 10, 1000000, true, 1000000},
        {"99999999999999999999999", 10, 1000000, false, 0},
    };
    for (const Case& c : cases) {
        // No case expects -1, so a call that reports success without storing a number is caught.
        long v = -1;
        EXPECT_EQ(runner::parse_number(c.text, c.base, 0, c.hi, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    long v = 0;
    // The table's lower limit is 0 throughout and its "-1" may fail for the sign alone, so the
    // lower limit gets a call of its own.
    EXPECT_FALSE(runner::parse_number("4", 10, 5, 9, &v)) << "below the range";
}
