// Each toggle's spoken words and the value it stores, from the installed defaults.
#include "copy_fixture.h"

#include "platform/bios.h"
#include "settings/toggles.h"

#include <vector>

namespace {

// Line 7 as "|" shows where every phrase ends.
class TogglesTest : public CopyTest {
  protected:
    // The base set-up has to come first, because set_line changes the parameter state of the copy
    // it has just prepared. Calling this again by hand restores the installed defaults, which the
    // table test relies on between its rows.
    void SetUp() override {
        CopyTest::SetUp();
        // A bar is sent before and after a phrase, so two phrases in a row show as "||" where they
        // meet: "capitals" then "on" is heard as "|capitals||on|".
        set_line(7, "|\n");
    }
    // A reference to the live settings, so a write through it is what the next toggle call reads.
    static ReaderSettings& rs() { return vr().settings.rs; }
};

// One call of a toggle: the bytes the synthesizer gets from that call alone, and the field's value
// right after it.
struct Step {
    const char* said;
    unsigned stored;
};
// Both members are plain function pointers, so the lambdas in the table cannot capture anything.
// They look the field up through vr() at each call, and the widening to unsigned lets byte fields
// and the 16-bit delay share one table.
struct ToggleCase {
    const char* name;
    void (*op)();
    unsigned (*field)();
    unsigned start; // the installed default
    // The steps run on from one another without a reset, so their order matters: echo starts at 1
    // and goes 2, 0, 1, 2.
    std::vector<Step> steps;
};

// Flags installed as 0xFF or 0xFFFF count as on, so their first step is off. Switching them on
// again stores 1, not the installed value.
const ToggleCase kToggles[] = {
    {"capitals",
     capitals_toggle,
     [] { return unsigned(vr().settings.rs.capitals); },
     0,
     {{"|capitals||on|", 1}, {"|capitals||off|", 0}, {"|capitals||on|", 1}}},
    {"delay",
     delay_toggle,
     [] { return unsigned(vr().settings.delay); },
     0xFFFF,
     {{"|delay||off|", 0}, {"|delay||on|", 1}, {"|delay||off|", 0}}},
    {"echo",
     echo_mode_cycle,
     [] { return unsigned(vr().settings.rs.echo_mode); },
     1,
     {{"|words|", 2}, {"|off|", 0}, {"|characters|", 1}, {"|words|", 2}}},
    {"screen echo",
     screen_echo_cycle,
     [] { return unsigned(vr().settings.rs.screen_echo); },
     2,
     {{"|Screen ||off|", 0}, {"|Screen ||on|", 1}, {"|Screen ||auto|", 2}}},
    {"punctuation",
     punctuation_toggle,
     [] { return unsigned(vr().settings.rs.punctuation); },
     0xFF,
     {{"|punctuation off|", 0}, {"|punctuation on|", 1}, {"|punctuation off|", 0}}},
    {"compress",
     compress_toggle,
     [] { return unsigned(vr().settings.rs.compress); },
     0xFF,
     {{"||Compress|| off|", 0}, {"||Compress|| on|", 1}, {"||Compress|| off|", 0}}},
    {"sounds",
     sounds_cycle,
     [] { return unsigned(vr().settings.rs.sounds); },
     2,
     {{"|sounds ||off|", 0}, {"|sounds ||beeps|", 1}, {"|sounds ||all|", 2}}},
    {"cursor read",
     cursor_read_cycle,
     [] { return unsigned(vr().settings.rs.cursor_read_mode); },
     3,
     {{"|off|", 0}, {"|characters|", 1}, {"|words|", 2}, {"|lines|", 3}, {"|off|", 0}}},
    {"delete mode",
     delete_mode_toggle,
     [] { return unsigned(vr().settings.rs.delete_reads_previous); },
     0,
     {{"|delete previous|", 1}, {"|delete current|", 0}, {"|delete previous|", 1}}},
};

TEST_F(TogglesTest, EachToggleSaysItsNewStateAndStoresIt) {
    for (const ToggleCase& t : kToggles) {
        // The framework has already run this once for the test. Running it again for each row
        // keeps one toggle's changes out of the next row's default check.
        SetUp();
        EXPECT_EQ(t.field(), t.start) << t.name << " default";
        int i = 0;
        for (const Step& s : t.steps) {
            t.op();
            // take_synth hands over what was said since the last take, so each step is compared by
            // itself. Both sides are escaped to keep control bytes readable in a failure message.
            EXPECT_EQ(sim::escape(take_synth()), sim::escape(s.said)) << t.name << " step " << i;
            EXPECT_EQ(t.field(), s.stored) << t.name << " step " << i;
            ++i;
        }
    }
}

// The loaded values lie at or past the last state of their cycle, and the next call must give 0 in
// each case. Echo 2 is the ordinary wrap from the last mode, while sounds 3 is one past the end.
// Values such as 80h would turn negative if the byte were read as signed, and a plain "less than
// the last state" check would then let them through.
TEST_F(TogglesTest, CycleValuesNoCycleProducesBecomeOff) {
    struct Case {
        const char* name;
        void (*op)();
        // Points into the live settings, so the loop can load a value no toggle would store and
        // read the result from the same byte.
        uint8_t* field;
        uint8_t loaded;
        const char* said;
    };
    const Case cases[] = {
        {"sounds 3", sounds_cycle, &rs().sounds, 3, "|sounds ||off|"},
        {"sounds FFh", sounds_cycle, &rs().sounds, 0xFF, "|sounds ||off|"},
        {"sounds 80h", sounds_cycle, &rs().sounds, 0x80, "|sounds ||off|"},
        {"cursor read 4", cursor_read_cycle, &rs().cursor_read_mode, 4, "|off|"},
        {"cursor read FFh", cursor_read_cycle, &rs().cursor_read_mode, 0xFF, "|off|"},
        {"echo 2", echo_mode_cycle, &rs().echo_mode, 2, "|off|"},
        {"echo 9", echo_mode_cycle, &rs().echo_mode, 9, "|off|"},
        {"screen echo C8h", screen_echo_cycle, &rs().screen_echo, 0xC8, "|Screen ||off|"},
    };
    for (const Case& k : cases) {
        *k.field = k.loaded;
        k.op();
        EXPECT_EQ(sim::escape(take_synth()), sim::escape(k.said)) << k.name;
        EXPECT_EQ(*k.field, 0) << k.name;
    }
    // A wrapped value goes on cycling normally.
    rs().sounds = 0xFF;
    // Two calls before one take: FFh becomes 0, then 0 becomes 1, and both phrases arrive in one
    // string.
    sounds_cycle();
    sounds_cycle();
    EXPECT_EQ(take_synth(), "|sounds ||off||sounds ||beeps|");
    EXPECT_EQ(rs().sounds, 1);
}

// Just the top bit is set, so a comparison with 1 or a test of the low bit would take the flag for
// off. 0x8000 also has a zero low byte, which shows that delay is tested as a whole word.
TEST_F(TogglesTest, AnyNonZeroFlagCountsAsOn) {
    rs().capitals = 0x80;
    capitals_toggle();
    EXPECT_EQ(take_synth(), "|capitals||off|");
    EXPECT_EQ(rs().capitals, 0);
    vr().settings.delay = 0x8000;
    delay_toggle();
    EXPECT_EQ(take_synth(), "|delay||off|");
    EXPECT_EQ(vr().settings.delay, 0);
}

TEST_F(TogglesTest, TogglesLeaveTheOtherSettingsAlone) {
    // Has to be a copy: a reference would follow the live settings and compare equal to itself
    // whatever changed.
    const ReaderSettings before = rs();
    const uint16_t delay = vr().settings.delay;
    say_version();
    keys_on_report();
    say_lock_state(1);
    // Comparing the raw bytes covers the whole structure, including fields this test does not
    // name. The delay lies outside it and needs its own check.
    EXPECT_EQ(std::memcmp(&before, &rs(), sizeof before), 0);
    EXPECT_EQ(vr().settings.delay, delay);
    punctuation_toggle();
    ReaderSettings want = before;
    want.punctuation = 0;
    EXPECT_EQ(std::memcmp(&want, &rs(), sizeof want), 0);
}

TEST_F(TogglesTest, VersionIsOnePhrase) {
    set_line(7, "\n");
    say_version();
    EXPECT_EQ(sim::render_log(), "synth: \\r\nsynth: Vestrel V1.00A\\r\n");
}

// The names follow the bits from low to high: 10h scroll, 20h number, 40h caps, 80h insert. So
// 0x60 gives number and caps, and 0x90 gives scroll and insert.
TEST_F(TogglesTest, KeysOnNameTheLockBitsOfTheBiosShiftFlags) {
    struct Case {
        uint8_t flags;
        const char* said;
    };
    const Case cases[] = {
        {0x60, "|Keys on are ||number ||caps |"},
        {0x00, "|Keys on are |"},
        {0x0F, "|Keys on are |"}, // shift, ctrl and alt are not reported
        {0xFF, "|Keys on are ||scroll ||number ||caps ||insert |"},
        {0x90, "|Keys on are ||scroll ||insert |"},
    };
    for (const Case& k : cases) {
        sim::poke8(BDA_SEG, BDA_SHIFT_FLAGS, k.flags);
        keys_on_report();
        EXPECT_EQ(sim::escape(take_synth()), sim::escape(k.said)) << int(k.flags);
    }
}

// The argument is the lock bit as it was before the key changed it, so 0 is spoken as "on". Any
// other value means "off", and a masked bit such as 0x40 can be passed without shifting it down to
// 1.
TEST_F(TogglesTest, LockStateNamesTheStateAfterTheChange) {
    say_lock_state(0);
    EXPECT_EQ(take_synth(), "|on|");
    say_lock_state(1);
    EXPECT_EQ(take_synth(), "|off|");
    say_lock_state(0x40);
    EXPECT_EQ(take_synth(), "|off|");
}

} // namespace
