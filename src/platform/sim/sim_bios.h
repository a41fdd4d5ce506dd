// The simulated BIOS's serial and printer services, whose output is the synthesizer's.
#pragma once
#include <stdint.h>
#include <vector>

namespace sim {

// Every INT 14h AH 00h (port initialisation) since the last reset, in order; each is
// also logged as an Ev::Serial event ("serial: init PORT HH").
struct SerialInit {
    int port;
    uint8_t settings;
};
const std::vector<SerialInit>& serial_inits();

void reset_bios();

} // namespace sim
