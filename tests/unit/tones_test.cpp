// Speaker tones as the simulated speaker hears them: the frequency from the divisor
// actually programmed, the length in timer ticks.
#include "speech/tones.h"

#include "platform/bios.h"
#include "screen_fixture.h"

#include <functional>

namespace {

// The heard text lists frequency in Hz and length in ticks, with commas between tones. play is a
// std::function because some cases capture the local helper that sets the positions.
struct ToneCase {
    const char* what;
    std::function<void()> play;
    const char* heard;     // as the speaker logs it
    uint16_t last_divisor; // of the last tone
};

// The divisor is the timer clock of 1193180 Hz divided by the frequency, rounded down: 50 Hz gives
// 23863. It must fit in 16 bits, and 18 Hz would need 66287, so lower requests are raised to 19
// Hz.
TEST(Tones, FrequenciesAndDivisors) {
    auto at = [](int16_t sync_row, int16_t row, int16_t col) {
        vr().screen.sync.row = sync_row;
        vr().screen.review.row = row;
        vr().screen.review.column = col;
    };
    // A row sounds at 1200 - 40 * row, the sync row first and the review row second, so row 24
    // gives 240 Hz. A column sounds at 85 + 20 * column, so column 79 gives 1665 Hz. Results below
    // 20 Hz are raised to 20.
    ToneCase cases[] = {
        {"error beep", [] { beep_error(); }, "50 5", 23863},
        {"row 0 then 24", [&] { at(0, 24, 0), row_tone(); }, "1200 2, 240 2", 4971},
        {"row 24 then 0", [&] { at(24, 0, 0), row_tone(); }, "240 2, 1200 2", 994},
        {"row 29", [&] { at(29, 29, 0), row_tone(); }, "40 2, 40 2", 29829},
        // From row 30 on the formula gives 0 Hz and less: the floor of 20 Hz.
        {"rows 30 and 49", [&] { at(30, 49, 0), row_tone(); }, "20 2, 20 2", 59659},
        // 6320 Hz gives the divisor 188, which sounds at 6346 Hz.
        {"row above the screen", [&] { at(-1, -128, 0), row_tone(); }, "1240 2, 6346 2", 188},
        {"column 0", [&] { at(0, 0, 0), column_tone(); }, "85 3", 14037},
        // 1665 Hz gives the divisor 716, which sounds at 1666 Hz.
        {"column 79", [&] { at(0, 0, 79), column_tone(); }, "1666 3", 716},
        {"column left of the screen", [&] { at(0, 0, -128), column_tone(); }, "20 3", 59659},
        {"upper case", [] { char_tone('A'); }, "800 2", 1491},
        {"above 127", [] { char_tone(0xC9); }, "1000 2", 1193},
        {"lower case", [] { char_tone('z'); }, "600 2", 1988},
        {"digit", [] { char_tone('5'); }, "400 2", 2982},
        {"punctuation", [] { char_tone('~'); }, "400 2", 2982},
        {"space", [] { char_tone(' '); }, "200 2", 5965},
        {"control code", [] { char_tone(7); }, "200 2", 5965},
        {"delete", [] { char_tone(127); }, "200 2", 5965},
        {"no frequency", [] { tone(0, 1); }, "19 1", 62798},
        {"below 19 Hz", [] { tone(18, 4); }, "19 4", 62798},
    };
    for (const ToneCase& c : cases) {
        // Booting comes before play because the cases set their rows and columns inside play, on
        // the fresh state.
        boot_screen();
        c.play();
        EXPECT_EQ(tones_heard(), c.heard) << c.what;
        // Whole Hz are too coarse to prove the divisor: all those from 56819 to 59659 are heard as
        // 20 Hz.
        EXPECT_EQ(sim::speaker_divisor(), c.last_divisor) << c.what;
        EXPECT_FALSE(sim::speaker_on()) << c.what;
    }
}

TEST(Tones, SoundsSettingChoosesWhichTonesSound) {
    // Indexed by the setting: 0 is silent, 1 lets the error beep through, 2 sounds all four calls
    // in order. The row tone contributes two entries.
    const char* want[] = {"", "50 5", "50 5, 1200 2, 1200 2, 85 3, 800 2"};
    for (uint8_t sounds = 0; sounds <= 2; ++sounds) {
        boot_screen();
        vr().settings.rs.sounds = sounds;
        beep_error();
        row_tone();
        column_tone();
        char_tone('A');
        EXPECT_EQ(tones_heard(), want[sounds]) << int(sounds);
    }
}

// The wait counts timer ticks, which arrive by interrupt. Called with interrupts off, tone must
// switch them on or the wait would not end, and then leave the flag as the caller had it.
TEST(Tones, WaitRunsWithInterruptsEnabledAndRestoresTheFlag) {
    for (bool enabled : {false, true}) {
        boot_screen();
        if (enabled)
            seam_sti();
        else
            seam_cli();
        uint32_t before = sim::ticks_elapsed();
        tone(1200, 3);
        EXPECT_EQ(sim::ticks_elapsed() - before, 3u);
        EXPECT_EQ(tones_heard(), "1200 3");
        EXPECT_EQ(seam_irq_enabled(), enabled);
    }
}

// The BIOS clock read clears the midnight flag. If it were not put back, DOS could miss the change
// of date.
TEST(Tones, TickReadWritesTheMidnightFlagBack) {
    for (uint8_t midnight : {uint8_t(0), uint8_t(1)}) {
        boot_screen();
        sim::poke16(BDA_SEG, BDA_TICKS, 0x1234);
        sim::poke16(BDA_SEG, BDA_TICKS + 2, 0x0017);
        sim::poke8(BDA_SEG, BDA_MIDNIGHT, midnight);
        seam_sti();
        EXPECT_EQ(read_tick_count(), 0x00171234u);
        EXPECT_EQ(sim::peek8(BDA_SEG, BDA_MIDNIGHT), midnight);
        EXPECT_TRUE(seam_irq_enabled());
    }
}

// The count goes from 0x0001FFFF to 0x00020001 during the two ticks, so a wait that compared low
// words by size would stop at the wrong time.
TEST(Tones, TickCountWrapsInsideAWait) {
    boot_screen();
    sim::poke16(BDA_SEG, BDA_TICKS, 0xFFFF); // the low word wraps during the tone
    sim::poke16(BDA_SEG, BDA_TICKS + 2, 0x0001);
    tone(400, 2);
    EXPECT_EQ(tones_heard(), "400 2");
}

} // namespace
