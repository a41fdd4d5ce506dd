// Start-up's part of the Resident record: the options and the address of the InDOS byte.
#pragma once
#include "platform/seam.h"

struct StartupState {
    uint16_t no_port_init = 0;
    uint16_t remove_requested = 0;
    uint16_t bad_parameter = 0;
    FarPtr indos_address = {0, 0};
};
