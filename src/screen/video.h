// Screen access through the BIOS video services and text video memory (page 0).
#pragma once
#include "platform/seam.h"
#include "screen/screen_state.h"

// The monochrome adapter's text mode; modes 0 to 3 are the colour text modes.
enum : uint8_t { VIDEO_MODE_MONO_TEXT = 7, VIDEO_MODE_LAST_COLOUR_TEXT = 3 };

void video_get_cursor(int16_t* row, int16_t* col);
void video_set_cursor(int16_t row, int16_t col);
void video_get_mode(uint8_t* mode, uint8_t* cols);
void video_read_cell(uint8_t* ch, uint8_t* fg, uint8_t* bg);
// The character of the cell under the screen cursor.
uint8_t video_cell_char();
int screen_rows();
// False for modes without addressable text.
bool video_text_screen(TextScreen* t);
// False (none) for modes without addressable text or positions off the screen.
bool video_cell_address(int16_t row, int16_t col, FarPtr* out);
