#pragma once
#include <stdint.h>

struct SpeechState {
    uint8_t unused_;
};
