// The synthesizer channel and the parameter lines, as the synthesizer receives them.
#include "speech/synth.h"

#include "platform/bios.h"
#include "platform/runtime.h"

#include "param_lines_fixture.h"
#include "sim_fixture.h"

namespace {

struct Synth : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        fresh_copy(dir.path);
        for (int i = 0; i < PARAM_LINE_COUNT; ++i) set_line(i, "\n");
    }
    // Line n as the loader keeps these bytes.
    static void set_line(int n, const std::string& bytes) {
        ASSERT_LE(bytes.size(), size_t(PARAM_LINE_MAX));
        param_lines::set(n, bytes);
    }
    // What the synthesizer receives while f runs.
    template <class F> static std::string sent(F f) {
        sim::clear_events();
        f();
        return sim::synth_bytes();
    }
    static int8_t& index(int n) { return vr().speech.voice_index[n]; }
};

TEST_F(Synth, SendUsesTheChannelOfThePortWord) {
    for (int16_t port : {0, 1, 2, 3, -1}) {
        vr().speech.synth_port = port;
        sim::clear_events();
        synth_send(0x141); // only the low byte goes out
        if (port > 2 || port < 0) {
            EXPECT_TRUE(sim::events().empty()) << port;
            continue;
        }
        ASSERT_EQ(sim::events().size(), 1u) << port;
        EXPECT_EQ(sim::events()[0].bytes, "A");
        EXPECT_EQ(sim::events()[0].b, port); // 0 COM1, 1 COM2, 2 LPT1
    }
}

TEST_F(Synth, EscapesDecodeThreeCharactersAndNeverRunPastTheLine) {
    struct Case {
        std::string line, bytes;
    } cases[] = {
        {"plain\n", "plain"},
        {"\\065\\066\n", "AB"},
        {"\\300\n", ","},    // wraps modulo 256
        {"\\999\n", "\xE7"}, // 999 mod 256
        {"\\000x\n", std::string("\0x", 2)},
        {"\\a0!\n", "\x15"},            // 100*49 + 10*0 + (33-48) = 4885, mod 256
        {"\\!!!\n", "\x7F"},            // -1665, mod 256
        {"\\092\\044\\010\n", "\\,\n"}, // escapes are no line end, no comma
        {"ab\\01\n", "ab"},             // the escape would run past the line feed
        {"ab\\0", "ab"},                // no line feed: the zero byte ends the line
        {"ab\\", "ab"},
        {std::string("a\0bc\n", 5), "a"},
        {"\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        set_line(5, c.line);
        EXPECT_EQ(sent([] { send_param_line(5); }), c.bytes) << sim::escape(c.line);
    }
}

TEST_F(Synth, PhraseEndSendsLineSevenOrACarriageReturn) {
    EXPECT_EQ(sent(phrase_end), "\r");
    set_line(7, "\\065\n");
    EXPECT_EQ(sent(phrase_end), "A");
    set_line(7, std::string("\0x", 2));
    EXPECT_EQ(sent(phrase_end), "\r");
    set_line(7, "[.]\n");
    EXPECT_EQ(sent(phrase_end), "[.]");
}

// A script of steps on one line and what each sends.
struct Step {
    char op; // n: next, w: next with wrap, p: prev, r: synth_reset
    const char* bytes;
};
void run_steps(int n, const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        std::string got = Synth::sent([&] {
            if (s.op == 'n') voice_next(n, false);
            if (s.op == 'w') voice_next(n, true);
            if (s.op == 'p') voice_prev(n);
            if (s.op == 'r') synth_reset();
        });
        EXPECT_EQ(got, s.bytes) << "step " << i << " '" << s.op << "'";
        EXPECT_GE(Synth::index(n), 0);
    }
}

TEST_F(Synth, StepsThroughAListAtBothEnds) {
    set_line(0, "r1,r2,r3\n");
    set_line(5, "\\024\n");
    run_steps(0, {{'r', "\x18r1"},
                  {'w', "r2"},
                  {'w', "r3"},
                  {'w', "r1"},
                  {'n', "r2"},
                  {'n', "r3"},
                  {'n', "r3"},
                  {'r', "\x18r3"},
                  {'p', "r2"},
                  {'p', "r1"},
                  {'p', "r1"},
                  {'r', "\x18r1"}});
    set_line(1, "v1,v2\n");
    run_steps(1, {{'n', "v1"}, {'n', "v2"}}); // the first step sends the first item
    set_line(2, "only\n");
    run_steps(2, {{'w', "only"}, {'w', "only"}, {'n', "only"}, {'p', "only"}});
}

TEST_F(Synth, EmptyItemsSendNothingAndStepOn) {
    set_line(1, "a,,b,\n");
    run_steps(1, {{'n', "a"},
                  {'n', ""},
                  {'n', "b"},
                  {'n', ""},
                  {'n', ""},
                  {'p', "b"},
                  {'p', ""},
                  {'p', "a"},
                  {'w', ""}});
    set_line(3, ",x\n"); // an empty first item is stepped over from the start
    run_steps(3, {{'n', "x"}, {'n', "x"}, {'p', "x"}});
    set_line(4, "\\044a,b\n"); // an escaped comma is part of the item
    run_steps(4, {{'n', ",a"}, {'n', "b"}, {'p', ",a"}});
}

TEST_F(Synth, EmptyLinesAndMissingListsSendNothing) {
    set_line(0, "\n");
    run_steps(0, {{'r', ""}, {'n', ""}, {'w', ""}, {'p', ""}});
    EXPECT_EQ(index(0), 0);
    set_line(1, "ab,cd"); // no line feed: the zero byte ends the list
    run_steps(1, {{'n', "ab"}, {'n', "cd"}, {'n', "cd"}, {'w', "ab"}});
    set_line(2, "ab,c\\04"); // a cut escape ends the last item
    run_steps(2, {{'n', "ab"}, {'n', "c"}, {'n', "c"}});
    for (int bad : {-1, 5, 8}) {
        EXPECT_EQ(sent([&] {
                      voice_next(bad, true);
                      voice_prev(bad);
                      voice_back(bad);
                  }),
                  "");
    }
}

TEST_F(Synth, PositionsOutsideTheLineStartAgain) {
    set_line(1, "first,second,third\n"); // 18 characters
    index(1) = 100;
    run_steps(1, {{'n', "first"}});
    index(1) = -7;
    run_steps(1, {{'n', "first"}});
    index(1) = 100;
    run_steps(1, {{'p', "first"}});
    index(1) = 8; // inside an item: the rest of it
    run_steps(1, {{'n', "cond"}});
}

TEST_F(Synth, ItemsEndingPastPosition127CannotBeReached) {
    std::string a(60, 'a'), b(60, 'b'), c(20, 'c');
    set_line(1, a + "," + b + "," + c + "\n"); // b ends at 121, c would end at 142
    run_steps(1, {{'n', a.c_str()},
                  {'n', b.c_str()},
                  {'n', b.c_str()},
                  {'w', a.c_str()},
                  {'n', b.c_str()},
                  {'p', a.c_str()}});
    EXPECT_EQ(index(1), 60);
    set_line(2, std::string(130, 'x') + ",y\n"); // not even the first item fits
    run_steps(2, {{'n', ""}, {'w', ""}, {'p', ""}});
    EXPECT_EQ(index(2), 0);
    set_line(3, std::string(127, 'z') + ",y\n"); // ends exactly at 127
    run_steps(3, {{'n', std::string(127, 'z').c_str()}, {'n', std::string(127, 'z').c_str()}});
    EXPECT_EQ(index(3), 127);
}

TEST_F(Synth, MissingFileLeavesEveryLineEmptyAndSaysSo) {
    set_line(0, "stale\n");
    uint16_t heap = heap_mark();
    load_param_file();
    EXPECT_EQ(sim::console_text(), "\nDEFAULT.VRL not found ... no parameters for synthesiser.\n");
    EXPECT_EQ(heap_mark(), heap); // nothing kept
    for (int i = 0; i < PARAM_LINE_COUNT; ++i) EXPECT_EQ(param_lines::get(i), "");
    EXPECT_EQ(sent(synth_reset), "");
    EXPECT_EQ(sent(phrase_end), "\r");
}

// Only the characters before each line's line feed or zero byte are kept, one line
// right after the other: the heap grows by exactly their number.
TEST_F(Synth, LoadingKeepsEachLinesCharactersPacked) {
    const std::string cut =
        " of DEFAULT.VRL is cut after 254 characters; its rest is read as line ";
    struct Case {
        std::string file;
        std::vector<std::string> lines; // the first ones; the rest are empty
        std::string said = "";          // the warning of a cut line
    } cases[] = {
        {"s1,s2\r\n" + std::string(300, 'L') + "\r\n\r\nend\n",
         {"s1,s2", std::string(254, 'L'), std::string(46, 'L'), "", "end"},
         "Line 2" + cut + "3.\n"},
        {std::string(254, 'x') + "\r\ny\r\n",
         {std::string(254, 'x'), "", "y"},
         "Line 1" + cut + "2.\n"},
        {std::string(253, 'x') + "\r\ny", {std::string(253, 'x'), "y"}},
        {std::string("a\0b\r\nc\x1A\r\nd\r\n", 12), {"a", "c"}},
        {"a\rb\n\n\nlast", {"a\rb", "", "", "last"}},
        {"", {}},
        {"0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n", {"0", "1", "2", "3", "4", "5", "6", "7"}},
    };
    for (const Case& c : cases) {
        dir.write("DEFAULT.vrl", c.file);
        sim::clear_events();
        uint16_t heap = uint16_t((heap_mark() + 3) & ~3);
        load_param_file();
        EXPECT_EQ(sim::console_text(), c.said) << sim::escape(c.file);
        size_t kept = 0;
        for (int i = 0; i < PARAM_LINE_COUNT; ++i) {
            std::string want = size_t(i) < c.lines.size() ? c.lines[size_t(i)] : "";
            EXPECT_EQ(param_lines::get(i), want) << sim::escape(c.file) << " line " << i;
            int len;
            EXPECT_EQ(far_address(param_line(i, &len)).off, heap + kept) << i;
            kept += want.size();
        }
        EXPECT_EQ(heap_mark(), heap + kept) << sim::escape(c.file);
    }
    EXPECT_EQ(sent(phrase_end), "7");
}

} // namespace
