#pragma once
#include <stdint.h>

struct ScreenState {
    uint8_t unused_;
};
