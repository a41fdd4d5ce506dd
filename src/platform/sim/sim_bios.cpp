// The simulated BIOS: serial and printer output to the synthesizer log, ports.
#include "platform/sim/sim.h"

#include <map>

namespace sim {
namespace {
uint8_t g_ports[0x10000];
struct PortDevice {
    std::function<uint8_t()> in;
    std::function<void(uint8_t)> out;
};
std::map<uint16_t, PortDevice> g_devices;
std::vector<SerialInit> g_serial_inits;
} // namespace

const std::vector<SerialInit>& serial_inits() {
    return g_serial_inits;
}

void on_port(uint16_t port, std::function<uint8_t()> in, std::function<void(uint8_t)> out) {
    g_devices[port] = {std::move(in), std::move(out)};
}
uint8_t port_in(uint16_t port) {
    auto it = g_devices.find(port);
    return it != g_devices.end() ? it->second.in() : g_ports[port];
}
void port_out(uint16_t port, uint8_t value) {
    auto it = g_devices.find(port);
    if (it != g_devices.end())
        it->second.out(value);
    else
        g_ports[port] = value;
}

static void int14(Regs& r) {
    uint8_t ah = hi(r.ax);
    if (ah == 0x01 && r.dx <= 3) {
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
    for (auto& p : g_ports) p = 0;
    g_devices.clear();
    g_serial_inits.clear();
    set_rom_service(0x14, int14);
    set_rom_service(0x17, int17);
}

} // namespace sim
