// The simulated DOS's file services on a host folder that acts as the current directory.
#include "platform/sim/sim.h"

namespace sim {

// Console output through handles 1 and 2 (standard output and error).
bool dos_file_service(Regs& r) {
    if (hi(r.ax) == 0x40 && (r.bx == 1 || r.bx == 2)) {
        for (uint16_t i = 0; i < r.cx; ++i) log_bytes(Ev::Console, peek8(r.ds, uint16_t(r.dx + i)));
        r.ax = r.cx;
        return true;
    }
    return false;
}

} // namespace sim
