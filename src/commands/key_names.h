// The spoken names of keys, for the key help of reading mode.
#pragma once
#include <stdint.h>

// Says the key's name: a character key by its (folded) code, any other by its scan code.
void say_key_name(bool ascii, uint16_t code);
