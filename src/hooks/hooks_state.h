#pragma once
#include <stdint.h>

struct HooksState {
    uint8_t unused_;
};
