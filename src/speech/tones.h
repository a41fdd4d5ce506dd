// Speaker tones: the error beep, the position tones and the character-class tones,
// each sounding only when the sounds setting allows it.
#pragma once
#include <stdint.h>

void beep_error();
void row_tone();
void column_tone();
void char_tone(uint16_t c);

// The primitives under them, exported for their tests: no tone above reaches the
// frequency clamp below 19 Hz, and the midnight flag is checked on the clock read itself.
void tone(uint16_t hz, uint16_t ticks);
uint32_t read_tick_count();
