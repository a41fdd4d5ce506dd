// The speech part of the Resident record: the synthesizer's port, the parameter lines
// and the positions in their voice lists.
#pragma once
#include <stdint.h>

// synth_port: where the synthesizer is; the serial ports by their BIOS number.
enum SynthPort : int16_t { SYNTH_COM1, SYNTH_COM2, SYNTH_LPT1 };

struct SpeechState {
    int16_t synth_port = SYNTH_COM1; // a SynthPort; any other value: no output
    char param_lines[8][256] = {};
    int8_t voice_index[6] = {};
    int16_t space_count = 0;
};
