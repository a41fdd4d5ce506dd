// The simulated BIOS: serial and printer output to the synthesizer log.
#include "platform/hw/bda.h"
#include "platform/sim/sim.h"

namespace sim {
namespace {
std::vector<SerialInit> g_serial_inits;
enum : uint16_t { LPT1_BASE = 0x378 };
} // namespace

const std::vector<SerialInit>& serial_inits() {
    return g_serial_inits;
}

static void int14(Regs& r) {
    uint8_t ah = hi(r.ax);
    if (ah == 0x01 && r.dx <= 3) {
        // The BIOS's send waits for the transmitter and costs no simulated time here;
        // what the UART still holds goes first, so the order on the line holds.
        if (r.dx <= 1) uart_finish(r.dx);
        log_bytes(Ev::Synth, lo(r.ax), r.dx);
        r.ax = word(0x60, lo(r.ax)); // transmitter empty, sent
    } else if (ah == 0x00) {
        g_serial_inits.push_back({int(r.dx), lo(r.ax)});
        log_event({Ev::Serial, "", int(r.dx), lo(r.ax)});
        r.ax = 0x6000;
    }
}

static void int17(Regs& r) {
    if (hi(r.ax) == 0x00 && r.dx == 0) {
        log_bytes(Ev::Synth, lo(r.ax), 2);
        r.ax = word(0x90, lo(r.ax)); // selected, not busy
    }
}

void reset_bios() {
    g_serial_inits.clear();
    poke16(BDA_SEG, BDA_LPT_BASE, LPT1_BASE); // the printer port int17 serves
    set_rom_service(0x14, int14);
    set_rom_service(0x17, int17);
}

} // namespace sim
