// The synthesizer byte channel and the eight parameter lines of the parameter file.
#pragma once
#include <stdint.h>

enum : int { PARAM_LINE_COUNT = 8, PARAM_LINE_SIZE = 256, VOICE_INDEX_COUNT = 6 };
// Line 0 holds the speech rates, the list every cut-off sends again; lines 1 to 4 the
// further voice lists (F3 to F10 in reading mode).
enum : int { PARAM_LINE_RATE = 0 };
#define PARAM_FILE_NAME "default.VRL"

void load_param_file();
void synth_send(uint16_t b);
void send_param_line(int n);
void phrase_end();
void synth_reset();
void voice_next(int n, bool wrap);
void voice_prev(int n);
void voice_back(int n);
