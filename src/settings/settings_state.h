#pragma once
#include <stdint.h>

struct SettingsState {
    uint8_t unused_;
};
