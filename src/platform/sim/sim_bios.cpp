// The simulated BIOS: serial and printer output to the synthesizer log, ports.
#include "platform/sim/sim.h"

namespace sim {
namespace {
uint8_t g_ports[0x10000];
}

uint8_t port_in(uint16_t port) { return g_ports[port]; }
void port_out(uint16_t port, uint8_t value) { g_ports[port] = value; }

static void int14(Regs& r) {
    uint8_t ah = hi(r.ax);
    if (ah == 0x01 && r.dx <= 3) {
        log_bytes(Ev::Synth, lo(r.ax), r.dx);
        r.ax = word(0x60, lo(r.ax)); // transmitter empty, sent
    } else if (ah == 0x00) {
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
    for (auto& p : g_ports) p = 0;
    set_rom_service(0x14, int14);
    set_rom_service(0x17, int17);
}

} // namespace sim
