// The simulated PC's own mechanics that the rest of the system relies on.
#include "platform/resident.h"
#include "platform/sim/sim.h"

#include <gtest/gtest.h>

TEST(SimMachine, InterruptsGoThroughTheVectorTable) {
    sim::reset();
    int seen = 0;
    sim::place_code({0x0000, 0x9000}, [&](Regs& r) {
        ++seen;
        r.ax = 0x1234;
        r.flags |= FLAG_ZF;
    });
    sim::set_vector_raw(0x60, {0x0000, 0x9000});
    Regs r{};
    seam_int(0x60, r);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(r.ax, 0x1234);
    EXPECT_TRUE(r.flags & FLAG_ZF);
}

TEST(SimMachine, HandlerRunsWithInterruptsOffAndCallerFlagIsRestored) {
    sim::reset();
    bool inside = true;
    sim::place_code({0x0000, 0x9000}, [&](Regs&) { inside = sim::irq_enabled(); });
    sim::set_vector_raw(0x60, {0x0000, 0x9000});
    Regs r{};
    seam_sti();
    seam_int(0x60, r);
    EXPECT_FALSE(inside);
    EXPECT_TRUE(seam_irq_enabled());
    EXPECT_TRUE(r.flags & FLAG_IF);
}

TEST(SimMachine, ProgramExitIsLogged) {
    sim::reset();
    EXPECT_EQ(sim::start_program({"-?"}), 106); // a start that exits at once
    std::string log = sim::render_log();
    EXPECT_EQ(log.substr(log.rfind("\n", log.size() - 2) + 1), "exit: 106\n");
    EXPECT_TRUE(sim::blocks().empty());
}

TEST(SimMachine, LogEscapesBytesAndEndsSynthLinesAtCarriageReturn) {
    sim::reset();
    for (char c : std::string("a\\\r\x18z")) sim::log_bytes(sim::Ev::Synth, uint8_t(c));
    EXPECT_EQ(sim::render_log(), "synth: a\\\\\\r\nsynth: \\x18z\n");
}

TEST(SimMachine, ClockPollingMakesTimeAndTheSpeakerLogsTones) {
    sim::reset();
    seam_sti();
    seam_out(0x61, seam_in(0x61) | 3);
    seam_out(0x43, 0xB6);
    seam_out(0x42, lo(994));
    seam_out(0x42, hi(994));
    // Wait for three ticks by polling the clock as a tone does.
    auto read = [] {
        Regs r{};
        seam_cli();
        seam_int(0x1A, r);
        seam_sti();
        return uint32_t(r.cx) << 16 | r.dx;
    };
    uint32_t start = read();
    while (read() - start < 3) {
    }
    seam_out(0x61, seam_in(0x61) & 0xFC);
    EXPECT_EQ(sim::render_log(), "tone: 1200 3\n");
}

TEST(SimMachine, TheShellRunsOnWithInterruptsEnabledAfterAStart) {
    sim::reset();
    seam_cli();
    sim::start_program({"-?"});
    EXPECT_TRUE(seam_irq_enabled());
}

// What the fuzz bodies rely on between inputs: memory, DOS blocks and the loaded copies
// as they were at the checkpoint, devices restarted, the log mode kept.
TEST(SimMachine, RewindBringsBackTheCheckpointedMachine) {
    sim::reset();
    uint16_t psp = sim::load_program();
    ASSERT_NE(psp, 0);
    sim::poke8(psp, 0x80, 0x11);
    sim::poke8(0xB800, 0x0000, 'A');
    sim::queue_key('x', 0x2D);
    sim::checkpoint();
    const std::vector<sim::Block> blocks = sim::blocks();
    const std::vector<uint8_t> upper(sim::mem() + 0xA0000, sim::mem() + sim::MEM_SIZE);

    sim::poke8(psp, 0x80, 0x22);
    sim::poke8(0xB800, 0x0000, 'B');
    sim::poke8(0x0000, 0x0200, 0x33); // the vector table
    // Upper memory written every way the machine writes it: a far copy, a graphics
    // mode's cleared video memory, the high memory area.
    seam_far_copy({0xFFF8, 0xC000}, {0x0080, psp}, 16);
    sim::VideoSetup graphics;
    graphics.mode = 0x13;
    graphics.lines = {"xyz"};
    sim::video_setup(graphics);
    sim::poke16(0xFFFF, 0x0100, 0x4455);
    seam_out(0x0300, 0x77); // a port without a device
    uint16_t second = sim::load_program();
    ASSERT_NE(second, 0);
    sim::keep_log(false);
    sim::log_bytes(sim::Ev::Synth, 'q');
    sim::log_bytes(sim::Ev::Console, 'c');
    EXPECT_TRUE(sim::events().empty());
    EXPECT_EQ(sim::synth_bytes(), "q");

    sim::rewind();
    EXPECT_EQ(sim::peek8(psp, 0x80), 0x11);
    EXPECT_EQ(sim::peek8(0xB800, 0x0000), 'A');
    EXPECT_EQ(sim::peek8(0x0000, 0x0200), 0x00);
    EXPECT_TRUE(std::equal(upper.begin(), upper.end(), sim::mem() + 0xA0000));
    EXPECT_EQ(seam_in(0x0300), 0x00);
    EXPECT_EQ(sim::video_mode(), 3);
    EXPECT_EQ(sim::blocks().size(), blocks.size());
    EXPECT_EQ(sim::copies().size(), 1u);
    EXPECT_EQ(sim::current_ds(), psp);
    EXPECT_EQ(sim::input_left(), 0u); // the keyboard restarts empty
    EXPECT_EQ(sim::synth_bytes(), "");
    sim::log_bytes(sim::Ev::Synth, 'r');
    EXPECT_TRUE(sim::events().empty()); // still no log
    sim::reset();
    sim::log_bytes(sim::Ev::Synth, 's');
    EXPECT_EQ(sim::events().size(), 1u); // a reset keeps the log again
}
