#pragma once
#include <stdint.h>

struct CommandsState {
    uint8_t unused_;
};
