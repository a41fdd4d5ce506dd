#pragma once
#include <stdint.h>

struct SpeechState {
    int16_t synth_port = 0; // 0 COM1, 1 COM2, 2 LPT1, other: no output
    char param_lines[8][256] = {};
    int8_t voice_index[6] = {};
    int16_t space_count = 0;
};
