// Simulated time and the speaker. Time passes only through timer interrupts: when
// code waits for a key (the keyboard model) or polls the clock. Polling counts: every
// second clock read since the last tick makes the next tick due, so a wait for n
// ticks sees exactly n timer interrupts, deterministically.
#include "platform/hw/bda.h"
#include "platform/hw/pit.h"
#include "platform/sim/sim.h"

#include <algorithm>

namespace sim {
namespace {

uint32_t g_ticks_total = 0;
uint64_t g_now = 0;
uint64_t g_next_tick = TICK_CLOCKS;

// The UARTs' events up to time t, in order, then the clock at t.
void advance_to(uint64_t t) {
    while (uart_next_event() <= t) {
        g_now = std::max(g_now, uart_next_event());
        uart_run_event();
    }
    g_now = std::max(g_now, t);
}
int g_reads_since_tick = 0;
uint8_t g_pit_mode = 0;
uint8_t g_pit_latch_low = 0;
bool g_pit_low_next = true;
uint16_t g_divisor = 0;
uint8_t g_port61 = 0;
bool g_sounding = false;
uint32_t g_tone_start = 0;
uint16_t g_tone_divisor = 0;

uint32_t bios_ticks() {
    return uint32_t(peek16(BDA_SEG, BDA_TICKS)) | (uint32_t(peek16(BDA_SEG, BDA_TICKS + 2)) << 16);
}

void int08(Regs&) {
    uint32_t t = bios_ticks() + 1;
    if (t >= 0x1800B0) { // 24 hours
        t = 0;
        poke8(BDA_SEG, BDA_MIDNIGHT, 1);
    }
    poke16(BDA_SEG, BDA_TICKS, uint16_t(t));
    poke16(BDA_SEG, BDA_TICKS + 2, uint16_t(t >> 16));
    ++g_ticks_total;
    g_reads_since_tick = 0;
    Regs user{};
    seam_int(0x1C, user);
}

void int1a(Regs& r) {
    if (hi(r.ax) == 0x00) {
        uint32_t t = bios_ticks();
        r.cx = uint16_t(t >> 16);
        r.dx = uint16_t(t);
        r.ax = word(hi(r.ax), peek8(BDA_SEG, BDA_MIDNIGHT));
        poke8(BDA_SEG, BDA_MIDNIGHT, 0);
        if (++g_reads_since_tick >= 2) tick();
    }
}

void speaker_update() {
    bool on = (g_port61 & 3) == 3;
    if (on && !g_sounding) {
        g_sounding = true;
        g_tone_start = g_ticks_total;
        g_tone_divisor = g_divisor;
    } else if (!on && g_sounding) {
        g_sounding = false;
        int hz = g_tone_divisor ? int(PIT_CLOCK_HZ / g_tone_divisor) : 0;
        log_event({Ev::Tone, "", hz, int(g_ticks_total - g_tone_start)});
    } else if (on) {
        g_tone_divisor = g_divisor; // reprogrammed while the gate is open
    }
}

} // namespace

uint64_t now_clocks() {
    return g_now;
}

void tick() {
    raise_irq(0x08);
}

void time_to_next_tick() {
    advance_to(g_next_tick);
    g_next_tick += TICK_CLOCKS;
    if (g_next_tick <= g_now) g_next_tick = g_now + TICK_CLOCKS;
}

void wait_for_interrupt() {
    uint64_t before = interrupts_delivered();
    set_irq(true);
    if (interrupts_delivered() != before) return;
    uint64_t next = uart_next_event();
    if (next < g_next_tick) {
        advance_to(next);
        if (interrupts_delivered() != before) return;
    }
    tick();
}
uint32_t ticks_elapsed() {
    return g_ticks_total;
}
bool speaker_on() {
    return g_sounding;
}
uint16_t speaker_divisor() {
    return g_divisor;
}

void reset_time() {
    g_reads_since_tick = 0;
    g_pit_mode = 0;
    g_pit_low_next = true;
    g_divisor = 0;
    g_port61 = 0;
    g_sounding = false;
    g_ticks_total = 0;
    g_now = 0;
    g_next_tick = TICK_CLOCKS;
    set_rom_service(0x08, int08);
    set_rom_service(0x1A, int1a);
    on_port(
        PIT_MODE, [] { return uint8_t(0xFF); },
        [](uint8_t v) {
            g_pit_mode = v;
            g_pit_low_next = true;
        });
    on_port(
        PIT_CH2, [] { return uint8_t(0); },
        [](uint8_t v) {
            if (g_pit_low_next)
                g_pit_latch_low = v;
            else {
                g_divisor = word(v, g_pit_latch_low);
                speaker_update();
            }
            g_pit_low_next = !g_pit_low_next;
        });
    on_port(
        PORT_SPEAKER, [] { return g_port61; },
        [](uint8_t v) {
            g_port61 = v;
            speaker_update();
        });
}

} // namespace sim
