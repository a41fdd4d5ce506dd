// The simulated PC's interrupts nest as a PC's do: work started by the timer that waits
// with interrupts enabled sees further ticks and the script's keys in their order.
#include "platform/resident.h"
#include "platform/sim/sim.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

uint32_t bios_ticks() {
    return sim::peek16(0x40, 0x6C);
}

// Polls the clock as a tone does, with interrupts enabled; the ticks seen (bounded).
uint32_t wait_ticks(uint32_t n) {
    seam_sti();
    uint32_t start = bios_ticks();
    for (int polls = 0; polls < 1000 && bios_ticks() - start < n; ++polls) {
        Regs r{};
        seam_int(0x1A, r);
    }
    return bios_ticks() - start;
}

// The user tick vector 1Ch runs `body` once, inside the first tick.
void on_first_user_tick(std::function<void()> body) {
    auto once = std::make_shared<bool>(false);
    sim::set_vector_raw(0x1C, {0x0000, 0x9000});
    sim::place_code({0x0000, 0x9000}, [once, body](Regs&) {
        if (*once) return;
        *once = true;
        body();
    });
}

} // namespace

TEST(SimNesting, TicksArriveInsideATickHandlerThatWaitsWithInterruptsEnabled) {
    sim::reset();
    uint32_t seen = 0;
    on_first_user_tick([&] { seen = wait_ticks(3); });
    sim::tick();
    EXPECT_EQ(seen, 3u);
}

// A key wait that begins during the ticks before a scripted key gets that key, and the
// wait that was already running gets the next one.
TEST(SimNesting, AKeyWaitStartedInsideAScriptedEventKeepsTheScriptsOrder) {
    sim::reset();
    uint16_t inner = 0;
    on_first_user_tick([&] {
        seam_sti();
        Regs r{};
        seam_int(0x16, r);
        inner = r.ax;
    });
    sim::queue_key('a', 0x1E);
    sim::queue_key('b', 0x30);
    Regs r{};
    seam_int(0x16, r);
    EXPECT_EQ(inner, 0x1E61);
    EXPECT_EQ(r.ax, 0x3062);
    EXPECT_EQ(sim::input_left(), 0u);
}

// Console input through DOS waits inside DOS: InDOS is raised while it waits and the idle
// interrupt comes with it; an extended key comes in two calls, 0 and then its scan code.
TEST(SimNesting, DosConsoleInputWaitsInsideDosWithIdleCalls) {
    sim::reset();
    std::vector<int> indos_at_idle;
    sim::set_vector_raw(0x28, {0x0000, 0x9000});
    sim::place_code({0x0000, 0x9000}, [&](Regs&) {
        Regs r{};
        r.ax = 0x3400;
        seam_int(0x21, r);
        indos_at_idle.push_back(sim::peek8(r.es, r.bx));
    });
    sim::queue_key('q', 0x10);
    sim::queue_key(0, 0x48);
    auto input = [] {
        Regs r{};
        r.ax = 0x0800;
        seam_int(0x21, r);
        return lo(r.ax);
    };
    EXPECT_EQ(input(), 'q');
    EXPECT_EQ(indos_at_idle, std::vector<int>{1});
    EXPECT_EQ(input(), 0);
    EXPECT_EQ(input(), 0x48);
    EXPECT_EQ(indos_at_idle, (std::vector<int>{1, 1}));
    Regs r{};
    r.ax = 0x3400;
    seam_int(0x21, r);
    EXPECT_EQ(sim::peek8(r.es, r.bx), 0) << "DOS is free again";
}

// A program that only peeks is waiting too: after a long run of empty peeks the next
// scripted key arrives, and the peek it arrives in reports it.
TEST(SimNesting, EmptyPeeksInARowLetTheNextScriptedKeyArrive) {
    sim::reset();
    sim::queue_key('a', 0x1E);
    int peeks = 0;
    for (;;) {
        Regs r{};
        r.ax = 0x0100;
        seam_int(0x16, r);
        ++peeks;
        if (!(r.flags & FLAG_ZF)) break;
        ASSERT_LT(peeks, 2 * sim::SPIN_PEEKS);
    }
    EXPECT_EQ(peeks, sim::SPIN_PEEKS);
    EXPECT_EQ(sim::input_left(), 0u);
}
