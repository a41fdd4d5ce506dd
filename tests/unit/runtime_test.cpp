// Console output, the start-up heap and text-file reading.
#include "platform/bios.h"
#include "platform/runtime.h"

#include "sim_fixture.h"

#include <algorithm>

namespace {

TEST(Runtime, ConsoleWritesLongTextWhole) {
    fresh_copy();
    std::string text;
    for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\n";
    // The 40 lines come to 310 characters; being more than twice IO_SCRATCH_SIZE, they cannot pass
    // through the buffer in one or two fills.
    ASSERT_GT(text.size(), size_t(IO_SCRATCH_SIZE) * 2);
    console_write(text.c_str());
    EXPECT_EQ(sim::console_text(), text);
    std::string raw;
    // console_text gives bare LFs, so the CRs are checked in the joined bytes of the console
    // events: 40 for 40 lines, none lost or doubled where two pieces meet.
    for (const sim::Event& e : sim::events())
        if (e.kind == sim::Ev::Console) raw += e.bytes;
    EXPECT_EQ(raw.find("0\r\nline 1\r\n"), raw.find("0\r\n"));
    EXPECT_EQ(raw.find("\n\n"), std::string::npos);
    EXPECT_EQ(std::count(raw.begin(), raw.end(), '\r'), 40);
}

TEST(Runtime, HeapGivesResidentAlignedRoomUntilItsEnd) {
    sim::Config cfg;
    cfg.heap_limit = 0x3000;
    sim::reset(cfg);
    sim::load_program();
    char* a = static_cast<char*>(heap_alloc(3));
    char* b = static_cast<char*>(heap_alloc(4));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(far_address(a).off, seam_heap_start());
    EXPECT_EQ(far_address(b).off, seam_heap_start() + 4);
    uint16_t mark = heap_mark();
    heap_alloc(1);
    // Room goes out in steps of four bytes: the 3 and the 4 take four each, the 1 before this call
    // starts at 8, and this one at 12.
    EXPECT_EQ(far_address(heap_alloc(1)).off, seam_heap_start() + 12);
    heap_release(mark);
    EXPECT_TRUE(heap_alloc(100));
    heap_release(mark);
    EXPECT_EQ(heap_mark(), mark);
    uint16_t room = uint16_t(0x3000 - mark);
    // One byte more than is left fails and moves nothing; exactly the rest fits, and then even one
    // byte is refused.
    EXPECT_EQ(heap_alloc(uint16_t(room + 1)), nullptr);
    EXPECT_EQ(heap_mark(), mark);
    EXPECT_TRUE(heap_alloc(room));
    EXPECT_EQ(heap_alloc(1), nullptr);
}

struct TextFiles : ::testing::Test {
    TempDir dir;
    TextFile* f = nullptr;
    void SetUp() override {
        fresh_copy(dir.path);
        f = static_cast<TextFile*>(heap_alloc(sizeof(TextFile)));
    }
    // Every line read with room for `max` characters, shown with '|' after each.
    std::string lines(const std::string& content, int max) {
        dir.write("t.txt", content);
        EXPECT_EQ(text_open(f, "T.TXT"), 0);
        char* out = static_cast<char*>(heap_alloc(uint16_t(max + 1)));
        std::string all;
        // The count includes the LF, so an empty line gives 1 and 0 is left to mean the end of the
        // text.
        while (int n = text_read_line(f, out, max)) {
            EXPECT_EQ(out[n], 0);
            all += std::string(out, size_t(n)) + "|";
        }
        text_close(f);
        return all;
    }
};

// In "abc" with room for 3 the characters fill the buffer, so the LF comes alone from the next
// read. A CR is dropped just when an LF follows it directly.
TEST_F(TextFiles, CrLfBecomesLfAndLongLinesContinue) {
    EXPECT_EQ(lines("ab\r\ncd\n\r\nlast", 10), "ab\n|cd\n|\n|last|");
    EXPECT_EQ(lines("a\rb\r\r\n", 10), "a\rb\r\n|"); // a lone CR stays
    EXPECT_EQ(lines("abcdefg\r\n", 3), "abc|def|g\n|");
    EXPECT_EQ(lines("abc\r\n", 3), "abc|\n|");
    EXPECT_EQ(lines("ab\r\n", 3), "ab\n|"); // the pair fits as one LF
    std::string big(300, 'x');
    EXPECT_EQ(lines(big + "\r\n", 254), std::string(254, 'x') + "|" + std::string(46, 'x') + "\n|");
}

// Characters before a Ctrl+Z in the middle of a line are still delivered, without an LF; the lines
// behind it are not.
TEST_F(TextFiles, CtrlZEndsTheText) {
    EXPECT_EQ(lines("ab\r\ncd\r\n\x1A", 10), "ab\n|cd\n|");
    EXPECT_EQ(lines("ab\x1A\r\nnever\r\n", 10), "ab|");
}

TEST_F(TextFiles, MissingFileReportsTheDosError) {
    // 2 is the DOS code for a file not found.
    EXPECT_EQ(text_open(f, "none.txt"), 2);
    EXPECT_EQ(f->handle, -1);
    text_close(f);
}

} // namespace
