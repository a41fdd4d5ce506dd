#pragma once
#include <stdint.h>

struct StartupState {
    uint8_t unused_;
};
