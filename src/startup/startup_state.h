#pragma once
#include "platform/seam.h"

struct StartupState {
    uint16_t no_port_init = 0;
    uint16_t remove_requested = 0;
    uint16_t bad_parameter = 0;
    FarPtr indos_address = {0, 0};
    // Until start-up has finished the hooks only chain.
    uint16_t started = 0;
};
