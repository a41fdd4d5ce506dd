// Speaker tones: error beep, position tones, character-class tones.
#pragma once
#include <stdint.h>

enum : uint32_t { PIT_CLOCK_HZ = 1193180 };

void tone(uint16_t hz, uint16_t ticks);
void tone_on(uint16_t hz);
void tone_wait(uint16_t ticks);
void tone_off();
uint32_t read_tick_count();
void beep_error();
void row_tone();
void column_tone();
void char_tone(uint16_t c);
